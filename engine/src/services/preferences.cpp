/*
 * Keeps typed key/value settings in an SQLite database and seals the values of chosen keys with a
 * libsodium secret box. Getters and setters take a mutex, move a Stored value through prepared
 * statements held in Impl, and convert it to or from the caller's type. Opening runs in the
 * constructor and falls back to an in-memory database when the file cannot be used. The sealing
 * key is loaded or created only when a value is first sealed or unsealed. The connection, its
 * statements, the set of secret keys and the sealing key are shared state that relies on that one
 * mutex.
 */
#include "engine/services/preferences.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <set>

#include "engine/core/log.hpp"
#include "engine/services/files.hpp"

// Layout of the database:
//   prefs(key, type, value, encrypted): one row per key. `type` is the PrefType code. A plain value is
//     stored natively (INTEGER for bool and int, REAL for float, TEXT for string); an encrypted one is
//     a BLOB: nonce, then the secret box of "<key>\0<value as text>". Binding the key name into the
//     sealed text stops a sealed value from being moved to another key unnoticed.
//   secret_keys(key): the keys whose values are sealed. Kept apart from prefs because a key can be
//     marked before it has a value.
// secure_delete is on and the WAL is truncated after a key is sealed in place, so a plain copy of the
// value does not linger in freed pages or old WAL frames.

namespace engine {
namespace {

constexpr const char* kTag = "prefs";
constexpr const char* kMemoryPath = ":memory:";
constexpr std::size_t kKeySize = crypto_secretbox_KEYBYTES;
// The layout version, kept in the database header (PRAGMA user_version). A store written by a
// newer game is left alone rather than read with the wrong layout or overwritten.
constexpr int kSchemaVersion = 1;
constexpr std::size_t kNonceSize = crypto_secretbox_NONCEBYTES;

// `value` is declared without a type, so SQLite applies no conversion and keeps the storage class
// that write() binds. IF NOT EXISTS lets openDatabase() run this on a store that already has the
// tables.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs("
    " key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value, encrypted INTEGER NOT NULL DEFAULT 0"
    ") WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS secret_keys(key TEXT PRIMARY KEY NOT NULL) WITHOUT ROWID;";

int typeCode(PrefType type) {
    return static_cast<int>(type);
}

// Guards the cast against codes found in the file that match no PrefType; `string` is taken as the
// highest code. Callers treat nullopt as an absent or skipped row.
std::optional<PrefType> typeFromCode(sqlite3_int64 code) {
    if (code < 0 || code > static_cast<int>(PrefType::string)) return std::nullopt;
    return static_cast<PrefType>(code);
}

/// A value as read from or written to the store.
struct Stored {
    PrefType type = PrefType::string;
    std::int64_t integer = 0;  // bool and int
    double real = 0.0;
    std::string text;

    // Text form that goes into the secret box; fromText() is its inverse. The type itself is not
    // part of the text, so it has to come from the row's `type` column when reading back.
    std::string asText() const {
        switch (type) {
            case PrefType::boolean:
            case PrefType::integer:
                return std::to_string(integer);
            case PrefType::real: {
                char buffer[40];
                // 17 significant digits are enough for a double to survive the trip through text
                // unchanged: 0.1 becomes "0.10000000000000001" and parses back to the same bits.
                std::snprintf(buffer, sizeof buffer, "%.17g", real);
                return buffer;
            }
            case PrefType::string:
                return text;
        }
        return text;
    }

