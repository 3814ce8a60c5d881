#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Document/QMDesignMeta.h"
#include "Engine/Document/StoredDesignJson.h"
#include "Engine/Formats/Bytes.h"
#include "Engine/Foundation/Error.h"
#include "Engine/Foundation/Json.h"
#include "Engine/Model/ArtworkLayer.h"
#include "Engine/Model/Design.h"
#include "Engine/Stitches/StitchSequence.h"

namespace qm {

// The native ".qmdesign" document in memory: the editable design, its meta record, the
// optional stitch cache, thumbnail and undo history, and every other package file kept as
// raw bytes, so that a document written by a newer version survives an open and save here.
//
// A plain value: copies share nothing. Reading and writing live in PackageReader and
// PackageWriter; the members below forward to them.
struct QMDesignDocument {
    // Failures of reading and writing a package. Each case has a sentence for the user; the
    // case text, e.g. corruptEntry("design.json"), is for logs and tests.
    class Error : public qm::Error {
    public:
        enum class Case { missingEntry, corruptEntry, writeFailed, notAnArchive, wrongMimeType, readOnly, tooLarge };

        static Error missingEntry(std::string name) { return Error(Case::missingEntry, std::move(name)); }
        static Error corruptEntry(std::string name) { return Error(Case::corruptEntry, std::move(name)); }
        static Error writeFailed(std::string message) { return Error(Case::writeFailed, std::move(message)); }
        static Error notAnArchive() { return Error(Case::notAnArchive, {}); }
        static Error wrongMimeType() { return Error(Case::wrongMimeType, {}); }
        static Error readOnly() { return Error(Case::readOnly, {}); }
        // An entry (by name) or, with no name, the entries together take more than the
        // package limits allow once unpacked.
        static Error tooLarge(std::string name = {}) { return Error(Case::tooLarge, std::move(name)); }

        Case errorCase() const { return case_; }
        // The entry name (missingEntry, corruptEntry, tooLarge) or message (writeFailed); empty
        // otherwise.
        const std::string& payload() const { return payload_; }

        bool operator==(const Error& other) const { return case_ == other.case_ && payload_ == other.payload_; }
        std::optional<std::string> errorDescription() const override;
        std::string caseText() const override;

    private:
        Error(Case errorCase, std::string payload) : case_(errorCase), payload_(std::move(payload)) {}
        Case case_;
        std::string payload_;
    };

    // What the reader noticed; ordered by case, then payload.
    struct Warning {
        enum class Case {
            newerFormat,
            unsupportedReader,
            staleStitchCache,
            foreignObjects,
            unsupportedCacheVersion,
            // The stored undo history was unsafe, over the size limits or not that of this
            // design, and was left out (Engine/Editing/DocumentHistory.h).
            discardedHistory,
            // Objects repeat the id of an earlier object (count: how many), so edits by id
            // could not be undone reliably: the document opens read-only.
            duplicateObjectIDs,
            // The undo history was too large for the package when it was written, and `count`
            // of its steps were left out (all of them when the entry holds none).
            shortenedHistory,
            // The stitch cache was over the size limits and was left out unread; the stitches
            // were generated from the design instead.
            oversizedStitchCache,
        };

        Case warningCase = Case::staleStitchCache;
        // newerFormat: the stored format version; foreignObjects, duplicateObjectIDs,
        // shortenedHistory: how many.
        std::int64_t count = 0;
        // unsupportedReader: the stored minimum reader version.
        std::string text;

        static Warning newerFormat(std::int64_t version) { return {Case::newerFormat, version, {}}; }
        static Warning unsupportedReader(std::string version) { return {Case::unsupportedReader, 0, std::move(version)}; }
        static Warning staleStitchCache() { return {Case::staleStitchCache, 0, {}}; }
        static Warning foreignObjects(std::int64_t count) { return {Case::foreignObjects, count, {}}; }
        static Warning unsupportedCacheVersion() { return {Case::unsupportedCacheVersion, 0, {}}; }
        static Warning discardedHistory() { return {Case::discardedHistory, 0, {}}; }
        static Warning duplicateObjectIDs(std::int64_t count) { return {Case::duplicateObjectIDs, count, {}}; }
        static Warning shortenedHistory(std::int64_t count) { return {Case::shortenedHistory, count, {}}; }
        static Warning oversizedStitchCache() { return {Case::oversizedStitchCache, 0, {}}; }

        friend auto operator<=>(const Warning&, const Warning&) = default;
        friend bool operator==(const Warning&, const Warning&) = default;
        // e.g. "newerFormat(2)", "unsupportedReader(\"0.3.0\")", "staleStitchCache".
        std::string caseText() const;
    };

    // A design object of a kind this version does not know, kept as it was stored.
    struct ForeignObject {
        // Position in the stored "objects" list, counting every object from 0.
        std::int64_t index = 0;
        // The stored "kind" text; "?" when missing or not text.
        std::string kind;
        // The object's JSON dictionary, compact with sorted keys.
        std::string raw;

