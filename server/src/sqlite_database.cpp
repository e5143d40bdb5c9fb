// SQLite store: one file in WAL mode, so readers never wait for the writer. Write transactions
// start with BEGIN IMMEDIATE, taking the write lock up front, so two writers queue instead of
// deadlocking on a lock upgrade. Within one process writers queue in arrival order (WriterQueue),
// and each hands the lock straight to the next; SQLite's busy timeout, which polls with growing
// sleeps, is left for writers in other processes.
//
// Writes of many requests share one commit (GroupCommit below), and so one sync of the log.
//
// Durability: synchronous=FULL syncs the log at every commit, so an acknowledged write survives a
// power cut, not just a crash of the process. Request connections never fold the log back into the
// database themselves (that takes milliseconds while holding the write lock): their commits tell a
// checkpointer thread, on its own connection, once the log has grown past a threshold, and it
// checkpoints without blocking readers, holding this process's writers only for the last few pages.
//
// Reads: integer columns are turned into text here, never by SQLite (which would allocate). The
// file is read, not mapped: a disk error on a mapped page would kill the process with SIGBUS where
// a read returns an error the request can answer.

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "pooled_database.h"
#include "stores.h"

namespace server {

namespace {

constexpr int kBusyTimeoutMs = 5000;
// Pages in the log after which a commit asks for a checkpoint: 32 MiB. Each checkpoint ends with
// this process's writers waiting for two syncs (about a millisecond at one connection); with
// SQLite's own threshold of 1,000 pages a single connection's score writes, some eight pages each,
// met that wait once in 125 writes, here once in some 1,000.
constexpr int kCheckpointPages = 8192;
// The most of the database file a checkpoint writes back at once, so that a commit's sync of the
// log, which also flushes what the disk was handed before it, waits for one slice at most.
constexpr off_t kWriteBackSlice = 1 << 20;
// A checkpoint copies and syncs what commits added during its last round again, up to this many
// times, until that is no more than kFewPages; then it copies the rest while the writers wait. On a
// million players, where the pages a checkpoint writes lie scattered, the writers waited 9-13 ms
// for the 600-800 pages left after one catching-up round.
constexpr int kMostCatchUpRounds = 4;
constexpr int kFewPages = 64;
// A checkpoint runs at least this often while writes come in, so the log stays short when quiet.
constexpr auto kCheckpointInterval = std::chrono::seconds(1);

// SQLite counts every allocation of every connection under one process-wide mutex, kept only for
// sqlite3_memory_used() and the soft heap limit, neither of which the server uses; with many
// request threads that mutex is where they queue. It can only be switched off before SQLite is
// first used, hence at start-up.
[[maybe_unused]] const bool kAllocationCountsOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

// Wakes the checkpointer thread; shared by every connection of one store. A commit asks for a
// checkpoint each time the log has grown by another kCheckpointPages since the last ask, not at
// every commit past the threshold: until the next writer starts the log again it stays long, and
// asking again meanwhile kept the checkpointer syncing the files without pause, slowing every
// commit's own sync.
class CheckpointSignal {
public:
    /// Told the log's length after each commit.
    void logGrewTo(int pages) {
        {
            std::lock_guard lock(mutex_);
            if (pages < askedAt_) askedAt_ = 0;  // the log started again
            if (pages < askedAt_ + kCheckpointPages) return;
            askedAt_ = pages;
            due_ = true;
        }
        wake_.notify_one();
    }
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
    }
    /// Waits until a checkpoint is asked for or the interval passes; false when stopping.
    bool wait() {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, kCheckpointInterval, [this] { return due_ || stopping_; });
        due_ = false;
        return !stopping_;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    int askedAt_ = 0;
    bool due_ = false;
    bool stopping_ = false;
};

// The writers of one store in the order they came. A plain mutex lets a thread that has just
// unlocked take the lock again before the woken waiter runs, so under many writers one of them can
// wait for dozens of commits; here every writer waits for at most those that came before it.
class WriterQueue {
public:
    void lock() {
        std::unique_lock guard(mutex_);
        if (!held_) {
            held_ = true;
            return;
        }
        Waiter self;
        waiting_.push_back(&self);
        self.wake.wait(guard, [&self] { return self.turn; });
    }
    void unlock() {
        std::lock_guard guard(mutex_);
        if (waiting_.empty()) {
            held_ = false;
            return;
        }
        // The lock passes on without being released: nobody can slip in between.
        Waiter* next = waiting_.front();
        waiting_.pop_front();
        next->turn = true;
        next->wake.notify_one();
    }

private:
    struct Waiter {
        std::condition_variable wake;
        bool turn = false;
    };
    std::mutex mutex_;
    bool held_ = false;
    std::deque<Waiter*> waiting_;
};

int onCommit(void* signal, sqlite3*, const char*, int pages) {
    static_cast<CheckpointSignal*>(signal)->logGrewTo(pages);
    return SQLITE_OK;
}

bool isTransient(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || code == SQLITE_CONSTRAINT_UNIQUE ||
           code == SQLITE_CONSTRAINT_PRIMARYKEY;
}

class SqliteConnection final : public PooledConnection {
public:
    /// checkpoints is the checkpointer to tell of a long log; nullptr for the checkpointer's own
    /// connection. cacheKiB bounds the connection's page cache (0: SQLite's default of 2 MiB).
    SqliteConnection(const std::string& file, WriterQueue& writers, CheckpointSignal* checkpoints,
                     std::int64_t cacheKiB)
        : writers_(writers) {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        const int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
        if (rc != SQLITE_OK) {
            std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            db_ = nullptr;
            throw DatabaseError("sqlite: cannot open " + file + ": " + message, false);
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        // A file that is not a database opens fine and fails at its first statement; the destructor
        // does not run for a constructor that throws, so the handle is closed here.
        try {
            run("PRAGMA journal_mode=WAL");
            run("PRAGMA synchronous=FULL");
            run("PRAGMA foreign_keys=ON");
            if (cacheKiB > 0) run(("PRAGMA cache_size=-" + std::to_string(cacheKiB)).c_str());
            // Replaces SQLite's automatic checkpoint, which would run inside the committing request.
            if (checkpoints) sqlite3_wal_hook(db_, onCommit, checkpoints);
        } catch (...) {
            close();
            throw;
        }
    }

    ~SqliteConnection() override { close(); }

    std::vector<Row> query(std::string_view sql, std::initializer_list<Param> params) override {
        return execute(sql, params.begin(), params.end());
    }
    std::vector<Row> queryList(std::string_view sql, const std::vector<Param>& params) override {
        return execute(sql, params.data(), params.data() + params.size());
    }
    Dialect dialect() const override { return Dialect::Sqlite; }

    /// Copies what the log holds into the database, so that the log can start again from its
    /// beginning: a log that never starts again grows at every commit, and a sync that must also
    /// record a longer file takes several times as long. The log starts again only at the first
    /// write transaction begun after everything in it was copied and the database synced. So the
    /// bulk is copied and synced without the write lock (SQLite syncs the database only when no
    /// commit landed during the copy, hence the sync here), then what commits added meanwhile, for
    /// a few rounds, and only the last pages while this process's writers wait, so that the next of
    /// them begins after a complete copy. A store that no longer writes is left alone once its
    /// log has been copied whole: the interval's checkpoints then neither sync nor hold writers.
    void checkpoint() noexcept {
        int logged = checkpointRound();
        if (logged == 0 || logged == wholeLogCopied_) return;
        syncDatabaseFile();
        // What commits added while the last round was copied and synced, until that is little.
        for (int round = 0; round < kMostCatchUpRounds; ++round) {
            const int now = checkpointRound();
            syncDatabaseFile();
            if (now - logged <= kFewPages) break;
            logged = now;
        }
        writers_.lock();
        int copied = 0;
        const int last = checkpointRound(&copied);
        writers_.unlock();
        // A reader still on an older snapshot may have kept some of it back.
        wholeLogCopied_ = copied == last ? last : -1;
    }

    void begin(Access access) override {
        if (access == Access::Read || access == Access::Snapshot) {
            run("BEGIN");
            return;
        }
        writers_.lock();
        holding_ = true;
        try {
            run("BEGIN IMMEDIATE");
        } catch (...) {
            releaseWriters();
            throw;
        }
    }
    void commit() override {
        run("COMMIT");
        releaseWriters();
    }
    void rollback() noexcept override {
        if (inTransaction()) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        releaseWriters();
    }

    bool inTransaction() const noexcept { return sqlite3_get_autocommit(db_) == 0; }
    /// Marks where the writes of one request start within a shared transaction.
    void markRequest() { run("SAVEPOINT request"); }
    void keepRequest() { run("RELEASE request"); }
    /// Undoes the writes of the request since its mark (unless a failure already ended the whole
    /// transaction).
    void undoRequest() noexcept {
        if (!inTransaction()) return;
        sqlite3_exec(db_, "ROLLBACK TO request", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "RELEASE request", nullptr, nullptr, nullptr);
    }

private:
    void close() noexcept {
        if (ownFile_ >= 0) ::close(ownFile_);
        ownFile_ = -1;
        for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
        statements_.clear();
        sqlite3_close(db_);
        db_ = nullptr;
    }

    /// One checkpoint that waits for no lock; the pages the log held (and, when asked, how many of
    /// them are now in the database).
    int checkpointRound(int* copied = nullptr) noexcept {
        int logged = 0;
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, copied);
        return logged;
    }
    /// Makes the database file durable. Its dirty pages are first written back a slice at a time:
    /// every commit's sync of the log also flushes whatever else the disk was given, so a
    /// checkpoint's tens of megabytes handed over at once held up the commits that came during
    /// their sync, by several milliseconds each.
    void syncDatabaseFile() noexcept {
        writeBackInSlices();
        sqlite3_file* file = nullptr;
        if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file &&
            file->pMethods)
            file->pMethods->xSync(file, SQLITE_SYNC_NORMAL);
    }
    void writeBackInSlices() noexcept {
        if (ownFile_ < 0) {
            const char* name = sqlite3_db_filename(db_, "main");
            if (name == nullptr || *name == '\0') return;
            ownFile_ = ::open(name, O_RDONLY | O_CLOEXEC);
            if (ownFile_ < 0) return;
        }
        struct stat about {};
        if (::fstat(ownFile_, &about) != 0) return;
        constexpr unsigned kWaitAndWrite =
            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
        for (off_t at = 0; at < about.st_size; at += kWriteBackSlice)
            if (::sync_file_range(ownFile_, at, kWriteBackSlice, kWaitAndWrite) != 0) return;
    }
    void releaseWriters() noexcept {
        if (!holding_) return;
        holding_ = false;
        writers_.unlock();
    }