    // Parses strictly, so unsealed text that does not fit the row's type gives nullopt rather than
    // a partial number. For an integer, "12" is accepted while "12x" and "" are refused.
    static std::optional<Stored> fromText(PrefType type, const std::string& text) {
        Stored s;
        s.type = type;
        // strtoll and strtod set errno on a range error but do not clear it on success, so an old
        // value would look like a failure here.
        errno = 0;
        char* end = nullptr;
        switch (type) {
            case PrefType::boolean:
            case PrefType::integer:
                s.integer = std::strtoll(text.c_str(), &end, 10);
                break;
            case PrefType::real:
                s.real = std::strtod(text.c_str(), &end);
                break;
            case PrefType::string:
                s.text = text;
                return s;
        }
        // Three separate failures: out of range, no digits consumed at all, and characters left
        // over after the number.
        if (errno != 0 || end == text.c_str() || *end != '\0') return std::nullopt;
        return s;
    }
};

// Owns one prepared statement and finalizes it on destruction. It is movable but not copyable,
// since two owners would finalize the same handle twice. An empty or failed one holds null, which
// sqlite3_finalize accepts, so test it with operator bool before use.
class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const char* sql) {
        // The persistent flag tells SQLite that the statement will be kept and reused for a long
        // time.
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) {
            log(LogLevel::error, kTag, "cannot prepare statement: %s", sqlite3_errmsg(db));
            stmt_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(Statement&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
    Statement& operator=(Statement&& other) noexcept {
        // Swapping hands the old statement to `other`, which finalizes it when it is destroyed.
        // Assigning a temporary Statement() therefore releases the current handle at the end of
        // that line, which closeDatabase() relies on.
        std::swap(stmt_, other.stmt_);
        return *this;
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }

    /// Resets and clears bindings so the statement can run again.
    sqlite3_stmt* fresh() const {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        return stmt_;
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

void bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    // The length is passed explicitly because a string_view need not end in a zero byte.
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's buffer may go away before
    // the statement is stepped.
    sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string columnText(sqlite3_stmt* stmt, int column) {
    // sqlite3_column_text must come before sqlite3_column_bytes: the first call may convert the
    // value to UTF-8, and the second then gives the size of that form. A NULL column becomes an
    // empty string.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return data != nullptr ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)))
                           : std::string();
}

bool execute(sqlite3* db, const char* sql, std::string* error = nullptr) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    // sqlite3_exec does not set a message for each failure, so the generic text of the result code
    // stands in. `error` is left untouched on success, which lets callers test it for emptiness
    // later.
    if (rc != SQLITE_OK && error != nullptr) *error = message != nullptr ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

/// The single text result of a pragma; nullopt when it failed.
std::optional<std::string> pragmaText(sqlite3* db, const char* sql, std::string* error) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        *error = sqlite3_errmsg(db);
        return std::nullopt;
    }
    std::optional<std::string> result;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        result = columnText(stmt, 0);
    } else if (rc != SQLITE_DONE) {
        *error = sqlite3_errmsg(db);
    } else {
        result = std::string();
    }
    sqlite3_finalize(stmt);
    return result;
}

bool pathExists(const std::string& path) {
    struct stat info {};
    // lstat does not follow links, so a dangling symlink still counts as an existing name and
    // quarantine() will pick another one.
    return ::lstat(path.c_str(), &info) == 0;
}

/// Moves a damaged store (and its WAL and shared-memory files) aside; returns the new name, or
/// nullopt (with the reason) when the file could not be moved: it is then left exactly as it was.
std::optional<std::string> quarantine(const std::string& path, std::string* why) {
    std::string target = path + ".corrupt";
    // Looks for an unused name, so that earlier quarantined stores are kept: for "prefs.db" it
    // tries "prefs.db.corrupt", then "prefs.db.corrupt.1", "prefs.db.corrupt.2" and so on.
    for (int n = 1; pathExists(target) && n < 1000; ++n) target = path + ".corrupt." + std::to_string(n);
    // The main file goes first. If this rename fails, the side files have not been touched and the
    // store is still complete under its old name.
    if (std::rename(path.c_str(), target.c_str()) != 0) {
        *why = std::strerror(errno);
        return std::nullopt;
    }
    // SQLite finds these files by appending the suffix to the database name. Moving them keeps
    // them paired with the damaged store and away from the new one created under the old name.
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::string side = path + suffix;
        if (pathExists(side)) std::rename(side.c_str(), (target + suffix).c_str());
    }
    return target;
}