        bool operator==(const ForeignObject&) const = default;
    };

    // Generates a design's stitches for the stitch cache and the meta summary. Returns
    // nothing when no stitches can be made; may throw (the failure is dropped by callers,
    // except cancellation, which passes on).
    using StitchGeneration = std::function<std::optional<StitchSequence>(const Design&)>;

    static constexpr std::int64_t formatVersion = 1;
    static constexpr std::string_view mimeType = "application/vnd.quillmarsh.design+zip";
    static constexpr std::string_view readerVersion = "0.2.2";
    static constexpr std::string_view applicationIdentifier = "net.valdrin.quillmarsh";

    // Entry names of the package.
    static constexpr std::string_view mimetypeEntry = "mimetype";
    static constexpr std::string_view metaEntry = "meta.json";
    static constexpr std::string_view designEntry = "design.json";
    static constexpr std::string_view thumbnailEntry = "thumbnail.png";
    static constexpr std::string_view stitchCacheEntry = "stitches.bin";
    static constexpr std::string_view historyEntry = "history.json";

    // Size limits from the declared uncompressed sizes of a package's entries.
    static constexpr std::uint64_t maxAssetEntryBytes = 20'971'520;
    static constexpr std::uint64_t maxEntryBytes = 268'435'456;
    static constexpr std::uint64_t maxTotalBytes = 536'870'912;

    // Whether an optional entry (stitch cache, history) of `entryBytes` fits beside
    // `otherBytes` of the entries kept with it under the entry and package limits. Reader and
    // writer both ask this, so what one writes the other opens.
    static bool optionalEntryFits(std::uint64_t entryBytes, std::uint64_t otherBytes,
                                  std::uint64_t entryLimit = maxEntryBytes, std::uint64_t totalLimit = maxTotalBytes)
    {
        return entryBytes <= entryLimit && otherBytes <= totalLimit && entryBytes <= totalLimit - otherBytes;
    }

    Design design;
    QMDesignMeta meta;
    std::optional<StitchSequence> cachedStitches;
    std::optional<Bytes> thumbnailPNG;
    // The raw "history.json" entry; Engine/Editing/DocumentHistory.h writes and reads it as an
    // undo stack.
    std::optional<Bytes> history;
    std::map<std::string, Bytes> extraEntries;
    std::vector<ForeignObject> foreignObjects;
    bool isReadOnly = false;
    std::set<Warning> warnings;
    // The design.json text the document was read from (shared by the document's copies).
    std::optional<StoredDesignJson> originalDesignJSON;

    QMDesignDocument() = default;
    // A new document for the design with a fresh meta record; nothing else.
    explicit QMDesignDocument(Design design);

    bool operator==(const QMDesignDocument&) const = default;

    // A copy of the document holding `replacement` in place of its design, made without
    // copying its own design (a large design takes milliseconds to copy).
    QMDesignDocument withDesign(Design replacement) const;

    // The program that writes documents. Without an application bundle on this platform it
    // is the engine's own record.
    static QMDesignMeta::Generator currentGenerator();
    // The application's record when the identifier is the application's (or one of its
    // sub-identifiers) and `info` (a JSON object) holds non-empty "CFBundleShortVersionString"
    // and "CFBundleVersion" texts; the engine's record otherwise.
    static QMDesignMeta::Generator generator(const std::optional<std::string>& bundleIdentifier, const Json& info);

    // "sha256:" and the 64 lower-case hex digits of the bytes' SHA-256.
    static std::string designHash(ByteView bytes);
    static std::string designHash(std::string_view bytes);
    // True when `version` parses and is not higher than `reference` (which must parse).
    static bool versionAtMost(std::string_view version, std::string_view reference);

    // Reads a package (PackageReader).
    static QMDesignDocument read(const std::filesystem::path& file);
    static std::vector<std::string> entryNames(const std::filesystem::path& file);
    static Bytes entryData(const std::filesystem::path& file, std::string_view name);

    // Writes the document as a package at the path (PackageWriter).
    void write(const std::filesystem::path& file) const;
    static Date fileResolution(Date date);

    // Checks the artwork layers against the stored entries; throws the first problem.
    void validateArtwork() const;
    // Stores an image file as a new artwork asset and returns its layer (not yet added to
    // the design). Refuses a read-only document with readOnly.
    ArtworkLayer importArtwork(const std::filesystem::path& file);

    // The stitch generation used for the cache: by default the design pipeline with the
    // default generation context; tests and tools may install another. Passing nullptr
    // restores the default. Safe from any thread.
    static void setStitchGeneration(StitchGeneration generation);
    // Runs the installed generation; nothing when it yields nothing or fails. Cancellation
    // passes on.
    static std::optional<StitchSequence> generateStitches(const Design& design);
};

} // namespace qm
