#pragma once
// The preference store: a flat, typed key-value store that survives restarts.
//
// Design:
// - Backed by one SQLite database in WAL mode with synchronous=FULL. Every set or remove is its own
//   committed transaction before the call returns, so a crash, a SIGKILL or a power cut loses at
//   most the write under way and never leaves a half-written store.
// - Only a file that is not a readable database (SQLite says so, or its integrity check fails) is
//   moved aside (renamed to "<path>.corrupt", "<path>.corrupt.1", ...) and replaced by an empty
//   store. A file that cannot be used for any other reason (locked by another process, a full
//   disk, a read-only folder, a folder in its place, a layout version newer than this code's) is
//   left exactly as it is: the store then runs in memory for this run, starting with the file's
//   values when they can be read without changing it. When no file can be created at all the
//   store runs in memory too. Each case says in one log line what was done; it never ends the
//   program.
// - The layout version is kept in the database header (user_version) and written when a store is
//   created or brought up to date.
// - Values are typed (bool, int, float, string). A read converts between the three numeric kinds
//   (bool reads as 0/1, a number reads as bool when it is non-zero, float to int truncates toward
//   zero); reading a string key as a number, or a numeric key as a string, returns the default.
// - Keys marked secret (markSecret) are encrypted at rest with an XSalsa20-Poly1305 secret box; the
//   32-byte key lives outside the database, in a key file created with mode 0600 on first use. The
//   mark is stored in the database, so a reopened store still treats the key as secret. Secret
//   values never appear in log lines or in entries().
// - All members are thread-safe (one internal lock), though the game uses the store from the main
//   loop only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/value.hpp"

namespace engine {

/// The type a preference value was stored with.
enum class PrefType { boolean, integer, real, string };

/// One stored key, as listed by Preferences::entries().
struct PrefEntry {
    std::string key;
    PrefType type = PrefType::string;
    /// The typed value (bool, int, real or string); null for a secret key, whose value is never listed.
    Value value;
    bool secret = false;
};

class Preferences {
public:
    /// Opens (or creates) the store at `databasePath`, moving aside a file that is not a database.
    /// `keyFilePath` names the file holding the secret-box key; it is created (mode 0600) when a
    /// secret is first written or read. An empty key path keeps an ephemeral key in memory, so secret
    /// values are readable only during this run. ":memory:" as the database path gives a store that
    /// lives only as long as the object. Never throws; problems are logged.
    Preferences(std::string databasePath, std::string keyFilePath);
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    /// Convenience for Services::provide.
    static std::unique_ptr<Preferences> open(std::string databasePath, std::string keyFilePath);

    bool getBool(std::string_view key, bool fallback = false) const;
    int getInt(std::string_view key, int fallback = 0) const;
    float getFloat(std::string_view key, float fallback = 0.0f) const;
    std::string getString(std::string_view key, std::string fallback = {}) const;

    /// Each write is durable when it returns true; false means the write was lost (logged).
    bool setBool(std::string_view key, bool value);
    bool setInt(std::string_view key, int value);
    bool setFloat(std::string_view key, float value);
    bool setString(std::string_view key, std::string_view value);

    /// Marks a key secret from now on (remembered in the store). A value already stored under the key
    /// is encrypted in place. Marking an absent key is allowed and applies to later writes.
    bool markSecret(std::string_view key);
    bool isSecret(std::string_view key) const;

    bool has(std::string_view key) const;
    std::optional<PrefType> typeOf(std::string_view key) const;
    /// Removes the value (a secret mark stays). Returns false only when the removal failed.
    bool remove(std::string_view key);

    /// Every stored key in key order, with its type and value; secret values are left out.
    std::vector<PrefEntry> entries() const;

    /// Nothing to do: every write is already durable. Kept so callers can state intent.
    void flush() {}

    /// Where the store lives, or ":memory:" when it could not be kept on disk.
    const std::string& path() const;
    /// True when the values are kept in a file (false after a fall-back to memory).
    bool isPersistent() const;
    /// The path a corrupt file was moved to when this store was opened; empty when none was.
    const std::string& quarantinedPath() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