/// A path as the file part of an SQLite URI ('%', '?' and '#' escaped).
std::string uriPath(const std::string& path) {
    std::string out;
    for (const char c : path) {
        // In a URI '?' starts the parameters, '#' starts the fragment and '%' starts an escape, so
        // a raw one would cut or change the path. For example "a?b" becomes "a%3Fb".
        if (c == '%' || c == '?' || c == '#') {
            // Room for '%', two hex digits and the terminating zero.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

void fsyncDirectoryOf(const std::string& path) {
    // Syncing a file does not by itself make its new directory entry durable; that takes an fsync
    // of the directory. A bare file name has no parent path, so the current directory is used.
    const std::string dir = std::filesystem::path(path).parent_path().string();
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

// Holds the state behind Preferences. Its helpers (read, write, decodeRow, seal, unseal) do not
// lock; the caller must already hold `mutex`, which is not recursive. get() and set() are the
// locking wrappers, so code that already has the lock must call read() and write() instead.
struct Preferences::Impl {
    std::string path;
    std::string keyFilePath;
    std::string quarantined;
    // True only when the database in use is the file the caller asked for; it stays false for an
    // in-memory store, including one requested as ":memory:".
    bool persistent = false;

    mutable std::mutex mutex;
    sqlite3* db = nullptr;
    Statement select, upsert, erase, markStmt;
    // In-memory mirror of the secret_keys table, consulted by write() to decide whether to seal.
    // The transparent comparator allows lookups by string_view without building a string.
    std::set<std::string, std::less<>> secretKeys;

    // `keyLoaded` means that loading was attempted, `keyUsable` that it succeeded. `key` may be
    // used for sealing only when both are true.
    bool keyLoaded = false;
    bool keyUsable = false;
    std::array<unsigned char, kKeySize> key{};

    ~Impl() {
        closeDatabase();
        sodium_memzero(key.data(), key.size());
    }

    void closeDatabase() {
        // The statements belong to the connection, so they are finalized before it is closed;
        // otherwise sqlite3_close_v2 would keep the connection alive until the last of them went
        // away. The method can be called again on a closed database.
        select = Statement();
        upsert = Statement();
        erase = Statement();
        markStmt = Statement();
        if (db != nullptr) sqlite3_close_v2(db);
        db = nullptr;
    }

    /// How opening a file went. Only `notADatabase` lets the file be moved aside: a lock, a full
    /// disk, a read-only folder or a newer layout say nothing against the data in it.
    enum class Opened { ok, notADatabase, newerSchema, unavailable };

    // Extended result codes carry the primary code in their low byte, so 267 (SQLITE_CORRUPT_VTAB)
    // masks to 11 (SQLITE_CORRUPT) and counts as damage.
    static bool isDamage(int code) {
        const int primary = code & 0xff;
        return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
    }

    /// Opens and checks one database file; on failure leaves `db` closed and fills `error`.
    Opened openDatabase(const std::string& file, std::string& error, int extraFlags = 0) {
        // NOMUTEX turns off SQLite's own locking of the connection, which makes Impl::mutex the
        // only thing that keeps two threads from using it at once.
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | extraFlags;
        if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            // SQLite normally returns a handle even when opening fails, and that handle carries
            // the message and still has to be closed. It is null only when there was no memory for
            // it.
            error = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
            closeDatabase();
            return Opened::unavailable;
        }
        sqlite3_extended_result_codes(db, 1);
        // Wait up to two seconds for another connection's lock before giving up; a lock that
        // outlasts this is reported as `unavailable`, not as damage.
        sqlite3_busy_timeout(db, 2000);
        const bool memory = file == kMemoryPath;
        // Closes the connection and passes the outcome through. In failed(byCode()) the argument
        // is evaluated first, so the error code is read while the connection is still open.
        auto failed = [&](Opened outcome) {
            closeDatabase();
            return outcome;
        };
        auto byCode = [&] {
            return isDamage(sqlite3_extended_errcode(db)) ? Opened::notADatabase : Opened::unavailable;
        };
        // The header first: reading it is what tells a database from anything else.
        const auto version = pragmaText(db, "PRAGMA user_version", &error);
        if (!version) return failed(byCode());
        // A newly created file reports version 0, which passes this check and is stamped further
        // down. With kSchemaVersion at 1, a file saying 2 is refused before anything is written to
        // it.
        if (std::atoi(version->c_str()) > kSchemaVersion) {
            error =
                "schema version " + *version + ", newer than this game's " + std::to_string(kSchemaVersion);
            return failed(Opened::newerSchema);
        }
        // A file can have a readable header and still be damaged further in. quick_check answers
        // with the single row "ok" for a sound file and with a description of the problem
        // otherwise.
        const auto check = pragmaText(db, "PRAGMA quick_check", &error);
        if (!check) return failed(byCode());
        if (*check != "ok") {
            error = "integrity check: " + *check;
            return failed(Opened::notADatabase);
        }
        const auto mode = pragmaText(db, "PRAGMA journal_mode=WAL", &error);
        if (!mode) return failed(byCode());
        if (!memory && *mode != "wal") {
            error = "cannot switch to WAL mode";
            return failed(Opened::unavailable);
        }
        if (!execute(db, "PRAGMA synchronous=FULL; PRAGMA secure_delete=ON", &error) ||
            !execute(db, kSchema, &error))
            return failed(byCode());
        // The stamp is written after the tables exist. If the process stops in between, the file
        // still says 0 and the next open goes through the same steps again.
        if (std::atoi(version->c_str()) < kSchemaVersion) {
            const std::string stamp = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
            if (!execute(db, stamp.c_str(), &error)) return failed(byCode());
        }
        // Prepared once per connection and reused through fresh(). They need the tables to exist,
        // so they come after the schema.
        select = Statement(db, "SELECT type, value, encrypted FROM prefs WHERE key = ?1");
        upsert =
            Statement(db, "INSERT OR REPLACE INTO prefs(key, type, value, encrypted) VALUES(?1, ?2, ?3, ?4)");
        erase = Statement(db, "DELETE FROM prefs WHERE key = ?1");
        markStmt = Statement(db, "INSERT OR IGNORE INTO secret_keys(key) VALUES(?1)");
        if (!(select && upsert && erase && markStmt && loadSecretKeys(error))) {
            if (error.empty()) error = sqlite3_errmsg(db);
            return failed(byCode());
        }
        return Opened::ok;
    }

    /// In memory for this run, starting with what the file at `path` holds when it can be read
    /// without changing it. Returns how many values were read.
    int openInMemoryWithCopyOf(const std::string& source) {
        std::string error;
        // The URI flag has to be given when this connection is opened, because it also decides
        // whether the "file:" name in the ATTACH below is read as a URI.
        openDatabase(kMemoryPath, error, SQLITE_OPEN_URI);
        if (db == nullptr) return 0;
        // A plain read-only open is tried first. `immutable=1` is the second attempt: SQLite then
        // takes no locks and assumes that the file does not change, so it can work where locking
        // or the shared-memory file is not possible.
        for (const char* mode : {"mode=ro", "immutable=1"}) {
            const std::string attach = "ATTACH DATABASE 'file:" + uriPath(source) + "?" + mode + "' AS disk";
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, attach.c_str(), -1, &stmt, nullptr) != SQLITE_OK) break;
            const int rc = sqlite3_step(stmt);
            sqlite3_finalize(stmt);
            if (rc != SQLITE_DONE) continue;
            // Sealed rows are copied as they are and stay readable with the same key. OR REPLACE
            // and OR IGNORE make it harmless to repeat the copy if the first mode got only part of
            // the way.
            const bool copied = execute(
                db,
                "INSERT OR REPLACE INTO main.prefs SELECT key, type, value, encrypted FROM disk.prefs;"
                "INSERT OR IGNORE INTO main.secret_keys SELECT key FROM disk.secret_keys");
            execute(db, "DETACH DATABASE disk");
            if (!copied) continue;
            // The set was filled from an empty table when the memory database was opened. It is
            // reloaded so that write() keeps sealing the keys marked in the copied store.
            loadSecretKeys(error);
            Statement count(db, "SELECT count(*) FROM prefs");
            return count && sqlite3_step(count.get()) == SQLITE_ROW ? sqlite3_column_int(count.get(), 0) : 0;
        }
        return 0;
    }

    bool loadSecretKeys(std::string& error) {
        // Cleared first, so that the set reflects only the database now open. On failure it may
        // hold a part of the keys; openDatabase() then closes the connection.
        secretKeys.clear();
        Statement all(db, "SELECT key FROM secret_keys");
        if (!all) return false;
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(all.get())) == SQLITE_ROW) secretKeys.insert(columnText(all.get(), 0));
        if (rc != SQLITE_DONE) error = sqlite3_errmsg(db);
        return rc == SQLITE_DONE;
    }

    // Chooses between the file, a new file after moving a damaged one aside, and memory. It sets
    // `path`, `persistent` and `quarantined`, and does not report failure to its caller: the
    // outcome is visible through those fields and the log.
    void open() {
        std::string error;
        if (path == kMemoryPath) {
            openDatabase(path, error);
            return;
        }
        const std::string parent = std::filesystem::path(path).parent_path().string();
        if (!parent.empty()) Files::createDirectories(parent);
        // Must be asked before opening, since opening with the CREATE flag may itself make the
        // file.
        const bool existed = pathExists(path);
        const Opened outcome = openDatabase(path, error);
        if (outcome == Opened::ok) {
            persistent = true;
            return;
        }
        const std::string file = path;
        // From here on memory is the default; `path` is set back to the file only if a new store
        // can be opened in its place.
        path = kMemoryPath;
        if (outcome == Opened::notADatabase) {
            std::string why;
            if (const auto target = quarantine(file, &why)) {
                quarantined = *target;
                std::string fresh;
                if (openDatabase(file, fresh) == Opened::ok) {
                    path = file;
                    persistent = true;
                    log(LogLevel::warning, kTag,
                        "store %s is not a readable database (%s); moved it to %s and started an empty store",
                        file.c_str(), error.c_str(), quarantined.c_str());
                    return;
                }
                log(LogLevel::error, kTag,
                    "store %s is not a readable database (%s); moved it to %s, but cannot create a new one "
                    "(%s); "
                    "preferences are kept in memory for this run",
                    file.c_str(), error.c_str(), quarantined.c_str(), fresh.c_str());
            } else {
                log(LogLevel::error, kTag,
                    "store %s is not a readable database (%s) and cannot be moved aside (%s); left it in "
                    "place, "
                    "preferences are kept in memory for this run",
                    file.c_str(), error.c_str(), why.c_str());
            }
            openDatabase(path, error);
            return;
        }
        if (!existed) {
            // There was no file before this call, so whatever is there now is the remains of the
            // failed attempt and holds no earlier data.
            std::remove(file.c_str());
            log(LogLevel::error, kTag,
                "cannot create store %s (%s); preferences are kept in memory for this run", file.c_str(),
                error.c_str());
            openDatabase(path, error);
            return;
        }
        // Locked, read-only, full, or written by a newer game: the file is left as it is. What it
        // holds is carried into memory when its layout is ours and it can be read unchanged.
        int values = 0;
        // The tables of a newer layout may not match the copy statements, so nothing is read from
        // such a store and the run starts empty, with a count of 0.
        if (outcome == Opened::newerSchema) {
            std::string ignored;
            openDatabase(path, ignored);
        } else {
            values = openInMemoryWithCopyOf(file);
        }
        log(LogLevel::warning, kTag,
            "store %s cannot be used (%s); left it untouched, preferences are kept in memory for this run "
            "(%d "
            "values read from it)",
            file.c_str(), error.c_str(), values);
    }

    // ---- secret-box key ----

    void ensureKey() {
        // Runs its body once per object. The flag is set before the attempt, so a failed load is
        // neither retried nor logged again for each secret value.
        if (keyLoaded) return;
        keyLoaded = true;
        if (keyFilePath.empty()) {
            // Without a key file the key exists only in this object, so values sealed with it
            // cannot be read by a later run.
            randombytes_buf(key.data(), key.size());
            keyUsable = true;
            return;
        }
        // Creation is tried only after reading fails, which covers both a missing file and a
        // damaged one that readKeyFile() has just moved out of the way.
        keyUsable = readKeyFile() || createKeyFile();
        if (!keyUsable)
            log(LogLevel::error, kTag, "no usable key file at %s; secret values cannot be kept",
                keyFilePath.c_str());
    }

    bool readKeyFile() {
        // O_NOFOLLOW makes the open fail when the last path component is a symbolic link. A
        // missing file is the normal first run and is not logged.
        const int fd = ::open(keyFilePath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT)
                log(LogLevel::error, kTag, "cannot open key file %s: %s", keyFilePath.c_str(),
                    std::strerror(errno));
            return false;
        }
        struct stat info {};
        // One byte longer than a key, so that a file that is too long is noticed too: with a
        // 32-byte key, a longer file reads as 33 bytes and fails the size check below.
        std::array<unsigned char, kKeySize + 1> buffer{};
        const bool statted = ::fstat(fd, &info) == 0;
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        // The mask picks the group and other permission bits: mode 0644 gives 044 and is tightened
        // to 0600, while 0600 gives 0 and is left alone.
        if (statted && (info.st_mode & 077) != 0) {
            log(LogLevel::warning, kTag, "key file %s was readable by others; restricting it to its owner",
                keyFilePath.c_str());
            ::fchmod(fd, S_IRUSR | S_IWUSR);
        }
        ::close(fd);
        if (got != static_cast<ssize_t>(kKeySize)) {
            // A damaged key cannot open anything sealed with the real one; start a new key.
            const std::string aside = keyFilePath + ".invalid";
            std::rename(keyFilePath.c_str(), aside.c_str());
            log(LogLevel::error, kTag, "key file %s is damaged; moved to %s and replaced",
                keyFilePath.c_str(), aside.c_str());
            sodium_memzero(buffer.data(), buffer.size());
            return false;
        }
        std::memcpy(key.data(), buffer.data(), kKeySize);
        sodium_memzero(buffer.data(), buffer.size());
        return true;
    }

    bool createKeyFile() {
        const std::string parent = std::filesystem::path(keyFilePath).parent_path().string();
        if (!parent.empty()) Files::createDirectories(parent);
        // O_EXCL guarantees that an existing key is not overwritten, which would make the values
        // sealed with it unreadable. The owner-only mode applies from the moment the file is
        // created.
        const int fd = ::open(keyFilePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              S_IRUSR | S_IWUSR);
        if (fd < 0) {
            // Another process may have created it first: use theirs.
            if (errno == EEXIST) return readKeyFile();
            log(LogLevel::error, kTag, "cannot create key file %s: %s", keyFilePath.c_str(),
                std::strerror(errno));
            return false;
        }
        randombytes_buf(key.data(), key.size());
        const bool written =
            ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
        ::close(fd);
        if (!written) {
            // A partly written key must not stay behind, or the next run would find a file of the
            // wrong size and treat it as damaged.
            std::remove(keyFilePath.c_str());
            log(LogLevel::error, kTag, "cannot write key file %s", keyFilePath.c_str());
            return false;
        }
        fsyncDirectoryOf(keyFilePath);
        return true;
    }

    // Builds nonce, authentication tag and ciphertext in one buffer. With name "token" and value
    // "abc" the message is 5 + 1 + 3 = 9 bytes, and the box is 24 + 16 + 9 = 49 bytes. Returns
    // nullopt when there is no usable key.
    std::optional<std::vector<unsigned char>> seal(std::string_view name, const std::string& plain) {
        ensureKey();
        if (!keyUsable) return std::nullopt;
        std::string message(name);
        message.push_back('\0');
        message += plain;
        std::vector<unsigned char> box(kNonceSize + crypto_secretbox_MACBYTES + message.size());
        // A nonce must not repeat under the same key, so each call draws a new random one. It is
        // not secret and is stored in front of the box for unseal().
        randombytes_buf(box.data(), kNonceSize);
        crypto_secretbox_easy(box.data() + kNonceSize, reinterpret_cast<const unsigned char*>(message.data()),
                              message.size(), box.data(), key.data());
        sodium_memzero(message.data(), message.size());
        return box;
    }

    // Reverses seal(). Gives nullopt for a missing key, a box too short to hold nonce and tag, a
    // failed authentication, or a name that differs from the one sealed in. The returned text is
    // plain, and the caller wipes it.
    std::optional<std::string> unseal(std::string_view name, const unsigned char* box, std::size_t size) {
        ensureKey();
        if (!keyUsable || size < kNonceSize + crypto_secretbox_MACBYTES) return std::nullopt;
        std::string message(size - kNonceSize - crypto_secretbox_MACBYTES, '\0');
        if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(message.data()), box + kNonceSize,
                                       size - kNonceSize, box, key.data()) != 0) {
            return std::nullopt;
        }
        // Splits at the first zero byte, so a value may itself contain zero bytes. A box sealed
        // for "a" but found in the row of "b" decrypts, yet fails the name comparison.
        const std::size_t split = message.find('\0');
        std::optional<std::string> plain;
        if (split != std::string::npos && std::string_view(message).substr(0, split) == name) {
            plain = message.substr(split + 1);
        }
        sodium_memzero(message.data(), message.size());
        return plain;
    }

    // ---- rows ----

    std::optional<Stored> read(std::string_view name) {
        // Returns nullopt both for an absent key and for a failure, so the getters fall back to
        // the caller's default either way; only the failure is logged.
        if (db == nullptr) return std::nullopt;
        sqlite3_stmt* stmt = select.fresh();
        bindText(stmt, 1, name);
        const int rc = sqlite3_step(stmt);
        std::optional<Stored> result;
        if (rc == SQLITE_ROW)
            result = decodeRow(name, stmt, 0);
        else if (rc != SQLITE_DONE)
            log(LogLevel::error, kTag, "cannot read key %.*s: %s", static_cast<int>(name.size()), name.data(),
                sqlite3_errmsg(db));
        // Resetting comes after decoding, because the column pointers used by decodeRow() belong
        // to the current row. It also ends the read, which would otherwise stay open on the
        // connection.
        sqlite3_reset(stmt);
        return result;
    }

    /// Decodes (type, value, encrypted) starting at `column`.
    std::optional<Stored> decodeRow(std::string_view name, sqlite3_stmt* stmt, int column) {
        // read() passes column 0, because its query begins with the type; entries() passes 1,
        // because its rows begin with the key.
        const auto type = typeFromCode(sqlite3_column_int64(stmt, column));
        if (!type) return std::nullopt;
        // The row's own flag decides how the value is decoded, not the set of secret keys.
        // markSecret() depends on this to read a value that is still plain.
        if (sqlite3_column_int(stmt, column + 2) != 0) {
            const auto* box = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, column + 1));
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt, column + 1));
            auto plain = unseal(name, box, size);
            std::optional<Stored> value = plain ? Stored::fromText(*type, *plain) : std::nullopt;
            if (plain) sodium_memzero(plain->data(), plain->size());
            if (!value) {
                logFault(kTag, "secret value of key " + std::string(name) +
                                   " cannot be decrypted; reading the default");
            }
            return value;
        }
        Stored s;
        s.type = *type;
        switch (*type) {
            case PrefType::boolean:
            case PrefType::integer:
                s.integer = sqlite3_column_int64(stmt, column + 1);
                break;
            case PrefType::real:
                s.real = sqlite3_column_double(stmt, column + 1);
                break;
            case PrefType::string:
                s.text = columnText(stmt, column + 1);
                break;
        }
        return s;
    }

    // Inserts or replaces one row. Whether the value is sealed depends only on `secretKeys`, so a
    // key has to be in that set before the call for its value to be sealed.
    bool write(std::string_view name, const Stored& value) {
        if (db == nullptr) return false;
        const bool secret = secretKeys.find(name) != secretKeys.end();
        std::optional<std::vector<unsigned char>> box;
        if (secret) {
            std::string plain = value.asText();
            box = seal(name, plain);
            sodium_memzero(plain.data(), plain.size());
            // Without a key the write is refused and the row stays as it was; storing the value in
            // plain form would break the promise made by marking the key.
            if (!box) {
                log(LogLevel::error, kTag, "secret key %.*s not written: no usable key",
                    static_cast<int>(name.size()), name.data());
                return false;
            }
        }
        sqlite3_stmt* stmt = upsert.fresh();
        bindText(stmt, 1, name);
        // The type is stored in the clear even for a sealed value. decodeRow() needs it to parse
        // the text, and typeOf() can answer without decrypting.
        sqlite3_bind_int(stmt, 2, typeCode(value.type));
        if (box) {
            sqlite3_bind_blob(stmt, 3, box->data(), static_cast<int>(box->size()), SQLITE_TRANSIENT);
        } else {
            switch (value.type) {
                case PrefType::boolean:
                case PrefType::integer:
                    sqlite3_bind_int64(stmt, 3, value.integer);
                    break;
                case PrefType::real:
                    sqlite3_bind_double(stmt, 3, value.real);
                    break;
                case PrefType::string:
                    bindText(stmt, 3, value.text);
                    break;
            }
        }
        sqlite3_bind_int(stmt, 4, box ? 1 : 0);
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        // The bindings hold SQLite's own copies of the key and value; clearing them lets go of
        // those copies now and not at the next write.
        sqlite3_clear_bindings(stmt);
        if (rc != SQLITE_DONE) {
            log(LogLevel::error, kTag, "cannot write key %.*s: %s", static_cast<int>(name.size()),
                name.data(), sqlite3_errmsg(db));
            return false;
        }
        return true;
    }

    bool set(std::string_view name, Stored value) {
        std::lock_guard lock(mutex);
        return write(name, value);
    }

    std::optional<Stored> get(std::string_view name) {
        std::lock_guard lock(mutex);
        return read(name);
    }
};

