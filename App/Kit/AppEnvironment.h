#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QString>

class QTemporaryDir;

namespace qm {

// The process environment as a dictionary from variable name to value.
using Environment = std::map<std::string, std::string>;

Environment processEnvironment();

// Where the running application keeps its data, read once from the environment at start.
// The user's folders come from QStandardPaths: data in <data>/Quillmarsh (the library
// database, "Recovery"), caches in <cache>/Quillmarsh (thumbnails), settings in
// <config>/Quillmarsh/quillmarsh.ini. A test or automation host (QUILLMARSH_TEST_HOST or
// QUILLMARSH_AUTOMATION_SCRIPT present), an in-memory library and a stress library
// (QUILLMARSH_GALLERY_STRESS) get a temporary folder of their own for all of these instead,
// removed when the last copy of the environment goes: such runs never touch the user's data.
class AppEnvironment {
public:
    explicit AppEnvironment(Environment variables);
    static AppEnvironment fromProcess() { return AppEnvironment(processEnvironment()); }

    const Environment& variables() const { return variables_; }
    // The value, or nothing when the variable is absent (an empty value is present).
    std::optional<std::string> value(const std::string& name) const;
    bool has(const std::string& name) const { return variables_.count(name) > 0; }
    // A present, non-empty value.
    std::optional<std::string> nonEmpty(const std::string& name) const;

    // QUILLMARSH_TEST_HOST present, whatever its value.
    bool isTestHost() const;
    // QUILLMARSH_AUTOMATION_SCRIPT present.
    bool isAutomation() const;
    // The number of synthetic library records QUILLMARSH_GALLERY_STRESS asks for, when it holds
    // a whole number.
    std::optional<std::int64_t> galleryStress() const;
    // The library lives in memory: a test host with QUILLMARSH_TEST_HOST "1" and no library
    // file, or a stress run.
    bool usesInMemoryLibrary() const;
    // Every folder below is temporary.
    bool usesTemporaryFolders() const;

    QString dataFolder() const;
    QString cacheFolder() const;
    QString settingsFile() const;
    // The library file named by QUILLMARSH_LIBRARY_DB, else "library.sqlite" in the data folder.
    QString libraryFile() const;
    // "Recovery" beside the library file.
    QString recoveryFolder() const;
    // The desktop's list of recently used files: recently-used.xbel in the data home.
    QString recentDocumentsFile() const;
    // The folder of the single-instance lock.
    QString instanceFolder() const { return dataFolder(); }

private:
    QString base(int location) const;

    Environment variables_;
    std::shared_ptr<QTemporaryDir> temporary_;
};

} // namespace qm
