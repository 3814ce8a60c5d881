/*
 * Prepares single rows of a batch, from a machine file or from a design, and writes each as a set
 * of new files. Both prepare overloads fill the same structure, so the acknowledgement test and
 * the writer need not know where a row came from. Names for the whole batch are worked out
 * separately by outputNames, which compares them with each other and not with the disk; a clash
 * there shows up only in writeNew.
 */
#include "Engine/Production/Export/BatchExport.h"

#include <algorithm>
#include <set>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "Engine/Formats/BatchConverter.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Production/Export/TemporaryFiles.h"
#include "Platform/Files/DirectoryHandle.h"

namespace qm {

namespace {

// The comparison key of a file name: canonical composed form, lower case.
std::string nameKey(const std::string& name)
{
    // If normalisation fails, the text is used as it came, so a key is still produced. The root
    // locale keeps lower-casing independent of the user's language settings.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
    if (U_SUCCESS(status)) {
        icu::UnicodeString composed = nfc->normalize(text, status);
        if (U_SUCCESS(status))
            text = composed;
    }
    text.toLower(icu::Locale::getRoot());
    std::string key;
    text.toUTF8String(key);
    return key;
}

// Changes ASCII letters only and leaves other bytes alone, which is enough for comparing
// extensions.
std::string lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

} // namespace

bool BatchExport::requiresAcknowledgment() const
{
    return !report.losses.empty() || (hoop && !hoop->fits) || !qualityIssues.empty();
}

BatchExport BatchExport::prepare(ByteView data, const std::string& name, const std::string& formatID,
                                 const WriteOptions& options, const std::optional<Hoop>& hoop)
{
    BatchConverter converter(CodecRegistry::standard(), options);
    auto conversion = converter.convert(data, name, formatID);
    Bounds sewn = conversion.sequence.sewnBounds();
    // Bounds whose maximum lies below their minimum mean that no stitch was sewn; a single point,
    // with both equal, still passes.
    if (sewn.maxX < sewn.minX || sewn.maxY < sewn.minY)
        throw MachineExport::Error(MachineExport::Error::Case::emptyDesign);
    std::optional<HoopCheck> check;
    if (hoop)
        check = HoopCheck::check(conversion.sequence, *hoop);
    // Quality issues and companions stay empty because there is no design to inspect, so only
    // losses or a hoop that is too small can call for acknowledgement.
    return BatchExport{std::move(conversion.data), std::move(conversion.report), std::move(check), {}, {}};
}

// With no hoop given, MachineExport::prepare falls back to the design's own, so the result can
// still hold a hoop check.
BatchExport BatchExport::prepare(const Design& design, const std::string& formatID, const WriteOptions& options,
                                 const std::optional<Hoop>& hoop)
{
    MachineExport prepared = MachineExport::prepare(design, formatID, options, hoop, false, CodecRegistry::standard());
    return BatchExport{std::move(prepared.data), std::move(prepared.report), std::move(prepared.hoop),
                       std::move(prepared.qualityIssues), std::move(prepared.companions)};
}

std::vector<std::string> BatchExport::outputNames(const std::vector<std::string>& sources, const std::string& extension)
{
    std::set<std::string> used;
    std::vector<std::string> names;
    names.reserve(sources.size());
    for (const auto& source : sources) {
        std::string last = source;
        if (auto slash = last.find_last_of('/'); slash != std::string::npos)
            last = last.substr(slash + 1);
        std::string base = last;
        // A dot in first place is not taken as an extension: ".rose" keeps its name, while
        // "Rose.v2.dst" becomes "Rose.v2".
        if (auto dot = base.find_last_of('.'); dot != std::string::npos && dot > 0)
            base = base.substr(0, dot);
        std::replace(base.begin(), base.end(), ':', '-');
        // A source ending in a slash leaves an empty name, and ".." has been cut to "." above;
        // both become "Design".
        if (base.empty() || base == "." || base == "..")
            base = "Design";
        std::string candidate = base + "." + extension;
        // Numbered names are tested too: after "Rose" and "Rose (2)", another "Rose" becomes "Rose
        // (3)".
        for (std::int64_t n = 2; used.count(nameKey(candidate)); ++n)
            candidate = base + " (" + formatInteger(n) + ")." + extension;
        used.insert(nameKey(candidate));
        names.push_back(candidate);
    }
    return names;
}

void BatchExport::writeNew(const std::filesystem::path& destination) const
{
    std::string extension = destination.extension().string();
    if (!extension.empty())
        extension = lowercase(extension.substr(1));
    const auto& allowed = report.format.extensions;
    if (extension.empty() || std::find(allowed.begin(), allowed.end(), extension) == allowed.end())
        throw MachineExport::Error(MachineExport::Error::Case::wrongExtension);

    std::filesystem::path parent = destination.parent_path();
    if (parent.empty())
        parent = ".";
    DirectoryHandle folder = DirectoryHandle::open(parent, true);
    // The pointers refer to this object's own bytes, so nothing is copied.
    std::vector<std::pair<std::string, const Bytes*>> files{{destination.filename().string(), &data}};
    for (const auto& companion : companions)
        files.emplace_back(MachineExport::companionURL(destination, companion).filename().string(), &companion.data);

    TemporaryFileSet temporaries(folder, ".quillmarsh-batch-");
    // All contents are written before the first move, so a failed write leaves no file under a
    // final name.
    for (const auto& [name, bytes] : files)
        temporaries.write(name, *bytes);
    for (const auto& [name, bytes] : files)
        temporaries.moveIntoPlace(name, false);
    // Must stay last: an exception before this point has to leave the set uncommitted so that its
    // files are removed.
    temporaries.commit();
}

} // namespace qm
