/*
 * Keeps an ordered list of shared codecs and answers lookups by walking it from the front, so
 * registration order settles which codec wins when several would match. standard() fills a fresh
 * registry through registerCodec(), which turns away null pointers and repeated ids. A file name
 * passes through pathExtension() and then codecForExtension(), where case and outer dots are
 * normalised. A lookup that finds nothing returns a null pointer, which callers have to test.
 */
#include "Engine/Formats/CodecRegistry.h"

#include <algorithm>

#include "Engine/Formats/FormatText.h"

// The standard codecs. Adding a codec: include its header here and register it at its place
// in standard() below.
#include "Engine/Formats/Codecs/PESCodec.h"
#include "Engine/Formats/Codecs/PECCodec.h"
#include "Engine/Formats/Codecs/DSTCodec.h"
#include "Engine/Formats/Codecs/VP3Codec.h"
#include "Engine/Formats/Codecs/HUSCodec.h"
#include "Engine/Formats/Codecs/CSDCodec.h"
#include "Engine/Formats/Codecs/VIPCodec.h"
#include "Engine/Formats/Codecs/U01Codec.h"
#include "Engine/Formats/Codecs/JEFCodec.h"
#include "Engine/Formats/Codecs/EXPCodec.h"
#include "Engine/Formats/Codecs/SHVCodec.h"
#include "Engine/Formats/Codecs/XXXCodec.h"
#include "Engine/Formats/Codecs/PCSCodec.h"
#include "Engine/Formats/Codecs/PCMCodec.h"
#include "Engine/Formats/Codecs/SEWCodec.h"
#include "Engine/Formats/Codecs/DSZCodec.h"
#include "Engine/Formats/Codecs/GTCodec.h"
#include "Engine/Formats/Codecs/FXYCodec.h"
#include "Engine/Formats/Codecs/TAPCodec.h"
#include "Engine/Formats/Codecs/EXYCodec.h"
#include "Engine/Formats/Codecs/KSMCodec.h"
#include "Engine/Formats/Codecs/EMDCodec.h"
#include "Engine/Formats/Codecs/TenOCodec.h"
#include "Engine/Formats/Codecs/PATCodec.h"

