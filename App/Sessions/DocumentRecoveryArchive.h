#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Editing/UndoStack.h"
#include "Engine/Foundation/Uuid.h"

namespace qm {

// The recovery copies of open designs: one native package per session in the recovery folder,
// named by the session id in upper case plus ".qmdesign", holding the session's document, its
// undo history and a small record (which session, its name, its file, when). Stateless: every
// operation takes its inputs by value, so any thread may call it.
class DocumentRecoveryArchive {
public:
    DocumentRecoveryArchive() = delete;

    // The extra package entry that holds the record.
    static constexpr std::string_view recordEntry = "extensions/quillmarsh-recovery.json";
    static constexpr std::string_view copyExtension = "qmdesign";

    // The record of one copy. `updated` is stored as seconds since 2001-01-01 UTC.
    struct Metadata {
        Uuid sessionID;
        std::string name;
        std::optional<std::filesystem::path> originalURL;
        std::chrono::system_clock::time_point updated;
        bool operator==(const Metadata&) const = default;

        // One compact JSON object; "originalURL" is a file URL and left out without a file.
        std::string encode() const;
        // Fails with std::runtime_error when a required key is missing, has the wrong type, or
        // the id or URL does not parse.
        static Metadata decode(std::string_view json);
    };

    struct Recovered {
        Metadata metadata;
        QMDesignDocument document; // without the record entry
        bool operator==(const Recovered&) const = default;
    };

    struct Scan {
        std::vector<Recovered> recovered;  // oldest `updated` first, then by file name
        std::vector<std::string> failures; // file names of unusable copies, by name
        bool operator==(const Scan&) const = default;
    };

    // "<UPPER-CASE UUID>.qmdesign".
    static std::string fileName(const Uuid& sessionID);

    // Writes the copy through a temporary file renamed into place, creating the folder (mode
    // 0700) with its parents. A folder that is a symbolic link is refused. Fails with the
    // first error met; an older copy stays readable until the new one replaces it.
    static void write(const std::pair<QMDesignDocument, UndoStack>& document, const Metadata& metadata,
                      const std::filesystem::path& folder);
    // Removes the session's copy when there is one (a link is removed, never followed).
    static void remove(const Uuid& sessionID, const std::filesystem::path& folder);
    // Reads every copy in the folder. A missing folder is an empty scan; a folder that cannot
    // be listed (or is a symbolic link) fails. Never changes a file.
    static Scan scan(const std::filesystem::path& folder);
    // The package writer's temporary files left in the folder by a write that a crash cut
    // short (".quillmarsh-<UUID>.tmp", regular files only), by name.
    static std::vector<std::string> leftoverTemporaryFiles(const std::filesystem::path& folder);
};

} // namespace qm
