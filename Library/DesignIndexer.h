#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Engine/Foundation/Date.h"
#include "Engine/Foundation/Error.h"

namespace qm {

class CodecRegistry;

// The facts the catalogue keeps about one design file.
struct IndexedFile {
    std::string contentHash; // SHA-256 of the whole file, 64 lower-case hex digits
    std::int64_t fileSize = 0;
    Date dateModified;
    std::string formatID;
    std::int64_t stitchCount = 0;
    std::int64_t colorCount = 0;
    double widthMM = 0;
    double heightMM = 0;

    bool operator==(const IndexedFile&) const = default;
};

// Turns one design file on disk into its IndexedFile: the native document, every machine
// format the registry reads, and the preview-only vendor files. Stateless.
struct DesignIndexer {
    DesignIndexer() = delete;

    class Error : public qm::Error {
    public:
        enum class Case { unsupported, decodeFailed, noStitches };
        static Error unsupported(std::string extension) { return Error(Case::unsupported, std::move(extension)); }
        static Error decodeFailed(std::string text) { return Error(Case::decodeFailed, std::move(text)); }
        // A machine file that reads as no stitches at all: not a design (often not even the format).
        static Error noStitches(std::string formatID) { return Error(Case::noStitches, std::move(formatID)); }
        Case errorCase() const { return case_; }
        const std::string& text() const { return text_; }
        bool operator==(const Error& other) const { return case_ == other.case_ && text_ == other.text_; }
        std::string caseText() const override
        {
            static const char* const names[] = {"unsupported", "decodeFailed", "noStitches"};
            return std::string(names[static_cast<int>(case_)]) + "(\"" + text_ + "\")";
        }

    private:
        Error(Case c, std::string text) : case_(c), text_(std::move(text)) {}
        Case case_;
        std::string text_;
    };

    // Reads the file whole (at most the readers' limit for its kind, checked before reading)
    // and indexes it. Throws FileReadError when the file cannot be read, the package reader's
    // own errors for a native document, and Error for the rest, among them a machine file
    // without stitches.
    static IndexedFile index(const std::filesystem::path& url, const CodecRegistry& registry);
    // The same over bytes already read, with the file's size and modification date.
    static IndexedFile index(const std::vector<std::uint8_t>& bytes, const std::string& fileName,
                             std::int64_t fileSize, Date dateModified, const CodecRegistry& registry);

    // Every extension of a readable format, "qmdesign", and "art", "emb", "jan".
    static std::set<std::string> supportedExtensions(const CodecRegistry& registry);
};

} // namespace qm
