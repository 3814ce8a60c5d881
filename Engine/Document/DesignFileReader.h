#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Foundation/Error.h"
#include "Engine/Model/Design.h"

namespace qm {

class CodecRegistry;

// The failures of opening or producing a design file by name; each carries a sentence.
class DesignFileReaderError : public Error {
public:
    enum class Case { unsupportedFormat, foreignObjects, newerVersion, repeatedObjectIDs };

    // The lower-cased extension, possibly empty.
    static DesignFileReaderError unsupportedFormat(std::string extension)
    {
        return DesignFileReaderError(Case::unsupportedFormat, std::move(extension));
    }
    static DesignFileReaderError foreignObjects() { return DesignFileReaderError(Case::foreignObjects, {}); }
    // A native document that needs a newer format or reader: opening it for editing here
    // would lose what this version does not know when it is saved back.
    static DesignFileReaderError newerVersion() { return DesignFileReaderError(Case::newerVersion, {}); }
    // A native document in which objects share an id: edits address objects by id, so it
    // opens read-only.
    static DesignFileReaderError repeatedObjectIDs() { return DesignFileReaderError(Case::repeatedObjectIDs, {}); }

    Case errorCase() const { return case_; }
    const std::string& fileExtension() const { return extension_; }

    bool operator==(const DesignFileReaderError& other) const
    {
        return case_ == other.case_ && extension_ == other.extension_;
    }
    std::optional<std::string> errorDescription() const override;
    std::string caseText() const override;

private:
    DesignFileReaderError(Case errorCase, std::string extension) : case_(errorCase), extension_(std::move(extension)) {}
    Case case_;
    std::string extension_;
};

// A design opened by name, with the native document it came from (for a ".qmdesign" file),
// so that writing it back keeps what the package holds besides the design.
struct DesignFile {
    Design design;
    std::optional<QMDesignDocument> document;

    bool operator==(const DesignFile&) const = default;
};

// Opens any design file as a Design, choosing by the file name's extension alone: the native
// package, or a machine format read through the codec registry and imported. Stateless.
struct DesignFileReader {
    DesignFileReader() = delete;

    // Refuses a native document holding objects of unknown kinds (foreignObjects) or one that
    // is read-only (repeatedObjectIDs where objects share an id, else newerVersion). Throws
    // unsupportedFormat for an extension nothing reads, and passes on the errors of the
    // package reader, the file reader (a machine file up to designFileByteLimit) and the
    // codec. Reads only the package's design, never its history, stitch cache or artwork.
    static Design design(const std::filesystem::path& file, const CodecRegistry& registry);
    // The same, keeping the whole native document for DesignFileWriter.
    static DesignFile file(const std::filesystem::path& file, const CodecRegistry& registry);

    // The lower-cased path extension of the file name, without the dot.
    static std::string lowerExtension(const std::filesystem::path& file);
};

} // namespace qm