Preferences::Preferences(std::string databasePath, std::string keyFilePath)
    : impl_(std::make_unique<Impl>()) {
    // sodium_init returns 0 the first time and 1 when the library is already initialised, so only
    // a negative result is a failure. It runs before open(), and thus before a key or nonce can be
    // drawn.
    if (sodium_init() < 0) log(LogLevel::error, kTag, "libsodium failed to initialise");
    impl_->path = std::move(databasePath);
    impl_->keyFilePath = std::move(keyFilePath);
    impl_->open();
}

// Defined here, where Impl is a complete type, because unique_ptr needs that to delete it.
Preferences::~Preferences() = default;

// An unusable file does not give a null pointer; the caller learns of the in-memory fallback
// through isPersistent().
std::unique_ptr<Preferences> Preferences::open(std::string databasePath, std::string keyFilePath) {
    return std::make_unique<Preferences>(std::move(databasePath), std::move(keyFilePath));
}

// Numbers convert by comparison with zero, so a stored 2 or 0.5 reads as true. A string is not
// parsed and gives the fallback, even if it says "true".
bool Preferences::getBool(std::string_view key, bool fallback) const {
    const auto v = impl_->get(key);
    if (!v) return fallback;
    switch (v->type) {
        case PrefType::boolean:
        case PrefType::integer:
            return v->integer != 0;
        case PrefType::real:
            return v->real != 0.0;
        case PrefType::string:
            return fallback;
    }
    return fallback;
}