namespace qm {

// Each call builds its own registry and returns it by value, so a caller can register more codecs
// without changing what others get.
CodecRegistry CodecRegistry::standard()
{
    // The order decides every lookup; keep it exactly as listed.
    CodecRegistry registry;
    // If this codec and a later one both accept the same bytes, sniff() returns this one. Moving a
    // line can therefore change which codec opens a file.
    registry.registerCodec<PESCodec>();      //  1 pes
    registry.registerCodec<PECCodec>();      //  2 pec
    registry.registerCodec<DSTCodec>();      //  3 dst
    registry.registerCodec<VP3Codec>();      //  4 vp3
    registry.registerCodec<HUSCodec>();      //  5 hus
    registry.registerCodec<CSDCodec>();      //  6 csd
    registry.registerCodec<VIPCodec>();      //  7 vip
    registry.registerCodec<U01Codec>();      //  8 u01
    registry.registerCodec<JEFCodec>();      //  9 jef
    registry.registerCodec<EXPCodec>();      // 10 exp
    registry.registerCodec<SHVCodec>();      // 11 shv
    registry.registerCodec<XXXCodec>();      // 12 xxx
    registry.registerCodec<PCSCodec>();      // 13 pcs (pcd, pcq)
    registry.registerCodec<PCMCodec>();      // 14 pcm
    registry.registerCodec<SEWCodec>();      // 15 sew
    registry.registerCodec<DSZCodec>();      // 16 dsz
    registry.registerCodec<GTCodec>();       // 17 gt
    registry.registerCodec<FXYCodec>();      // 18 fxy
    registry.registerCodec<TAPCodec>();      // 19 tap
    registry.registerCodec<EXYCodec>();      // 20 exy
    registry.registerCodec<KSMCodec>();      // 21 ksm
    registry.registerCodec<EMDCodec>();      // 22 emd
    registry.registerCodec<TenOCodec>();     // 23 10o
    registry.registerCodec<PATCodec>();      // 24 pat
    return registry;
}

void CodecRegistry::registerCodec(CodecPtr codec)
{
    // The lookups dereference list entries without a test, so a null pointer must not get in.
    if (!codec)
        return;
    const std::string& id = codec->format().id;
    for (const auto& existing : codecs_)
        if (existing->format().id == id)
            return;
    // New codecs go to the end and so can only win lookups that no earlier codec satisfies.
    codecs_.push_back(std::move(codec));
}

// The result shares ownership, so the codec stays alive even if the registry is destroyed first.
CodecRegistry::CodecPtr CodecRegistry::sniff(ByteView data) const
{
    for (const auto& codec : codecs_)
        if (codec->sniff(data))
            return codec;
    return nullptr;
}

// Returns a view into the caller's characters, valid only as long as they are. "a.b/design.PES"
// gives "PES" with its case kept; "a.b/design" gives an empty view.
std::string_view CodecRegistry::pathExtension(std::string_view name)
{
    // The directory part is cut off first, or a dot in a folder name would be taken for the start
    // of an extension. Only '/' separates components.
    std::size_t slash = name.rfind('/');
    std::string_view component = slash == std::string_view::npos ? name : name.substr(slash + 1);
    std::size_t dot = component.rfind('.');
    // A hidden-file name such as ".pes" has no extension.
    if (dot == std::string_view::npos || dot == 0)
        return {};
    // For a name ending in a dot, dot + 1 equals the length, which substr() accepts, giving an
    // empty view.
    return component.substr(dot + 1);
}

CodecRegistry::CodecPtr CodecRegistry::codecForFileNamed(std::string_view name) const
{
    return codecForExtension(pathExtension(name));
}

CodecRegistry::CodecPtr CodecRegistry::codecForExtension(std::string_view extension) const
{
    std::string key = formats::lowercased(extension);
    std::size_t first = key.find_first_not_of('.');
    // An empty extension, or one made only of dots, ends here; this is also how names without an
    // extension come to yield null.
    if (first == std::string::npos)
        return nullptr;
    std::size_t last = key.find_last_not_of('.');
    // Only outer dots go: ".PES" becomes "pes", while ".tar.gz." becomes "tar.gz".
    key = key.substr(first, last - first + 1);
    for (const auto& codec : codecs_) {
        const auto& extensions = codec->format().extensions;
        // The key is lower case by now, so a format's listed extensions must be lower case to be
        // found.
        if (std::find(extensions.begin(), extensions.end(), key) != extensions.end())
            return codec;
    }
    return nullptr;
}

// Unlike the extension lookup, this does not normalise the id: neither case nor dots are adjusted.
CodecRegistry::CodecPtr CodecRegistry::codecForFormatID(std::string_view id) const
{
    for (const auto& codec : codecs_)
        if (codec->format().id == id)
            return codec;
    return nullptr;
}

// Copies the format descriptions in registration order, so the result does not depend on the
// registry's lifetime.
std::vector<MachineFormat> CodecRegistry::formats() const
{
    std::vector<MachineFormat> out;
    out.reserve(codecs_.size());
    for (const auto& codec : codecs_)
        out.push_back(codec->format());
    return out;
}

// Keeps registration order; a codec that can both read and write appears here and in
// writableFormats().
std::vector<MachineFormat> CodecRegistry::readableFormats() const
{
    std::vector<MachineFormat> out;
    for (const auto& codec : codecs_)
        if (codec->capabilities().read)
            out.push_back(codec->format());
    return out;
}

std::vector<MachineFormat> CodecRegistry::writableFormats() const
{
    std::vector<MachineFormat> out;
    for (const auto& codec : codecs_)
        if (codec->capabilities().write)
            out.push_back(codec->format());
    return out;
}

} // namespace qm
