#pragma once
// The storage interface of the game server: SQL with bound parameters over a pool of connections.
//
// Two implementations stand behind it: SQLite in one file (WAL mode), the embedded default, and
// PostgreSQL through libpq, for several stateless server processes sharing one database. The game
// logic above it is written once, in SQL both stores accept; placeholders are written as "?" and
// each store maps them to its own form. Every value reaches the store as a bound parameter, never as
// text spliced into a statement.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace server {

/// A bound statement parameter: SQL NULL, an integer or a text.
using Param = std::variant<std::monostate, std::int64_t, std::string>;

/// One result row; every cell arrives as text (or as SQL NULL).
class Row {
public:
    explicit Row(std::vector<std::optional<std::string>> cells) : cells_(std::move(cells)) {}
    std::size_t size() const { return cells_.size(); }
    bool isNull(std::size_t column) const;
    /// The cell as text; NULL reads as the empty string.
    const std::string& text(std::size_t column) const;
    /// The cell as an integer; NULL or a non-number reads as 0.
    std::int64_t integer(std::size_t column) const;

private:
    std::vector<std::optional<std::string>> cells_;
};

/// A failure reported by a store. Transient failures (a busy SQLite file, a PostgreSQL serialization
/// failure or deadlock, a uniqueness clash between concurrent writers) are retried by transaction().
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(const std::string& what, bool transient)
        : std::runtime_error(what), transient_(transient) {}
    bool transient() const { return transient_; }

private:
    bool transient_;
};

enum class Dialect { Sqlite, Postgres };

/// One open connection, lent to a transaction's work for its duration only.
class Connection {
public:
    virtual ~Connection() = default;
    /// Runs one statement with "?" placeholders bound in order; returns its rows (none for writes).
    virtual std::vector<Row> query(std::string_view sql, std::initializer_list<Param> params = {}) = 0;
    /// The same with the parameters in a vector, for statements built with a variable tail.
    virtual std::vector<Row> queryList(std::string_view sql, const std::vector<Param>& params) = 0;
    /// The same as the last statement of the transaction's work (none may follow it): a store may
    /// commit along with it, so that a transaction of one statement costs one round trip. A commit
    /// that fails fails the statement.
    virtual std::vector<Row> lastQueryList(std::string_view sql, const std::vector<Param>& params) {
        return queryList(sql, params);
    }
    /// The first column of the first row as an integer, or nullopt when there is no row.
    std::optional<std::int64_t> scalar(std::string_view sql, std::initializer_list<Param> params = {});
    virtual Dialect dialect() const = 0;
    /// The row this connection adds to in the counters every writer changes. On PostgreSQL each open
    /// connection owns a row of its own, so concurrent writers never update one counter row (which
    /// serializable transactions refuse and rerun); SQLite has one writer at a time and one row.
    virtual std::int64_t counterShard() const { return 0; }
};

/// Read and Write transactions are serializable (SQLite: one writer at a time). A Snapshot reads one
/// committed state of the store, as a Read does, without being ordered among the writers (PostgreSQL:
/// repeatable read): for reads of rows that each writer keeps consistent within its own transaction,
/// where both give the same answer. Schema transactions see what other transactions committed while
/// they waited for a lock (PostgreSQL: read committed).
enum class Access { Read, Snapshot, Write, Schema };

/// A pool of connections to one store.
class Database {
public:
    virtual ~Database() = default;
    virtual Dialect dialect() const = 0;
    /// A description safe to log (no password).
    virtual std::string description() const = 0;
    /// Runs work inside one transaction on a pooled connection: commits when work returns, rolls back
    /// when it throws. A transient failure reruns the whole work a few times, so work must not have
    /// effects outside the transaction (build answers from what it returns, after it returns).
    virtual void transaction(Access access, const std::function<void(Connection&)>& work) = 0;
};

/// The memory a SQLite store's page caches may hold together, in MiB, unless told otherwise.
inline constexpr std::int64_t kDefaultCacheMiB = 256;

/// Opens a store from a URL: "sqlite:FILE" or "postgresql://..." ("postgres://" too), with up to
/// poolSize connections. A SQLite store's connections share cacheMiB of page cache between them, an
/// even part each: the pages they read beyond it come from the kernel's cache of the file, which
/// the whole process shares, so the memory stays the same however many connections are open (PostgreSQL
/// keeps its caches in its own processes and ignores it). Throws DatabaseError when the URL is
/// unknown or the store cannot be reached.
std::unique_ptr<Database> openDatabase(const std::string& url, int poolSize,
                                       std::int64_t cacheMiB = kDefaultCacheMiB);

/// The URL with any password replaced by "***", for logs and error messages.
std::string redactDatabaseUrl(const std::string& url);

/// Creates the schema or brings it up to the current version; safe when several processes start at
/// once on the same store. Returns the version now in place.
int migrateSchema(Database& database);

/// Counts the players for the ranks again from the stored players, for a store whose players were
/// loaded in bulk rather than through the service (running servers read the boards' tops again).
void recountRanks(Database& database);

}  // namespace server