int Preferences::getInt(std::string_view key, int fallback) const {
    const auto v = impl_->get(key);
    if (!v) return fallback;
    constexpr auto lo = std::numeric_limits<int>::min();
    constexpr auto hi = std::numeric_limits<int>::max();
    switch (v->type) {
        case PrefType::boolean:
        case PrefType::integer:
            // The column holds 64 bits, so a larger number is clamped and not wrapped: 3000000000
            // reads as 2147483647.
            return static_cast<int>(std::clamp<std::int64_t>(v->integer, lo, hi));
        case PrefType::real:
            // NaN has no integer value and would pass through std::clamp unchanged, which makes
            // the cast below undefined.
            if (std::isnan(v->real)) return fallback;
            // Fractions are cut towards zero, so 2.9 gives 2 and -2.9 gives -2. Clamping happens
            // while the value is still a double, because casting one outside the range of int is
            // undefined.
            return static_cast<int>(
                std::clamp(std::trunc(v->real), static_cast<double>(lo), static_cast<double>(hi)));
        case PrefType::string:
            return fallback;
    }
    return fallback;
}

float Preferences::getFloat(std::string_view key, float fallback) const {
    const auto v = impl_->get(key);
    if (!v) return fallback;
    switch (v->type) {
        case PrefType::boolean:
        case PrefType::integer:
            return static_cast<float>(v->integer);
        case PrefType::real:
            return static_cast<float>(v->real);
        case PrefType::string:
            return fallback;
    }
    return fallback;
}

