// PostgreSQL store through libpq. Writes and reads run SERIALIZABLE, so concurrent requests from
// several server processes behave as if one ran after the other; the few that collide fail with a
// serialization error and the pool reruns them. Snapshot reads see one committed state without the
// bookkeeping of serializability.

#include <libpq-fe.h>

#include <cstring>
#include <deque>
#include <optional>
#include <stdexcept>
#include <unordered_map>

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

struct ResultGuard {
    PGresult* result;
    ~ResultGuard() { PQclear(result); }
};

std::vector<Row> rowsOf(const PGresult* result) {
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

DatabaseError errorOf(const PGresult* result) {
    std::string message = PQresultErrorMessage(result);
    while (!message.empty() && message.back() == '\n') message.pop_back();
    if (PQresultStatus(result) == PGRES_PIPELINE_ABORTED) message = "statement skipped after a failure";
    return DatabaseError("postgresql: " + message,
                         isTransientState(PQresultErrorField(result, PG_DIAG_SQLSTATE)));
}

// Statements go out ahead of their replies (libpq's pipeline mode): a transaction's BEGIN, a new
// statement's preparation and its first run travel together with the statement that needs them,
// and cost no round trip of their own. Each batch ends in a sync, and the replies are read batch by
// batch, in the order sent.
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
            if (PQenterPipelineMode(conn_) != 1) fail();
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
    // The COMMIT goes out in the same batch; a commit refused (a serialization failure) fails the
    // statement, and the pool reruns the work.
    std::vector<Row> lastQueryList(std::string_view sql, const std::vector<Param>& params) override {
        return execute(sql, params.data(), params.data() + params.size(), true);
    }
    Dialect dialect() const override { return Dialect::Postgres; }
    std::int64_t counterShard() const override { return shard_; }

    // The BEGIN waits for the transaction's first statement and goes out with it.
    void begin(Access access) override {
        access_ = access;
        state_ = State::BeginPending;
        beginSql_ = access == Access::Read       ? "BEGIN ISOLATION LEVEL SERIALIZABLE READ ONLY"
                    : access == Access::Snapshot ? "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"
                    : access == Access::Write    ? "BEGIN ISOLATION LEVEL SERIALIZABLE"
                                                 : "BEGIN ISOLATION LEVEL READ COMMITTED";
    }
    // A snapshot's COMMIT cannot fail (it wrote nothing and is not serializable): its reply is read
    // when the connection is next used rather than waited for. Every other COMMIT is awaited, as a
    // write is not done before it is durable and a serializable read may still be refused at its
    // commit.
    void commit() override {
        const State was = state_;
        state_ = State::None;
        if (was != State::Open) return;
        queue("COMMIT", nullptr, nullptr);
        sync();
        if (access_ != Access::Snapshot) readReplies(nullptr);
    }
    void rollback() noexcept override {
        state_ = State::None;
        if (conn_ == nullptr || broken()) return;
        try {
            while (!sent_.empty()) readIgnoringFailure();
            if (PQtransactionStatus(conn_) == PQTRANS_IDLE) return;
            queue("ROLLBACK", nullptr, nullptr);
            sync();
            readReplies(nullptr);
        } catch (const DatabaseError&) {
            // Only a connection that broke meanwhile gets here; the pool drops it.
        }
    }
    bool broken() const override { return failed_ || PQstatus(conn_) != CONNECTION_OK; }

private:
    // Most of the service's statements are fixed texts; the few with a variable tail (the count
    // changes of a score write, lists of players) come in a bounded number of shapes. Past the limit
    // a new text runs unprepared.
    static constexpr std::size_t kPreparedLimit = 512;

    // One command sent and not yet answered: preparing holds the key of the statement it prepares,
    // when it is a preparation.
    struct Sent {
        std::string preparing;
    };

    // A failure of the connection itself or of libpq: the connection is not used again.
    [[noreturn]] void fail() {
        failed_ = true;
        std::string message = PQerrorMessage(conn_);
        while (!message.empty() && message.back() == '\n') message.pop_back();
        throw DatabaseError("postgresql: " + message, false);
    }

    std::int64_t claimCounterShard() {
        for (std::int64_t shard = 0; shard < kCounterShards; ++shard) {
            const Param key = kShardLocks + shard;
            if (execute("SELECT pg_try_advisory_lock(?)", &key, &key + 1).front().text(0) == "t")
                return shard;
        }
        return PQbackendPID(conn_) % kCounterShards;
    }

    std::vector<Row> execute(std::string_view sql, const Param* first, const Param* last,
                             bool committing = false) {
        if (state_ == State::Committed) throw std::logic_error("a statement after a transaction's last one");
        if (state_ == State::BeginPending) {
            queue(beginSql_, nullptr, nullptr);
            state_ = State::Open;
        }
        queue(numberPlaceholders(sql), first, last);
        if (committing && state_ == State::Open) {
            queue("COMMIT", nullptr, nullptr);
            state_ = State::Committed;
        }
        sync();
        std::vector<Row> rows;
        readReplies(&rows);
        return rows;
    }

    // Queues one statement, and its preparation before it when it is new to this connection.
    // Statements of schema changes run once and are not kept.
    void queue(const std::string& text, const Param* first, const Param* last) {
        const auto count = static_cast<std::size_t>(last - first);
        std::vector<Oid> types(count, 0);
        std::vector<std::string> storage(count);
        std::vector<const char*> values(count, nullptr);
        std::string key = text;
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
            key += '\0';
            key += std::to_string(types[i]);
        }
        std::string name;
        if (const auto found = prepared_.find(key); found != prepared_.end()) {
            name = found->second;
        } else if (access_ != Access::Schema && prepared_.size() < kPreparedLimit) {
            // Names are never reused: a statement whose preparation failed is prepared anew.
            name = std::to_string(nextName_++);
            if (PQsendPrepare(conn_, name.c_str(), text.c_str(), static_cast<int>(count), types.data()) != 1)
                fail();
            prepared_.emplace(key, name);
            batch_.push_back(Sent{key});
        }
        // Text parameters go with their lengths unset: libpq reads them up to the NUL, and the
        // service never passes text holding a NUL (the request reader refuses control characters).
        const int queued = name.empty() ? PQsendQueryParams(conn_, text.c_str(), static_cast<int>(count),
                                                            types.data(), values.data(), nullptr, nullptr, 0)
                                        : PQsendQueryPrepared(conn_, name.c_str(), static_cast<int>(count),
                                                              values.data(), nullptr, nullptr, 0);
        if (queued != 1) fail();
        batch_.push_back(Sent{});
    }

    // Ends the batch and sends it.
    void sync() {
        if (PQpipelineSync(conn_) != 1) fail();
        sent_.push_back(std::move(batch_));
        batch_.clear();
    }

    // Reads the replies of every batch sent: those of earlier snapshots' COMMITs first, which carry
    // nothing the caller needs, then the last, whose last rows go to rows and whose first failure
    // is thrown.
    void readReplies(std::vector<Row>* rows) {
        while (sent_.size() > 1) readIgnoringFailure();
        readBatch(rows);
    }

    void readIgnoringFailure() {
        try {
            readBatch(nullptr);
        } catch (const DatabaseError&) {
            if (broken()) throw;
        }
    }

    // Reads one batch's replies up to its sync. After a failure the server skips the rest of the
    // batch; a statement whose preparation failed or was skipped is forgotten.
    void readBatch(std::vector<Row>* rows) {
        const std::vector<Sent> batch = std::move(sent_.front());
        sent_.pop_front();
        std::optional<DatabaseError> failure;
        for (const Sent& command : batch) {
            while (PGresult* result = PQgetResult(conn_)) {
                const ResultGuard guard{result};
                const ExecStatusType status = PQresultStatus(result);
                if (status == PGRES_TUPLES_OK && rows != nullptr) *rows = rowsOf(result);
                if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) continue;
                if (!failure) failure = errorOf(result);
                if (!command.preparing.empty()) prepared_.erase(command.preparing);
            }
        }
        PGresult* result = PQgetResult(conn_);
        const ResultGuard guard{result};
        if (result == nullptr || PQresultStatus(result) != PGRES_PIPELINE_SYNC) {
            sent_.clear();
            if (!failure) fail();
            failed_ = true;
        }
        if (failure) throw *failure;
    }

    PGconn* conn_;
    bool failed_ = false;
    std::int64_t shard_ = 0;
    Access access_ = Access::Schema;
    // Where the transaction stands: its BEGIN waiting for its first statement, sent, or its COMMIT
    // sent with its last statement.
    enum class State { None, BeginPending, Open, Committed };
    State state_ = State::None;
    const char* beginSql_ = nullptr;
    std::unordered_map<std::string, std::string> prepared_;
    std::uint64_t nextName_ = 0;
    // Commands queued since the last sync, and batches sent whose replies are still to be read.
    std::vector<Sent> batch_;
    std::deque<std::vector<Sent>> sent_;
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
