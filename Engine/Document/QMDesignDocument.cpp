/*
 * Builds documents from a design, words their errors and warnings, hashes design text and
 * generates stitches, while reading, writing and artwork checks are passed on to PackageReader,
 * PackageWriter and RasterArtwork. Errors and warnings carry a case and a payload, and become text
 * only when asked. Documents are plain values, so the installed stitch generation is the one
 * changeable thing they share, and a mutex guards it.
 */
#include "Engine/Document/QMDesignDocument.h"

#include <mutex>

#include "Engine/Document/ArtworkAssets.h"
#include "Engine/Document/PackageReader.h"
#include "Engine/Document/PackageWriter.h"
#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Platform/Crypto/Sha256.h"

namespace qm {

namespace {

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Guards installedGeneration, which is read and replaced only under this lock. An empty function
// there means the default pipeline.
std::mutex generationMutex;
QMDesignDocument::StitchGeneration installedGeneration;

} // namespace

std::string QMDesignDocument::Error::caseText() const
{
    switch (case_) {
    case Case::missingEntry:
        return caseWithPayload("missingEntry", quoted(payload_));
    case Case::corruptEntry:
        return caseWithPayload("corruptEntry", quoted(payload_));
    case Case::writeFailed:
        return caseWithPayload("writeFailed", quoted(payload_));
    case Case::notAnArchive:
        return "notAnArchive";
    case Case::wrongMimeType:
        return "wrongMimeType";
    case Case::readOnly:
        return "readOnly";
    case Case::tooLarge:
        // A named entry appears in quotes; with no name, meaning the entries together, the payload
        // stays empty instead of becoming a pair of quotes.
        return caseWithPayload("tooLarge", payload_.empty() ? std::string() : quoted(payload_));
    }
    // Reached only by a value outside the enumeration. The switch has no default, so compilers
    // that warn about unhandled enumerators can point out a newly added case.
    return "unknown";
}

std::optional<std::string> QMDesignDocument::Error::errorDescription() const
{
    switch (case_) {
    case Case::missingEntry:
        return "The document's “" + payload_ + "” part is missing.";
    case Case::corruptEntry:
        return "The document's “" + payload_ + "” part is damaged.";
    case Case::writeFailed: {
        std::string reason = payload_;
        // The sentence below adds its own full stop, so trailing stops and spaces go first: "The
        // destination is a folder." ends with one stop, not two. A reason made only of these
        // characters becomes empty and gives the short sentence.
        while (!reason.empty() && (reason.back() == '.' || reason.back() == ' '))
            reason.pop_back();
        return reason.empty() ? "The document could not be written." : "The document could not be written: " + reason + ".";
    }
    case Case::notAnArchive:
        return "The file is not a Quillmarsh document, or it is damaged.";
    case Case::wrongMimeType:
        return "The file is not a Quillmarsh document.";
    case Case::readOnly:
        return "The document is open read-only and can't be saved over.";
    case Case::tooLarge:
        // The sizes in these two sentences are maxTotalBytes (536,870,912) and maxEntryBytes
        // (268,435,456) written out by hand, so a changed limit needs its sentence changed too.
        if (payload_.empty())
            return "The document is too large to open: its parts take more than 512 MB unpacked.";
        return "The document's “" + payload_ + "” part is too large to open (more than 256 MB unpacked).";
    }
    return std::nullopt;
}

std::string QMDesignDocument::Warning::caseText() const
{
    switch (warningCase) {
    case Case::newerFormat:
        return caseWithPayload("newerFormat", std::to_string(count));
    case Case::unsupportedReader:
        return caseWithPayload("unsupportedReader", quoted(text));
    case Case::staleStitchCache:
        return "staleStitchCache";
    case Case::foreignObjects:
        return caseWithPayload("foreignObjects", std::to_string(count));
    case Case::unsupportedCacheVersion:
        return "unsupportedCacheVersion";
    case Case::discardedHistory:
        return "discardedHistory";
    case Case::duplicateObjectIDs:
        return caseWithPayload("duplicateObjectIDs", std::to_string(count));
    case Case::shortenedHistory:
        return caseWithPayload("shortenedHistory", std::to_string(count));
    case Case::oversizedStitchCache:
        return "oversizedStitchCache";
    }
    return "unknown";
}

// Copies member by member because copying the whole document would also copy the design about to
// be replaced. A field added to the document must be added here as well, or the copy silently
// loses it. The meta record, cached stitches and thumbnail are carried over as they are and still
// describe the earlier design.
QMDesignDocument QMDesignDocument::withDesign(Design replacement) const
{
    QMDesignDocument copy;
    copy.design = std::move(replacement);
    copy.meta = meta;
    copy.cachedStitches = cachedStitches;
    copy.thumbnailPNG = thumbnailPNG;
    copy.history = history;
    copy.extraEntries = extraEntries;
    copy.foreignObjects = foreignObjects;
    copy.isReadOnly = isReadOnly;
    copy.warnings = warnings;
    copy.originalDesignJSON = originalDesignJSON;
    return copy;
}

// The body reads the member design, since designValue has already been moved from. The creation
// date comes from the design, while the modification date is the moment of construction. Only
// summary counts the design gives directly are filled in; no stitches are generated here.
QMDesignDocument::QMDesignDocument(Design designValue) : design(std::move(designValue))
{
    meta.formatVersion = formatVersion;
    meta.generator = currentGenerator();
    meta.minReaderVersion = std::string(readerVersion);
    meta.created = design.metadata.created;
    meta.modified = Date::now();
    meta.designID = design.id;
    meta.name = design.name;
    meta.summary.objectCount = static_cast<std::int64_t>(design.objects.size());
    meta.summary.colorCount = static_cast<std::int64_t>(design.colors.size());
    meta.summary.colorChangeCount = design.colorChangeCount();
}

QMDesignMeta::Generator QMDesignDocument::currentGenerator()
{
    static const QMDesignMeta::Generator current = generator(std::nullopt, Json::object());
    return current;
}

QMDesignMeta::Generator QMDesignDocument::generator(const std::optional<std::string>& bundleIdentifier,
                                                    const Json& info)
{
    const QMDesignMeta::Generator engine{"QuillmarshEngine", "0.1.0", "0.1.0", "0"};
    if (!bundleIdentifier)
        return engine;
    const std::string& identifier = *bundleIdentifier;
    const std::string app(applicationIdentifier);
    // The added dot limits prefix matches to real sub-identifiers: the application's identifier
    // followed by ".beta" passes, but followed directly by "2" it does not.
    const bool isApplication = identifier == app || identifier.rfind(app + ".", 0) == 0;
    if (!isApplication || !info.is_object())
        return engine;
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto found = info.find(key);
        // The order matters: the value is looked at only once it is known to exist, and taken as a
        // string only once it is known to be one.
        if (found == info.end() || !found->is_string() || found->get_ref<const std::string&>().empty())
            return std::nullopt;
        return found->get<std::string>();
    };
    auto shortVersion = text("CFBundleShortVersionString");
    auto bundleVersion = text("CFBundleVersion");
    if (!shortVersion || !bundleVersion)
        return engine;
    return {"Quillmarsh", *shortVersion, "0.1.0", *bundleVersion};
}

