// PostgreSQL store through libpq. Transactions run SERIALIZABLE, so concurrent requests from several
// server processes behave as if one ran after the other; the few that collide fail with a
// serialization error and the pool reruns them.

#include <libpq-fe.h>

#include <cstring>

#include "pooled_database.h"
#include "stores.h"

namespace server {

namespace {

constexpr Oid kInt8Oid = 20;
constexpr Oid kTextOid = 25;

// Counter rows are claimed with session advisory locks keyed from kShardLocks up: a lock is held
// until its connection closes, whichever server process opened it. With more connections open than
// rows, the extra ones share rows and their rare collisions are rerun.
constexpr int kCounterShards = 64;
constexpr std::int64_t kShardLocks = 0x5456'0000;

bool isTransientState(const char* state) {
    if (state == nullptr) return false;
    // serialization failure, deadlock, unique violation between concurrent writers
    return std::strcmp(state, "40001") == 0 || std::strcmp(state, "40P01") == 0 ||
           std::strcmp(state, "23505") == 0;
}

void ignoreNotice(void*, const char*) {}

class PostgresConnection final : public PooledConnection {
public:
    PostgresConnection(const std::string& url, const std::string& safeName)
        : conn_(PQconnectdb(url.c_str())) {
        if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) {
            std::string message = conn_ ? PQerrorMessage(conn_) : "out of memory";
            PQfinish(conn_);
            conn_ = nullptr;
            while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
            throw DatabaseError("postgresql: cannot connect to " + safeName + ": " + message, false);
        }
        // "relation already exists, skipping" and the like are expected during migration.
        PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);
        try {
            shard_ = claimCounterShard();
        } catch (...) {
            PQfinish(conn_);
            throw;
        }
    }
    ~PostgresConnection() override { PQfinish(conn_); }

    std::vector<Row> query(std::string_view sql, std::initializer_list<Param> params) override {
        return execute(sql, params.begin(), params.end());
    }
    std::vector<Row> queryList(std::string_view sql, const std::vector<Param>& params) override {
        return execute(sql, params.data(), params.data() + params.size());
    }
    Dialect dialect() const override { return Dialect::Postgres; }
    std::int64_t counterShard() const override { return shard_; }

    void begin(Access access) override {
        const char* sql = access == Access::Read    ? "BEGIN ISOLATION LEVEL SERIALIZABLE READ ONLY"
                          : access == Access::Write ? "BEGIN ISOLATION LEVEL SERIALIZABLE"
                                                    : "BEGIN ISOLATION LEVEL READ COMMITTED";
        execute(sql, nullptr, nullptr);
    }
    void commit() override { execute("COMMIT", nullptr, nullptr); }
    void rollback() noexcept override {
        if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) return;
        if (PQtransactionStatus(conn_) == PQTRANS_IDLE) return;
        PQclear(PQexec(conn_, "ROLLBACK"));
    }
    bool broken() const override { return PQstatus(conn_) != CONNECTION_OK; }

private:
    std::int64_t claimCounterShard() {
        for (std::int64_t shard = 0; shard < kCounterShards; ++shard) {
            const Param key = kShardLocks + shard;
            if (execute("SELECT pg_try_advisory_lock(?)", &key, &key + 1).front().text(0) == "t")
                return shard;
        }
        return PQbackendPID(conn_) % kCounterShards;
    }

    std::vector<Row> execute(std::string_view sql, const Param* first, const Param* last) {
        const std::string text = numberPlaceholders(sql);
        const auto count = static_cast<std::size_t>(last - first);
        std::vector<Oid> types(count, 0);
        std::vector<std::string> storage(count);
        std::vector<const char*> values(count, nullptr);
        for (std::size_t i = 0; i < count; ++i) {
            const Param& p = first[i];
            if (const auto* number = std::get_if<std::int64_t>(&p)) {
                types[i] = kInt8Oid;
                storage[i] = std::to_string(*number);
                values[i] = storage[i].c_str();
            } else if (const auto* str = std::get_if<std::string>(&p)) {
                types[i] = kTextOid;
                values[i] = str->c_str();
            }
        }
        // Text parameters go with their lengths unset: libpq reads them up to the NUL, and the
        // service never passes text holding a NUL (the request reader refuses control characters).
        PGresult* result = PQexecParams(conn_, text.c_str(), static_cast<int>(count), types.data(),
                                        values.data(), nullptr, nullptr, 0);
        struct Clear {
            PGresult* r;
            ~Clear() { PQclear(r); }
        } clear{result};
        const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            std::string message = result ? PQresultErrorMessage(result) : PQerrorMessage(conn_);
            while (!message.empty() && message.back() == '\n') message.pop_back();
            const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
            throw DatabaseError("postgresql: " + message, isTransientState(state));
        }
        std::vector<Row> rows;
        const int rowCount = PQntuples(result);
        const int columns = PQnfields(result);
        rows.reserve(rowCount);
        for (int r = 0; r < rowCount; ++r) {
            std::vector<std::optional<std::string>> cells;
            cells.reserve(columns);
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(result, r, c)) {
                    cells.emplace_back(std::nullopt);
                } else {
                    cells.emplace_back(std::string(PQgetvalue(result, r, c), PQgetlength(result, r, c)));
                }
            }
            rows.emplace_back(std::move(cells));
        }
        return rows;
    }

    PGconn* conn_;
    std::int64_t shard_ = 0;
};

class PostgresDatabase final : public PooledDatabase {
public:
    PostgresDatabase(std::string url, int poolSize)
        : PooledDatabase(poolSize), url_(std::move(url)), safe_(redactDatabaseUrl(url_)) {
        warmUp();
    }
    Dialect dialect() const override { return Dialect::Postgres; }
    std::string description() const override { return safe_; }

protected:
    std::unique_ptr<PooledConnection> connect() override {
        return std::make_unique<PostgresConnection>(url_, safe_);
    }

private:
    std::string url_;
    std::string safe_;
};

}  // namespace

std::unique_ptr<Database> openPostgresDatabase(const std::string& url, int poolSize) {
    return std::make_unique<PostgresDatabase>(url, poolSize);
}

}  // namespace server
