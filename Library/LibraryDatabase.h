#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace qm {

// One argument of an SQL statement.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string, std::vector<std::uint8_t>>;

// Binds positional arguments 1...n.
void bindAll(SQLite::Statement& statement, const std::vector<SqlValue>& arguments);

// The database layer under the library store: one SQLite connection whose statements run one
// at a time (a serial queue), named migrations, and read and write accesses. A write is one
// transaction that commits when its body returns and rolls back when it throws. Errors are
// SQLite::Exception and reach the caller unchanged.
class LibraryDatabase {
public:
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

    // Applies, in order, each migration whose identifier is not recorded yet, each in its own
    // transaction with foreign-key enforcement off; violations it leaves fail it.
    void migrate(const std::vector<Migration>& migrations);
    // The identifiers of the migrations applied, in the order they were applied.
    std::vector<std::string> appliedMigrations();

    template <class Body>
    auto read(Body&& body)
    {
        std::lock_guard lock(mutex_);
        return body(*db_);
    }

    template <class Body>
    auto write(Body&& body)
    {
        std::lock_guard lock(mutex_);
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
    }

    // The name of the bookkeeping table of applied migrations.
    static constexpr const char* migrationTable = "qm_migrations";

private:
    void begin();
    void commit();
    void rollback() noexcept;

    std::unique_ptr<SQLite::Database> db_;
    Configuration configuration_;
    std::recursive_mutex mutex_;
};

} // namespace qm
