/*
 * Keeps recovery copies of open documents in a folder, one file per session, named after the
 * session id. A copy is an ordinary document package with one extra entry, a small JSON record
 * holding the session, name, original location and time. write adds that entry, and scan takes it
 * out again, so recovered documents come back without it. A damaged copy is listed by scan as a
 * failure and does not stop the others, while a folder that is a link or cannot be listed makes it
 * throw.
 */
#include "App/Sessions/DocumentRecoveryArchive.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "Engine/Editing/DocumentHistory.h"

namespace qm {

namespace fs = std::filesystem;

namespace {

// Seconds between 1970-01-01 and 2001-01-01, the reference date of the stored "updated".
constexpr double referenceDateOffset = 978'307'200.0;

// A time 978,307,260 seconds after 1970 is stored as 60; times before 2001 come out negative.
double secondsSinceReference(std::chrono::system_clock::time_point time)
{
    const auto since1970 = std::chrono::duration<double>(time.time_since_epoch()).count();
    return since1970 - referenceDateOffset;
}

// The inverse of secondsSinceReference; the cast drops any fraction finer than the clock's tick.
std::chrono::system_clock::time_point timeFromReference(double seconds)
{
    const auto since1970 = std::chrono::duration<double>(seconds + referenceDateOffset);
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(since1970));
}

[[noreturn]] void unreadable(const std::string& why)
{
    throw std::runtime_error("The recovery record could not be read: " + why + ".");
}

// Creates the folder and its missing parents, each new one readable by the owner only. The
// recovery folder itself must be a real folder: a symbolic link there is refused.
void createFolder(const fs::path& folder)
{
    std::vector<fs::path> missing;
    // Walks upwards and collects paths until one exists. For /a/b/c with only /a present, missing
    // holds /a/b/c and then /a/b. A relative path ends the walk when its parent becomes empty, and
    // the root when it is its own parent.
    for (fs::path path = folder; !path.empty(); path = path.parent_path()) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0)
            break;
        missing.push_back(path);
        if (path == path.parent_path())
            break;
    }
    // Reversed, so that parents are made before their children. EEXIST is accepted because another
    // process may have created the folder since the walk.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST)
            throw fs::filesystem_error("Cannot create the recovery folder", *it,
                                       std::error_code(errno, std::generic_category()));
    // lstat does not follow links, so a link to a real folder fails the test below as well. This
    // check also covers an entry that mkdir found already in place.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        throw fs::filesystem_error("Cannot read the recovery folder", folder,
                                   std::error_code(errno, std::generic_category()));
    if (!S_ISDIR(info.st_mode))
        throw fs::filesystem_error("The recovery folder is not a folder", folder,
                                   std::make_error_code(std::errc::not_a_directory));
}

} // namespace