std::string Preferences::getString(std::string_view key, std::string fallback) const {
    auto v = impl_->get(key);
    // Numbers are not turned into text: a key that holds another type gives the fallback.
    if (!v || v->type != PrefType::string) return fallback;
    return std::move(v->text);
}

bool Preferences::setBool(std::string_view key, bool value) {
    Stored s;
    s.type = PrefType::boolean;
    s.integer = value ? 1 : 0;
    return impl_->set(key, std::move(s));
}

bool Preferences::setInt(std::string_view key, int value) {
    Stored s;
    s.type = PrefType::integer;
    s.integer = value;
    return impl_->set(key, std::move(s));
}

bool Preferences::setFloat(std::string_view key, float value) {
    Stored s;
    s.type = PrefType::real;
    // Widening a float to double is exact, so getFloat() gets the same value back from the REAL
    // column.
    s.real = value;
    return impl_->set(key, std::move(s));
}

bool Preferences::setString(std::string_view key, std::string_view value) {
    Stored s;
    s.type = PrefType::string;
    s.text = std::string(value);
    const bool ok = impl_->set(key, s);
    sodium_memzero(s.text.data(), s.text.size());
    return ok;
}

// Marks a key and, if it already has a value, seals that value in the same transaction, so the
// mark and the sealed row are committed together or not at all. Marking a key twice succeeds
// without touching the database.
bool Preferences::markSecret(std::string_view key) {
    std::lock_guard lock(impl_->mutex);
    Impl& m = *impl_;
    if (m.secretKeys.find(key) != m.secretKeys.end()) return true;
    if (m.db == nullptr) return false;
    // IMMEDIATE takes the write lock at the start, so no other connection can change the value
    // between the read and the sealed write below.
    if (!execute(m.db, "BEGIN IMMEDIATE")) return false;
    sqlite3_stmt* stmt = m.markStmt.fresh();
    bindText(stmt, 1, key);
    bool ok = sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_reset(stmt);
    const auto existing = ok ? m.read(key) : std::nullopt;
    // Order matters: write() looks in this set to decide on sealing, so the key has to be added
    // first. Otherwise the value would be stored in plain form again. The failure path below takes
    // it out.
    m.secretKeys.emplace(key);
    if (ok && existing) ok = m.write(key, *existing);  // re-stored sealed
    if (ok && execute(m.db, "COMMIT")) {
        // Push the sealed page into the main file and drop the WAL frames that held the plain value.
        if (existing) sqlite3_wal_checkpoint_v2(m.db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        return true;
    }
    execute(m.db, "ROLLBACK");
    // Brings the set back in line with the table after the rollback. Erasing by iterator avoids
    // building a std::string from the view.
    m.secretKeys.erase(m.secretKeys.find(key));
    log(LogLevel::error, kTag, "cannot mark key %.*s secret: %s", static_cast<int>(key.size()), key.data(),
        sqlite3_errmsg(m.db));
    return false;
}

// Reports the mark alone; the key may have no value yet.
bool Preferences::isSecret(std::string_view key) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->secretKeys.find(key) != impl_->secretKeys.end();
}

