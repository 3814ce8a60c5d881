#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include "Engine/Foundation/Error.h"

namespace qm {

// One argument of an SQL statement.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string, std::vector<std::uint8_t>>;

// Binds positional arguments 1...n.
void bindAll(SQLite::Statement& statement, const std::vector<SqlValue>& arguments);

// The database layer under the library store: one SQLite connection whose statements run one
// at a time (a serial queue), named migrations, and read and write accesses. A write is one
// transaction that commits when its body returns and rolls back when it throws. Database
// failures are turned into LibraryDatabase::Error, whose sentences are fit for the user; errors
// thrown by a body of the caller's own pass unchanged.
class LibraryDatabase {
public:
    class Error : public qm::Error {
    public:
        enum class Case {
            cannotOpen,
            notADatabase,
            damaged,
            busy,
            readOnly,
            diskFull,
            ioFailure,
            constraint,
            newerVersion,
            failed
        };

        Error(Case errorCase, std::string detail, int sqliteCode = 0)
            : case_(errorCase), detail_(std::move(detail)), sqliteCode_(sqliteCode)
        {
        }
        // The case for an SQLite failure, keeping SQLite's own text as the detail.
        static Error fromSQLite(const SQLite::Exception& exception);
        static Error newerVersion() { return Error(Case::newerVersion, {}); }

        Case errorCase() const { return case_; }
        // SQLite's text, for logs; never shown as the message.
        const std::string& detail() const { return detail_; }
        // The primary SQLite result code, 0 when the failure did not come from SQLite.
        int sqliteCode() const { return sqliteCode_; }
        bool operator==(const Error& other) const { return case_ == other.case_ && detail_ == other.detail_; }
        std::optional<std::string> errorDescription() const override;
        std::string caseText() const override;

    private:
        Case case_;
        std::string detail_;
        int sqliteCode_;
    };

    struct Configuration {
        bool foreignKeys = true;
        int busyTimeoutMilliseconds = 0;
        bool immediateWriteTransactions = false;
    };

    struct Migration {
        std::string identifier;
        std::function<void(SQLite::Database&)> apply;
    };

    // Opens (creating) the file at `path`; ":memory:" opens a private in-memory database.
    LibraryDatabase(const std::string& path, const Configuration& configuration);

    // Applies, in order, each migration whose identifier is not recorded yet, with foreign-key
    // enforcement off; violations a migration leaves fail it. Creating the bookkeeping table,
    // reading what is applied and applying the rest form one exclusive transaction, so two
    // processes opening a new file never both create it; a failure keeps nothing of it.
    // A database on which a migration this program does not know has been applied was written
    // by a newer version: nothing is written to it and the connection is reopened read-only.
    void migrate(const std::vector<Migration>& migrations);
    // The identifiers of the migrations applied, in the order they were applied.
    std::vector<std::string> appliedMigrations();
    // True when migrate() met a newer version's database; every write then fails with
    // Error::Case::newerVersion.
    bool isReadOnly() const { return readOnly_; }

    template <class Body>
    auto read(Body&& body)
    {
        std::lock_guard lock(mutex_);
        return translated([&] { return body(*db_); });
    }

    template <class Body>
    auto write(Body&& body)
    {
        std::lock_guard lock(mutex_);
        if (readOnly_)
            throw Error::newerVersion();
        return translated([&] {
            begin();
            try {
                if constexpr (std::is_void_v<decltype(body(*db_))>) {
                    body(*db_);
                    commit();
                } else {
                    auto result = body(*db_);
                    commit();
                    return result;
                }
            } catch (...) {
                rollback();
                throw;
            }
        });
    }

    // The name of the bookkeeping table of applied migrations.
    static constexpr const char* migrationTable = "qm_migrations";

private:
    template <class Work>
    static auto translated(Work&& work)
    {
        try {
            return work();
        } catch (const SQLite::Exception& exception) {
            throw Error::fromSQLite(exception);
        }
    }

    void open(int flags);
    void begin();
    void commit();
    void rollback() noexcept;
    std::vector<std::string> readApplied();
    void reopenReadOnly();

    std::string path_;
    std::unique_ptr<SQLite::Database> db_;
    Configuration configuration_;
    bool readOnly_ = false;
    std::recursive_mutex mutex_;
};

} // namespace qm