std::string DocumentRecoveryArchive::Metadata::encode() const
{
    QJsonObject object;
    object.insert("sessionID", QString::fromStdString(sessionID.string()));
    object.insert("name", QString::fromStdString(name));
    // The key is left out for a document without an original file, and decode reads a missing key
    // as exactly that.
    if (originalURL)
        object.insert("originalURL", QUrl::fromLocalFile(QString::fromStdString(originalURL->string())).toString());
    object.insert("updated", secondsSinceReference(updated));
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// Throws on the first value that does not fit, so a caller gets either a complete record or none.
// Keys it does not know are ignored.
DocumentRecoveryArchive::Metadata DocumentRecoveryArchive::Metadata::decode(std::string_view json)
{
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        unreadable("not a JSON object");
    const auto object = document.object();
    const auto id = object.value("sessionID");
    const auto name = object.value("name");
    const auto updated = object.value("updated");
    if (!id.isString() || !name.isString() || !updated.isDouble())
        unreadable("a required value is missing or of the wrong type");
    Metadata metadata;
    const auto parsed = Uuid::parse(id.toString().toStdString());
    if (!parsed)
        unreadable("the session id is not a UUID");
    metadata.sessionID = *parsed;
    metadata.name = name.toString().toStdString();
    const double seconds = updated.toDouble();
    if (!std::isfinite(seconds))
        unreadable("the date is not a number");
    metadata.updated = timeFromReference(seconds);
    const auto original = object.value("originalURL");
    if (!original.isUndefined() && !original.isNull()) {
        if (!original.isString())
            unreadable("the file location is not text");
        const QUrl url(original.toString(), QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty())
            unreadable("the file location is not a URL");
        // A local file URL is turned back into a plain path, undoing encode; a URL of another
        // scheme is kept as its text.
        metadata.originalURL = url.isLocalFile() ? url.toLocalFile().toStdString() : url.toString().toStdString();
    }
    return metadata;
}

std::string DocumentRecoveryArchive::fileName(const Uuid& sessionID)
{
    return sessionID.string() + "." + std::string(copyExtension);
}

void DocumentRecoveryArchive::write(const std::pair<QMDesignDocument, UndoStack>& document, const Metadata& metadata,
                                    const fs::path& folder)
{
    createFolder(folder);
    // A link under the copy's name is never written through: the copy takes its place.
    const fs::path file = folder / fileName(metadata.sessionID);
    std::error_code error;
    if (fs::symlink_status(file, error).type() == fs::file_type::symlink)
        fs::remove(file);
    // The caller's document is const and must not gain the record, so the entry goes into a copy.
    // An entry already under that name is replaced.
    QMDesignDocument copy = document.first;
    const std::string record = metadata.encode();
    copy.extraEntries[std::string(recordEntry)] = Bytes(record.begin(), record.end());
    // The history is fitted to the room the package leaves, so the copy always reads back.
    writeDocument(copy, document.second, file);
}

void DocumentRecoveryArchive::remove(const Uuid& sessionID, const fs::path& folder)
{
    const fs::path file = folder / fileName(sessionID);
    std::error_code error;
    // The status is that of the entry itself, so a link is removed and its target stays. A copy
    // that is already gone is no error, which lets remove be called twice.
    const auto status = fs::symlink_status(file, error);
    if (error || status.type() == fs::file_type::not_found)
        return;
    fs::remove(file); // throws when an existing entry cannot be removed
}

DocumentRecoveryArchive::Scan DocumentRecoveryArchive::scan(const fs::path& folder)
{
    Scan result;
    std::error_code error;
    const auto folderStatus = fs::symlink_status(folder, error);
    // No folder means that nothing was ever saved, so the result is empty and not an error.
    if (folderStatus.type() == fs::file_type::not_found)
        return result;
    if (folderStatus.type() == fs::file_type::symlink)
        throw fs::filesystem_error("The recovery folder is a symbolic link", folder,
                                   std::make_error_code(std::errc::too_many_symbolic_link_levels));
    std::vector<fs::directory_entry> entries;
    for (const auto& entry : fs::directory_iterator(folder)) // throws when it cannot be listed
        entries.push_back(entry);
    // Directory order is unspecified; sorting by name makes the order of failures repeatable, and
    // that of copies with equal times too.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.path().filename().string() < b.path().filename().string();
    });
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        const auto dot = name.rfind('.');
        if (dot == std::string::npos || name.substr(dot + 1) != copyExtension)
            continue;
        // Whatever goes wrong with one copy is caught here, and only its file name is kept. The
        // exception texts, such as "link" or "name", are not passed on.
        try {
            const auto status = entry.symlink_status();
            if (status.type() == fs::file_type::symlink)
                throw std::runtime_error("link");
            QMDesignDocument document = QMDesignDocument::read(entry.path());
            const auto record = document.extraEntries.find(std::string(recordEntry));
            if (record == document.extraEntries.end())
                throw std::runtime_error("no record");
            const std::string json(record->second.begin(), record->second.end());
            document.extraEntries.erase(record);
            Metadata metadata = Metadata::decode(json);
            // A copy renamed by hand or duplicated under another name is refused. Later calls to
            // write and remove derive the file name from the session id and would otherwise
            // address a different file.
            if (fileName(metadata.sessionID) != name)
                throw std::runtime_error("name");
            result.recovered.push_back({std::move(metadata), std::move(document)});
        } catch (const std::exception&) {
            result.failures.push_back(name);
        }
    }
    // The oldest copy comes first. The stable sort leaves copies with equal times in the name
    // order set above.
    std::stable_sort(result.recovered.begin(), result.recovered.end(),
                     [](const auto& a, const auto& b) { return a.metadata.updated < b.metadata.updated; });
    return result;
}

// Only lists names and deletes nothing. Unlike scan, it answers a linked folder with an empty list
// instead of throwing.
std::vector<std::string> DocumentRecoveryArchive::leftoverTemporaryFiles(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    if (fs::symlink_status(folder, error).type() != fs::file_type::directory)
        return names;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        constexpr std::string_view prefix = ".quillmarsh-";
        constexpr std::string_view suffix = ".tmp";
        // The name must be the 12-character prefix, a UUID's 36 characters and the 4-character
        // suffix, 52 in all. Checking the length first ensures that prefix and suffix cannot
        // overlap and that the middle part is exactly the id.
        if (name.size() != prefix.size() + 36 + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
            continue;
        if (!Uuid::parse(name.substr(prefix.size(), 36)))
            continue;
        std::error_code statusError;
        // Folders and links are passed over even when their names match, as is an entry whose
        // status cannot be read.
        if (entry.symlink_status(statusError).type() == fs::file_type::regular)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace qm