bool Preferences::has(std::string_view key) const {
    // A sealed value that cannot be decrypted still counts as present, although the getters return
    // their fallback for it, because typeOf() reads only the type column.
    return typeOf(key).has_value();
}

std::optional<PrefType> Preferences::typeOf(std::string_view key) const {
    std::lock_guard lock(impl_->mutex);
    if (impl_->db == nullptr) return std::nullopt;
    sqlite3_stmt* stmt = impl_->select.fresh();
    bindText(stmt, 1, key);
    std::optional<PrefType> type;
    if (sqlite3_step(stmt) == SQLITE_ROW) type = typeFromCode(sqlite3_column_int64(stmt, 0));
    sqlite3_reset(stmt);
    return type;
}

// Deleting a key that has no row also succeeds and returns true. The mark in secret_keys stays, so
// a value set later under the same key is sealed again.
bool Preferences::remove(std::string_view key) {
    std::lock_guard lock(impl_->mutex);
    if (impl_->db == nullptr) return false;
    sqlite3_stmt* stmt = impl_->erase.fresh();
    bindText(stmt, 1, key);
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) {
        log(LogLevel::error, kTag, "cannot remove key %.*s: %s", static_cast<int>(key.size()), key.data(),
            sqlite3_errmsg(impl_->db));
    }
    return rc == SQLITE_DONE;
}

