/*
 * Decodes design files into a stitch sequence and derives the scene and summary from it. The path
 * overload of load() reads the bytes and passes them on with the path; the other one chooses by
 * extension between the native package, whose cached stitches are used, and decodeMachineFile(),
 * which asks the registry for a codec. Both branches fill the same local values, from which one
 * result is built at the end.
 */
#include "Render/Loader/DesignFileLoader.h"

#include <algorithm>

#include "Engine/Document/PackageReader.h"
#include "Engine/Formats/CodecError.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Formats/Codecs/EXPCodec.h"
#include "Render/Thumbnails/ThumbnailError.h"

namespace qm {

const MachineFormat& DesignFileLoader::nativeFormat()
{
    // Built on the first call and then shared; the language makes that first initialisation
    // thread-safe.
    static const MachineFormat format("qmdesign", "Quillmarsh Design", "Quillmarsh", {"qmdesign"},
                                      MachineFormat::Kind::object);
    return format;
}

std::vector<std::string> DesignFileLoader::supportedExtensions(const CodecRegistry& registry)
{
    std::vector<std::string> list;
    for (const auto& format : registry.readableFormats())
        list.insert(list.end(), format.extensions.begin(), format.extensions.end());
    list.insert(list.end(), nativeFormat().extensions.begin(), nativeFormat().extensions.end());
    // Sorting keeps duplicates, so an extension claimed by two formats is listed twice.
    std::sort(list.begin(), list.end());
    return list;
}

std::string DesignFileLoader::lowerExtension(std::string_view fileName)
{
    std::string ext(CodecRegistry::pathExtension(fileName));
    // Changes ASCII letters alone, whatever the locale: "PES" becomes "pes", while the bytes of
    // other UTF-8 characters stay as they are.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return ext;
}

DesignSummary DesignFileLoader::summary(const StitchSequence& sequence, const MachineFormat& format)
{
    DesignSummary s;
    s.stitchCount = sequence.totalStitchCount();
    s.colorCount = sequence.usedColorCount();
    const Bounds b = sequence.sewnBounds();
    // Without sewn bounds the size fields keep the defaults of DesignSummary.
    if (!b.isEmpty()) {
        // Bounds count tenths of a millimetre: -250 to 250 is 50.0 mm. The 64-bit subtraction
        // cannot overflow.
        s.widthMM = static_cast<double>(static_cast<std::int64_t>(b.maxX) - b.minX) / 10.0;
        s.heightMM = static_cast<double>(static_cast<std::int64_t>(b.maxY) - b.minY) / 10.0;
    }
    s.formatID = format.id;
    s.formatName = format.name;
    return s;
}

std::pair<StitchSequence, MachineFormat> DesignFileLoader::decodeMachineFile(ByteView data, std::string_view fileName,
                                                                             const CodecRegistry& registry,
                                                                             bool refuseSymbolExport,
                                                                             std::vector<ReadWarning>* warnings)
{
    const std::string ext = lowerExtension(fileName);
    auto codec = registry.codecForFileNamed(fileName);
    // Remembered for the catch below, where a failure means something else for a codec guessed
    // from the content than for one chosen by name.
    const bool byContent = !codec;
    if (byContent)
        codec = registry.sniff(data);
    // A codec that cannot read is refused like an unknown format. The error names the extension,
    // or the whole file name when there is none.
    if (!codec || !codec->capabilities().read)
        throw ThumbnailError::unsupportedFormat(ext.empty() ? std::string(fileName) : ext);
    // The extension .exp is shared with files that hold no stitches, so the bytes are checked
    // before decoding, when the caller asks for it.
    if (refuseSymbolExport && codec->format().id == EXPCodec::staticFormat().id && !EXPCodec::looksLikeStitchData(data))
        throw ThumbnailError::unsupportedFormat("exp (symbol export, not embroidery)");
    try {
        ReadResult result = codec->readWithWarnings(data);
        // Set after a successful read; when decoding throws, the caller's list is left untouched.
        if (warnings)
            *warnings = std::move(result.warnings);
        return {std::move(result.sequence), codec->format()};
    } catch (const CodecError& error) {
        // A guess from the content that then fails to decode says only that the file is of
        // some other kind: its format is not one that is read.
        if (byContent)
            throw ThumbnailError::unsupportedFormat(ext.empty() ? std::string(fileName) : ext);
        throw ThumbnailError::decodeFailed(error);
    }
}

DesignFileLoader::Loaded DesignFileLoader::load(const std::filesystem::path& file, const CodecRegistry& registry)
{
    const Bytes data = PackageReader::readFile(file);
    return load(data, file.filename().string(), file, registry);
}

DesignFileLoader::Loaded DesignFileLoader::load(ByteView data, std::string_view fileName,
                                                const std::optional<std::filesystem::path>& url,
                                                const CodecRegistry& registry)
{
    const std::string ext = lowerExtension(fileName);
    StitchSequence sequence;
    MachineFormat format;
    std::vector<std::string> tags;
    std::optional<std::string> name;
    std::vector<ReadWarning> warnings;
    // The extension alone marks a native package; its content is not sniffed. When a url is given,
    // the package is read from there and the data argument is not used.
    if (ext == "qmdesign") {
        // Package bytes are read in memory: no temporary copy of the user's file is made.
        QMDesignDocument document = url ? PackageReader::read(*url) : PackageReader::read(data);
        // The stitches come from the cache stored in the package and are not generated here, so a
        // package without one cannot be loaded.
        if (!document.cachedStitches)
            throw ThumbnailError::unsupportedFormat("qmdesign without stitch cache");
        sequence = std::move(*document.cachedStitches);
        format = nativeFormat();
        tags = document.meta.tags.value_or(std::vector<std::string>{});
        name = document.meta.name;
    } else {
        auto decoded = decodeMachineFile(data, fileName, registry, true, &warnings);
        sequence = std::move(decoded.first);
        format = std::move(decoded.second);
    }
    // The scene and the summary are built while sequence still holds the stitches. Its own field
    // stays empty here and is filled by the move below; moving it any earlier would leave both
    // with nothing to read.
    Loaded loaded{StitchScene(sequence), {},           format, summary(sequence, format), std::move(tags),
                  std::move(name),       std::move(warnings)};
    loaded.sequence = std::move(sequence);
    return loaded;
}

} // namespace qm
