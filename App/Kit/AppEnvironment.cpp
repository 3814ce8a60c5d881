/*
 * Turns a map of environment variables into the paths the application uses. The constructor
 * decides once, from those variables, whether to create a temporary folder; base() then chooses
 * between that folder and the QStandardPaths locations, so the folder getters share one switch.
 * The variables have no setter, so the mode predicates keep giving the answer the constructor
 * acted on.
 */
#include "App/Kit/AppEnvironment.h"

#include <charconv>

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace qm {

Environment processEnvironment()
{
    Environment out;
    const auto system = QProcessEnvironment::systemEnvironment();
    for (const auto& name : system.keys())
        out[name.toStdString()] = system.value(name).toStdString();
    return out;
}

// Copies of the object share temporary_, and QTemporaryDir deletes its folder along with the last
// of them. The three names must match those base() returns; the Quillmarsh folder inside each is
// not created here.
AppEnvironment::AppEnvironment(Environment variables) : variables_(std::move(variables))
{
    if (usesTemporaryFolders()) {
        temporary_ = std::make_shared<QTemporaryDir>(QDir::tempPath() + "/quillmarsh-XXXXXX");
        for (const char* sub : {"data", "cache", "config"})
            QDir(temporary_->path()).mkpath(sub);
    }
}

std::optional<std::string> AppEnvironment::value(const std::string& name) const
{
    auto found = variables_.find(name);
    if (found == variables_.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::string> AppEnvironment::nonEmpty(const std::string& name) const
{
    auto found = value(name);
    if (!found || found->empty())
        return std::nullopt;
    return found;
}

bool AppEnvironment::isTestHost() const
{
    return has("QUILLMARSH_TEST_HOST");
}

bool AppEnvironment::isAutomation() const
{
    return has("QUILLMARSH_AUTOMATION_SCRIPT");
}

std::optional<std::int64_t> AppEnvironment::galleryStress() const
{
    const auto text = value("QUILLMARSH_GALLERY_STRESS");
    if (!text || text->empty())
        return std::nullopt;
    std::int64_t count = 0;
    const auto* end = text->data() + text->size();
    // from_chars takes no leading space or plus sign, and at != end rejects trailing text: "500"
    // gives 500, "500x" gives nothing, as does a number too large for 64 bits. "0" still counts as
    // a value.
    const auto [at, error] = std::from_chars(text->data(), end, count);
    if (error != std::errc() || at != end)
        return std::nullopt;
    return count;
}

bool AppEnvironment::usesInMemoryLibrary() const
{
    // Needs the exact text "1": with "0" the process is still a test host with temporary folders,
    // but this test does not put its library in memory.
    if (value("QUILLMARSH_TEST_HOST") == std::optional<std::string>("1") && !nonEmpty("QUILLMARSH_LIBRARY_DB"))
        return true;
    return galleryStress().has_value();
}

bool AppEnvironment::usesTemporaryFolders() const
{
    return isTestHost() || isAutomation() || usesInMemoryLibrary();
}

QString AppEnvironment::base(int location) const
{
    const auto standard = static_cast<QStandardPaths::StandardLocation>(location);
    if (temporary_) {
        const char* sub = standard == QStandardPaths::GenericCacheLocation    ? "cache"
                          : standard == QStandardPaths::GenericConfigLocation ? "config"
                                                                              : "data";
        return temporary_->path() + "/" + sub;
    }
    return QStandardPaths::writableLocation(standard);
}

QString AppEnvironment::dataFolder() const
{
    return base(QStandardPaths::GenericDataLocation) + "/Quillmarsh";
}

QString AppEnvironment::cacheFolder() const
{
    return base(QStandardPaths::GenericCacheLocation) + "/Quillmarsh";
}

QString AppEnvironment::settingsFile() const
{
    return base(QStandardPaths::GenericConfigLocation) + "/Quillmarsh/quillmarsh.ini";
}

QString AppEnvironment::recentDocumentsFile() const
{
    return base(QStandardPaths::GenericDataLocation) + "/recently-used.xbel";
}

QString AppEnvironment::libraryFile() const
{
    // A named library keeps its own path even when the folders are temporary. A relative name is
    // resolved against the current directory: "a.sqlite" in /work gives /work/a.sqlite.
    if (const auto named = nonEmpty("QUILLMARSH_LIBRARY_DB"))
        return QFileInfo(QString::fromStdString(*named)).absoluteFilePath();
    return dataFolder() + "/library.sqlite";
}

QString AppEnvironment::recoveryFolder() const
{
    // Tested first because a stress run may also name a library file; its recovery folder still
    // goes under the data folder.
    if (usesInMemoryLibrary())
        return dataFolder() + "/Recovery";
    return QFileInfo(libraryFile()).absolutePath() + "/Recovery";
}

} // namespace qm