    void run(const char* sql) { execute(sql, static_cast<const Param*>(nullptr), nullptr); }

    [[noreturn]] void fail(int code) const {
        throw DatabaseError(std::string("sqlite: ") + sqlite3_errmsg(db_), isTransient(code));
    }

    sqlite3_stmt* prepare(std::string_view sql) {
        if (auto found = statements_.find(sql); found != statements_.end()) return found->second;
        std::string key(sql);
        sqlite3_stmt* statement = nullptr;
        const int rc = sqlite3_prepare_v3(db_, key.data(), static_cast<int>(key.size()),
                                          SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
        if (rc != SQLITE_OK) fail(rc);
        statements_.emplace(std::move(key), statement);
        return statement;
    }

    std::vector<Row> execute(std::string_view sql, const Param* first, const Param* last) {
        sqlite3_stmt* statement = prepare(sql);
        struct Reset {
            sqlite3_stmt* s;
            ~Reset() {
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
            }
        } reset{statement};
        int index = 1;
        for (const Param* p = first; p != last; ++p, ++index) {
            int rc = SQLITE_OK;
            if (const auto* number = std::get_if<std::int64_t>(p)) {
                rc = sqlite3_bind_int64(statement, index, *number);
            } else if (const auto* text = std::get_if<std::string>(p)) {
                rc = sqlite3_bind_text64(statement, index, text->data(), text->size(), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
            } else {
                rc = sqlite3_bind_null(statement, index);
            }
            if (rc != SQLITE_OK) fail(rc);
        }
        std::vector<Row> rows;
        const int columns = sqlite3_column_count(statement);
        for (;;) {
            const int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) fail(rc);
            std::vector<std::optional<std::string>> cells;
            cells.reserve(columns);
            for (int c = 0; c < columns; ++c) {
                const int type = sqlite3_column_type(statement, c);
                if (type == SQLITE_NULL) {
                    cells.emplace_back(std::nullopt);
                } else if (type == SQLITE_INTEGER) {
                    char digits[24];
                    const auto end =
                        std::to_chars(digits, digits + sizeof digits, sqlite3_column_int64(statement, c)).ptr;
                    cells.emplace_back(std::string(digits, end));
                } else {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                    cells.emplace_back(std::string(text, sqlite3_column_bytes(statement, c)));
                }
            }
            rows.emplace_back(std::move(cells));
        }
        return rows;
    }

    WriterQueue& writers_;
    bool holding_ = false;
    sqlite3* db_ = nullptr;
    // The checkpointer's own: the log's length when it was last copied whole, with no writer of this
    // process in between. Writes that follow change the length, or start the log again and bring it
    // back to the same length: the first round of the next checkpoint has copied those by the time
    // it compares, and what it leaves out then is only the syncing and the held round.
    int wholeLogCopied_ = -1;
    // The checkpointer's own descriptor of the database file, for writing its pages back in slices.
    int ownFile_ = -1;
    // Looked up by the text a query is given, without copying it into a key first.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, sqlite3_stmt*, TextHash, std::equal_to<>> statements_;
};

// Write transactions of many requests committed as one. A commit syncs the log, which costs far more
// than the writes of a request; writers that each commit on their own queue behind one another's
// syncs. Here the first writer to arrive while no group is being written leads the next group: it
// runs the work of every writer queued so far on one connection, in the order they came, each within
// a savepoint of its own (a work that fails is undone alone, as its own transaction would be),
// commits once, and hands each writer its outcome. Every writer still sees exactly the writes of
// those before it, and hears of success only once the commit holding its own writes is durable.
class GroupCommit {
public:
    using Work = std::function<void(Connection&)>;
    using Connect = std::function<std::unique_ptr<PooledConnection>()>;
    using Return = std::function<void(std::unique_ptr<PooledConnection>)>;

