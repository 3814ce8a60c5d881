/*
 * Wraps one SQLite connection for the library: opening, transactions, schema migrations and error
 * translation. The constructor opens the file for writing, creating it if needed, and migrate
 * brings its schema up to date or switches to read-only when the file holds migrations this
 * program does not know. The connection is opened without SQLite's own mutex, so migrate and
 * appliedMigrations hold mutex_ while they use it. SQLite errors are reduced to a small set of
 * cases, each with a sentence for the user.
 */
#include "Library/LibraryDatabase.h"

#include <set>

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

namespace qm {

// Binds the arguments by position. SQLite numbers parameters from 1, and one more argument than
// the statement has parameters makes the bind throw.
void bindAll(SQLite::Statement& statement, const std::vector<SqlValue>& arguments)
{
    int index = 1;
    for (const auto& argument : arguments) {
        std::visit(
            [&](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                // The type is picked at compile time for each alternative of the variant; the last
                // branch takes what is left, the blob.
                if constexpr (std::is_same_v<T, std::nullptr_t>)
                    statement.bind(index);
                else if constexpr (std::is_same_v<T, std::int64_t>)
                    statement.bind(index, static_cast<int64_t>(value));
                else if constexpr (std::is_same_v<T, double>)
                    statement.bind(index, value);
                else if constexpr (std::is_same_v<T, std::string>)
                    statement.bind(index, value);
                else {
                    // SQLite stores a blob given no bytes as NULL; an empty blob stays a blob.
                    static const std::uint8_t none = 0;
                    statement.bind(index, value.empty() ? &none : value.data(), static_cast<int>(value.size()));
                }
            },
            argument);
        ++index;
    }
}

LibraryDatabase::Error LibraryDatabase::Error::fromSQLite(const SQLite::Exception& exception)
{
    // The low byte is SQLite's primary code; extended codes add detail above it.
    // SQLITE_BUSY_SNAPSHOT, 517, becomes 517 & 255 = 5, which is SQLITE_BUSY. Without the mask,
    // extended codes would fall through to the general failure.
    const int code = exception.getErrorCode() & 0xff;
    Case errorCase = Case::failed;
    switch (code) {
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        errorCase = Case::cannotOpen;
        break;
    case SQLITE_NOTADB:
        errorCase = Case::notADatabase;
        break;
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
        errorCase = Case::damaged;
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        errorCase = Case::busy;
        break;
    case SQLITE_READONLY:
        errorCase = Case::readOnly;
        break;
    case SQLITE_FULL:
        errorCase = Case::diskFull;
        break;
    case SQLITE_IOERR:
        errorCase = Case::ioFailure;
        break;
    case SQLITE_CONSTRAINT:
        errorCase = Case::constraint;
        break;
    default:
        break;
    }
    // Keeps SQLite's own message as the detail beside the chosen case.
    return Error(errorCase, exception.what(), code);
}

std::optional<std::string> LibraryDatabase::Error::errorDescription() const
{
    switch (case_) {
    case Case::cannotOpen:
        return "The library database could not be opened. Check that its folder exists and can be written.";
    case Case::notADatabase:
        return "The library file holds something other than a library database. It may have been replaced.";
    case Case::damaged:
        return "The library database is damaged.";
    case Case::busy:
        return "The library database is in use by another program. Try again in a moment.";
    case Case::readOnly:
        return "The library database cannot be written. Check the permissions of the file and its folder.";
    case Case::diskFull:
        return "The disk that holds the library database is full.";
    case Case::ioFailure:
        return "The library database could not be read or written because of a disk error.";
    case Case::constraint:
        return "The library refused a change that would make its records inconsistent.";
    case Case::newerVersion:
        return "This library was written by a newer version of Quillmarsh. It is open read-only.";
    case Case::failed:
        // The general failure shares the closing sentence below the switch.
        break;
    }
    return "The library database reported an error.";
}

std::string LibraryDatabase::Error::caseText() const
{
    // Indexed by the numeric value of the case, so the names must follow the order of the Case
    // enumerators.
    static const char* const names[] = {"cannotOpen", "notADatabase", "damaged", "busy",         "readOnly",
                                        "diskFull",   "ioFailure",    "constraint", "newerVersion", "failed"};
    return caseWithPayload(names[static_cast<int>(case_)], detail_);
}

LibraryDatabase::LibraryDatabase(const std::string& path, const Configuration& configuration)
    : path_(path), configuration_(configuration)
{
    translated([&] { open(SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE); });
}

void LibraryDatabase::open(int flags)
{
    // Closes the old connection before opening the new one, so the two never hold the file at the
    // same time.
    db_.reset();
    db_ = std::make_unique<SQLite::Database>(path_, flags | SQLite::OPEN_NOMUTEX);
    if (configuration_.busyTimeoutMilliseconds > 0)
        db_->setBusyTimeout(configuration_.busyTimeoutMilliseconds);
    // Foreign-key enforcement and the busy timeout belong to the connection, not the file, so
    // every open sets them again.
    db_->exec(configuration_.foreignKeys ? "PRAGMA foreign_keys = ON" : "PRAGMA foreign_keys = OFF");
}

void LibraryDatabase::reopenReadOnly()
{
    readOnly_ = true;
    // An in-memory database lives only as long as its connection, and reopening would replace it
    // with an empty one. It keeps its connection and only gets the flag.
    if (path_ != ":memory:")
        open(SQLite::OPEN_READONLY);
}

void LibraryDatabase::begin()
{
    // IMMEDIATE takes the write lock at the start, so contention shows up here and not at the
    // first write in the middle of the transaction; DEFERRED waits until a statement needs a lock.
    db_->exec(configuration_.immediateWriteTransactions ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

void LibraryDatabase::commit()
{
    db_->exec("COMMIT");
}

void LibraryDatabase::rollback() noexcept
{
    // Autocommit is 0 only inside a transaction. SQLite ends some transactions itself, for example
    // after certain disk errors, and then there is nothing to roll back. The C call reports
    // failure by a return value, ignored here, so nothing is thrown from this noexcept method.
    if (sqlite3_get_autocommit(db_->getHandle()) == 0)
        sqlite3_exec(db_->getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

// Takes no lock itself; both callers already hold mutex_.
std::vector<std::string> LibraryDatabase::readApplied()
{
    std::vector<std::string> identifiers;
    // A new database has no such table yet, which reads as no migration applied.
    if (!db_->tableExists(migrationTable))
        return identifiers;
    SQLite::Statement query(*db_, std::string("SELECT identifier FROM ") + migrationTable + " ORDER BY rowid");
    while (query.executeStep())
        identifiers.push_back(query.getColumn(0).getString());
    return identifiers;
}

std::vector<std::string> LibraryDatabase::appliedMigrations()
{
    std::lock_guard lock(mutex_);
    return translated([&] { return readApplied(); });
}

// Applies the missing migrations in the order given, all in one exclusive transaction: if the
// third fails, the first two are undone as well. An identifier listed twice violates the table's
// primary key on its second insert and undoes the whole run.
void LibraryDatabase::migrate(const std::vector<Migration>& migrations)
{
    std::lock_guard lock(mutex_);
    translated([&] {
        std::set<std::string> known;
        for (const auto& migration : migrations)
            known.insert(migration.identifier);
        // Unknown identifiers mean a newer version; otherwise, the migrations still to apply.
        auto pending = [&](const std::vector<std::string>& applied) -> std::optional<std::vector<const Migration*>> {
            const std::set<std::string> done(applied.begin(), applied.end());
            // With a, b and c known, an applied list of a and b leaves c to do, while a and d
            // yields no value because d is unknown. No value and an empty list thus mean different
            // things: newer, and up to date.
            for (const auto& identifier : done)
                if (!known.contains(identifier))
                    return std::nullopt;
            std::vector<const Migration*> remaining;
            for (const auto& migration : migrations)
                if (!done.contains(migration.identifier))
                    remaining.push_back(&migration);
            return remaining;
        };

        // A look without a lock first: an up-to-date or newer database is never written.
        auto remaining = pending(readApplied());
        if (!remaining) {
            reopenReadOnly();
            return;
        }
        if (remaining->empty())
            return;

        // Enforcement is off while migrations run, so a table can be dropped and rebuilt without
        // its references being acted on; the check after each migration takes its place.
        db_->exec("PRAGMA foreign_keys = OFF"); // has no effect inside a transaction
        auto restoreForeignKeys = [&] {
            if (configuration_.foreignKeys)
                db_->exec("PRAGMA foreign_keys = ON");
        };
        bool newer = false;
        try {
            db_->exec("BEGIN EXCLUSIVE");
            db_->exec(std::string("CREATE TABLE IF NOT EXISTS ") + migrationTable +
                      " (identifier TEXT NOT NULL PRIMARY KEY)");
            // Another process may have migrated the file while this one waited for the lock.
            remaining = pending(readApplied());
            if (!remaining) {
                newer = true;
                // The transaction must end before the reopening further down, which also waits
                // until this block is left.
                rollback();
            } else {
                for (const Migration* migration : *remaining) {
                    migration->apply(*db_);
                    SQLite::Statement check(*db_, "PRAGMA foreign_key_check");
                    // One returned row is one violation. The check covers the whole database, so a
                    // violation older than this migration stops it too.
                    if (check.executeStep())
                        throw SQLite::Exception("migration " + migration->identifier + " left foreign-key violations",
                                                SQLITE_CONSTRAINT);
                    check.reset();
                    // Recorded in the same transaction as the change itself, so neither can be
                    // kept without the other.
                    SQLite::Statement record(*db_, std::string("INSERT INTO ") + migrationTable +
                                                       " (identifier) VALUES (?)");
                    record.bind(1, migration->identifier);
                    record.exec();
                }
                commit();
            }
        } catch (...) {
            rollback();
            restoreForeignKeys();
            throw;
        }
        restoreForeignKeys();
        if (newer)
            reopenReadOnly();
    });
}

} // namespace qm