// Lists the rows in key order under one lock. An empty list can also mean that there is no
// database or that the query could not be prepared.
std::vector<PrefEntry> Preferences::entries() const {
    std::lock_guard lock(impl_->mutex);
    std::vector<PrefEntry> result;
    if (impl_->db == nullptr) return result;
    Statement all(impl_->db, "SELECT key, type, value, encrypted FROM prefs ORDER BY key");
    if (!all) return result;
    while (sqlite3_step(all.get()) == SQLITE_ROW) {
        PrefEntry entry;
        entry.key = columnText(all.get(), 0);
        const auto type = typeFromCode(sqlite3_column_int64(all.get(), 1));
        // A row whose type code is unknown is left out, which matches typeOf() treating it as
        // absent.
        if (!type) continue;
        entry.type = *type;
        // Either sign is enough: the row is sealed, or its key is marked. Secret entries are
        // listed with key and type, but their value is left as constructed and is not decrypted.
        entry.secret = sqlite3_column_int(all.get(), 3) != 0 ||
                       impl_->secretKeys.find(entry.key) != impl_->secretKeys.end();
        if (!entry.secret) {
            const auto v = impl_->decodeRow(entry.key, all.get(), 1);
            if (v) {
                switch (v->type) {
                    case PrefType::boolean:
                        entry.value = Value(v->integer != 0);
                        break;
                    case PrefType::integer:
                        entry.value = Value(static_cast<long long>(v->integer));
                        break;
                    case PrefType::real:
                        entry.value = Value(v->real);
                        break;
                    case PrefType::string:
                        entry.value = Value(v->text);
                        break;
                }
            }
        }
        result.push_back(std::move(entry));
    }
    return result;
}

const std::string& Preferences::path() const {
    // Read without the mutex, as are the two getters below: these fields are written only by the
    // constructor and the open() it calls, and stay fixed afterwards.
    return impl_->path;
}
bool Preferences::isPersistent() const {
    return impl_->persistent;
}
const std::string& Preferences::quarantinedPath() const {
    return impl_->quarantined;
}

}  // namespace engine