    GroupCommit(Connect acquire, Return release)
        : acquire_(std::move(acquire)), release_(std::move(release)) {}

    /// Runs work among the next group; throws what the work threw, or why its group failed.
    void write(const Work& work) {
        Queued mine;
        mine.work = &work;
        std::unique_lock lock(mutex_);
        queued_.push_back(&mine);
        // Each writer sleeps until its group is done or it is first in line with nobody leading, and
        // is woken alone: waking every waiter at the end of each group had dozens of threads fight
        // for this lock to find that one of them leads next.
        mine.wake.wait(lock, [&] { return mine.done || (!leading_ && queued_.front() == &mine); });
        if (!mine.done) lead(lock);
        if (mine.failure) std::rethrow_exception(mine.failure);
    }

private:
    // A bound on one transaction's length; the writers beyond it go in the next group.
    static constexpr std::size_t kMostPerGroup = 128;

    struct Queued {
        const Work* work = nullptr;
        std::exception_ptr failure;
        bool done = false;
        std::condition_variable wake;
    };

    /// Writes the group at the front of the line (the leader first), tells its writers, and wakes
    /// the next in line to lead. Writers are woken while the lock is held: one that finds itself
    /// done returns at once, taking its entry and the condition it waits on with it.
    void lead(std::unique_lock<std::mutex>& lock) {
        leading_ = true;
        const auto count = static_cast<std::ptrdiff_t>(std::min(queued_.size(), kMostPerGroup));
        std::vector<Queued*> group(queued_.begin(), queued_.begin() + count);
        queued_.erase(queued_.begin(), queued_.begin() + count);
        lock.unlock();
        writeGroup(group);
        lock.lock();
        leading_ = false;
        for (Queued* q : group) {
            q->done = true;
            q->wake.notify_one();
        }
        if (!queued_.empty()) queued_.front()->wake.notify_one();
    }

