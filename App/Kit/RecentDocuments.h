#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Foundation/Error.h"

namespace qm {

// Why the desktop's list of recent files was left as it was.
class RecentDocumentsError : public Error {
public:
    enum class Case { tooLarge, malformed };

    static RecentDocumentsError tooLarge(std::string path) { return {Case::tooLarge, std::move(path)}; }
    static RecentDocumentsError malformed(std::string path, std::string detail)
    {
        RecentDocumentsError error(Case::malformed, std::move(path));
        error.detail_ = std::move(detail);
        return error;
    }

    Case errorCase() const { return case_; }
    std::optional<std::string> errorDescription() const override;
    std::string caseText() const override;

private:
    RecentDocumentsError(Case c, std::string path) : case_(c), path_(std::move(path)) {}
    Case case_;
    std::string path_;
    std::string detail_;
};

// The desktop's list of recently used files, shared by every program of the session
// ($XDG_DATA_HOME/recently-used.xbel): an XBEL file whose bookmarks carry the file's MIME type
// and the programs that used it (bookmark:applications). This program adds its designs when
// they are opened or saved and lists them in File › Open Recent. The file is read whole with
// a size bound; a change is written to a new file that replaces the old one, and keeps every
// other program's bookmarks and entries as they were. A file that is too large or not XBEL is
// never rewritten (RecentDocumentsError). Not thread-safe; one object per file is enough.
class RecentDocuments {
public:
    struct Application {
        std::string name; // "Quillmarsh"
        std::string exec; // "'quillmarsh' %u"
    };

    RecentDocuments(std::filesystem::path file, Application application);

    static constexpr std::uint64_t maxBytes = 16ull * 1024 * 1024;
    static constexpr std::size_t menuLimit = 10;

    // Marks `document` (an absolute path) used by this program at `now`: its bookmark is made
    // or updated (modified, visited, this program's count and time).
    void add(const std::filesystem::path& document, const std::string& mimeType,
             std::chrono::system_clock::time_point now) const;
    // This program's documents, most recently used first, without those whose file is gone;
    // at most `limit`. A missing list is empty; a bad one throws.
    std::vector<std::filesystem::path> documents(std::size_t limit = menuLimit) const;
    // Takes this program off every bookmark; a bookmark no program is left on goes.
    void clear() const;

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    Application application_;
};

} // namespace qm