std::string QMDesignDocument::designHash(std::string_view bytes)
{
    return "sha256:" + sha256Hex(bytes);
}

std::string QMDesignDocument::designHash(ByteView bytes)
{
    return designHash(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool QMDesignDocument::versionAtMost(std::string_view version, std::string_view reference)
{
    auto parsed = QMDesignMeta::parseVersion(version);
    auto limit = QMDesignMeta::parseVersion(reference);
    // False means either a higher version or text that does not parse, on either side; equal
    // versions give true.
    return parsed && limit && *parsed <= *limit;
}

QMDesignDocument QMDesignDocument::read(const std::filesystem::path& file)
{
    return PackageReader::read(file);
}

std::vector<std::string> QMDesignDocument::entryNames(const std::filesystem::path& file)
{
    return PackageReader::entryNames(file);
}

Bytes QMDesignDocument::entryData(const std::filesystem::path& file, std::string_view name)
{
    return PackageReader::entryData(file, name);
}

void QMDesignDocument::write(const std::filesystem::path& file) const
{
    PackageWriter::write(*this, file);
}

Date QMDesignDocument::fileResolution(Date date)
{
    return PackageWriter::fileResolution(date);
}

void QMDesignDocument::validateArtwork() const
{
    RasterArtwork::validateDocument(design, extraEntries);
}

// The read-only check comes before the import, so a refused call leaves the document unchanged.
// The image bytes are stored under the layer's asset path, replacing an entry already there, and
// the caller must still add the returned layer to the design.
ArtworkLayer QMDesignDocument::importArtwork(const std::filesystem::path& file)
{
    if (isReadOnly)
        throw Error::readOnly();
    auto imported = RasterArtwork::importFile(file);
    extraEntries[imported.layer.assetPath] = std::move(imported.data);
    return imported.layer;
}

void QMDesignDocument::setStitchGeneration(StitchGeneration generation)
{
    std::lock_guard lock(generationMutex);
    installedGeneration = std::move(generation);
}

std::optional<StitchSequence> QMDesignDocument::generateStitches(const Design& design)
{
    StitchGeneration generation;
    {
        // The function is copied under the lock and run after its release, so a long generation
        // does not hold up other threads and may itself call setStitchGeneration without deadlock.
        // A run already started keeps its copy when another is installed.
        std::lock_guard lock(generationMutex);
        generation = installedGeneration;
    }
    try {
        if (!generation)
            return generateSequence(design, GenerationContext::defaultContext());
        return generation(design);
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace qm