    static std::exception_ptr groupLost() {
        return std::make_exception_ptr(
            DatabaseError("sqlite: another write of the same commit failed and undid this one", true));
    }

    void writeGroup(const std::vector<Queued*>& group) noexcept {
        std::unique_ptr<PooledConnection> pooled;
        try {
            pooled = acquire_();
        } catch (...) {
            for (Queued* q : group) q->failure = std::current_exception();
            return;
        }
        auto& c = static_cast<SqliteConnection&>(*pooled);
        try {
            c.begin(Access::Write);
            for (Queued* q : group) runOne(c, *q, group);
            if (!c.inTransaction())
                throw DatabaseError("sqlite: the commit of a group of writes was undone", true);
            c.commit();
        } catch (...) {
            for (Queued* q : group)
                if (!q->failure) q->failure = std::current_exception();
            c.rollback();
        }
        release_(std::move(pooled));
    }

    // One writer's work within the group's transaction. A failure that ended the whole transaction
    // (SQLite does so after some I/O errors) took the writes before it too: those writers rerun.
    static void runOne(SqliteConnection& c, Queued& q, const std::vector<Queued*>& group) {
        if (!c.inTransaction()) {
            q.failure = groupLost();
            return;
        }
        try {
            c.markRequest();
            (*q.work)(c);
            c.keepRequest();
        } catch (...) {
            q.failure = std::current_exception();
            c.undoRequest();
            if (c.inTransaction()) return;
            for (Queued* earlier : group) {
                if (earlier == &q) break;
                if (!earlier->failure) earlier->failure = groupLost();
            }
        }
    }

