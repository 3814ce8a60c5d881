#include "Library/LibraryDatabase.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

namespace qm {

void bindAll(SQLite::Statement& statement, const std::vector<SqlValue>& arguments)
{
    int index = 1;
    for (const auto& argument : arguments) {
        std::visit(
            [&](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, std::nullptr_t>)
                    statement.bind(index);
                else if constexpr (std::is_same_v<T, std::int64_t>)
                    statement.bind(index, static_cast<int64_t>(value));
                else if constexpr (std::is_same_v<T, double>)
                    statement.bind(index, value);
                else if constexpr (std::is_same_v<T, std::string>)
                    statement.bind(index, value);
                else
                    statement.bind(index, value.data(), static_cast<int>(value.size()));
            },
            argument);
        ++index;
    }
}

LibraryDatabase::LibraryDatabase(const std::string& path, const Configuration& configuration)
    : configuration_(configuration)
{
    db_ = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
    if (configuration.busyTimeoutMilliseconds > 0)
        db_->setBusyTimeout(configuration.busyTimeoutMilliseconds);
    db_->exec(configuration.foreignKeys ? "PRAGMA foreign_keys = ON" : "PRAGMA foreign_keys = OFF");
}

void LibraryDatabase::begin()
{
    db_->exec(configuration_.immediateWriteTransactions ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

void LibraryDatabase::commit()
{
    db_->exec("COMMIT");
}

void LibraryDatabase::rollback() noexcept
{
    if (sqlite3_get_autocommit(db_->getHandle()) == 0)
        sqlite3_exec(db_->getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

std::vector<std::string> LibraryDatabase::appliedMigrations()
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> identifiers;
    if (!db_->tableExists(migrationTable))
        return identifiers;
    SQLite::Statement query(*db_, std::string("SELECT identifier FROM ") + migrationTable + " ORDER BY rowid");
    while (query.executeStep())
        identifiers.push_back(query.getColumn(0).getString());
    return identifiers;
}

void LibraryDatabase::migrate(const std::vector<Migration>& migrations)
{
    std::lock_guard lock(mutex_);
    db_->exec(std::string("CREATE TABLE IF NOT EXISTS ") + migrationTable + " (identifier TEXT NOT NULL PRIMARY KEY)");
    for (const auto& migration : migrations) {
        {
            SQLite::Statement applied(*db_, std::string("SELECT 1 FROM ") + migrationTable + " WHERE identifier = ?");
            applied.bind(1, migration.identifier);
            if (applied.executeStep())
                continue;
        }
        db_->exec("PRAGMA foreign_keys = OFF");
        try {
            begin();
            migration.apply(*db_);
            SQLite::Statement check(*db_, "PRAGMA foreign_key_check");
            if (check.executeStep())
                throw SQLite::Exception("migration " + migration.identifier + " left foreign-key violations",
                                        SQLITE_CONSTRAINT);
            check.reset();
            SQLite::Statement record(*db_, std::string("INSERT INTO ") + migrationTable + " (identifier) VALUES (?)");
            record.bind(1, migration.identifier);
            record.exec();
            commit();
        } catch (...) {
            rollback();
            if (configuration_.foreignKeys)
                db_->exec("PRAGMA foreign_keys = ON");
            throw;
        }
        if (configuration_.foreignKeys)
            db_->exec("PRAGMA foreign_keys = ON");
    }
}

} // namespace qm