    Connect acquire_;
    Return release_;
    std::mutex mutex_;
    std::deque<Queued*> queued_;
    bool leading_ = false;
};

// The page cache of each request connection, in KiB: an even part of the store's budget. A request
// looks up a few rows spread over the whole store (the player, the login token, the rank counts);
// each connection's cache keeps the pages every request passes through (the upper levels of the
// indexes and the boards' counts), and a page it does not hold is one system call away in the
// kernel's cache of the file, one copy for the whole process. With a fixed 32 MiB for each of them,
// 31 connections held 1.2 GB of much the same pages at a million players, for a file of 400 MB.
// The cache fills only as pages are read, so a connection left idle costs little.
std::int64_t connectionCacheKiB(std::int64_t cacheMiB, int poolSize) {
    return std::max<std::int64_t>(1, cacheMiB * 1024 / std::max(1, poolSize));
}

class SqliteDatabase final : public PooledDatabase {
public:
    SqliteDatabase(std::string file, int poolSize, std::int64_t cacheMiB)
        : PooledDatabase(poolSize),
          file_(std::move(file)),
          cacheKiB_(connectionCacheKiB(cacheMiB, poolSize)) {
        warmUp();
        // The checkpointer copies log frames into the file, which passes by the cache: SQLite's
        // default is plenty.
        auto own = std::make_unique<SqliteConnection>(file_, writers_, nullptr, 0);
        checkpointer_ = std::thread([this, connection = std::move(own)] {
            while (checkpoints_.wait()) connection->checkpoint();
            connection->checkpoint();
        });
    }
    ~SqliteDatabase() override {
        checkpoints_.stop();
        checkpointer_.join();
    }
    Dialect dialect() const override { return Dialect::Sqlite; }
    std::string description() const override { return "sqlite:" + file_; }

protected:
    std::unique_ptr<PooledConnection> connect() override {
        return std::make_unique<SqliteConnection>(file_, writers_, &checkpoints_, cacheKiB_);
    }
    void attempt(Access access, const std::function<void(Connection&)>& work) override {
        if (access == Access::Write) {
            commits_.write(work);
        } else {
            PooledDatabase::attempt(access, work);
        }
    }

private:
    std::string file_;
    const std::int64_t cacheKiB_;
    WriterQueue writers_;
    GroupCommit commits_{[this] { return acquire(); },
                         [this](std::unique_ptr<PooledConnection> c) { release(std::move(c)); }};
    CheckpointSignal checkpoints_;
    std::thread checkpointer_;
};

}  // namespace

std::unique_ptr<Database> openSqliteDatabase(const std::string& file, int poolSize, std::int64_t cacheMiB) {
    if (file.empty()) throw DatabaseError("sqlite: no file given", false);
    return std::make_unique<SqliteDatabase>(file, poolSize, cacheMiB);
}

}  // namespace server
