/*
 * Tests a preference store kept in an SQLite file with a key file beside it, mostly by writing
 * through one instance, destroying it and opening another on the same paths. Raw file bytes are
 * searched to see what reaches the disk, since reads through the store would hide it. A damaged
 * store must be moved aside and replaced, while one that merely cannot be used must stay as it is,
 * with preferences held in memory. Two tests fork, so that resource limits, a changed user or a
 * SIGKILL affect just the child.
 */
#include "engine/services/preferences.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <variant>

#include "test_support.hpp"

namespace {

using engine::Preferences;
using engine::PrefType;
using services_test::LogCapture;
using services_test::readBytes;
using services_test::TempDir;
using services_test::writeBytes;

// The order of members matters: db and key are built from dir, which therefore has to be declared
// first. The folder goes away with the struct, so a store opened on it should be closed before.
struct StoreFiles {
    TempDir dir;
    std::string db = dir.file("prefs.db");
    std::string key = dir.file("prefs.key");

    // Each call makes a new instance on the same two paths; a test closes it by letting the
    // pointer go out of scope.
    std::unique_ptr<Preferences> open() const { return Preferences::open(db, key); }
    /// Everything SQLite keeps on disk for the store, so a test can look for plain text in it.
    std::string allStoreBytes() const { return readBytes(db) + readBytes(db + "-wal"); }
};

/// Runs PRAGMA integrity_check on a database file with a separate connection.
std::string integrity(const std::string& path) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    // Read-only, so the check can neither create a missing file nor alter the one under test.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            // The text belongs to the statement and is copied before sqlite3_finalize releases it.
            // A sound database gives the single row "ok".
            result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        sqlite3_finalize(stmt);
    }
    // SQLite can hand back a handle even when opening fails, so it is closed on both paths.
    sqlite3_close(db);
    return result;
}

using Written = std::variant<bool, int, float, std::string>;

// The alternative held by value picks the setter and getter; type is what the store must report
// for the key afterwards.
struct RoundTrip {
    std::string key;
    Written value;
    PrefType type;
};

TEST(Preferences, TypedValuesSurviveReopen) {
    // The values sit at the edges of their types. The smallest int is written as -2147483647 - 1
    // because 2147483648 does not fit an int literal. The explicit length 3 keeps the zero byte
    // inside "a\0b". The SQL fragments, used both as key and as value, would do damage if they
    // were pasted into a statement instead of bound to it.
    const std::vector<RoundTrip> cases = {
        {"keyForNumberOfLivesUsed", 9, PrefType::integer},
        {"negative", -2147483647 - 1, PrefType::integer},
        {"Music_Value_", 0.7f, PrefType::real},
        {"tiny", 1.0e-30f, PrefType::real},
        {"gameLayer", true, PrefType::boolean},
        {"off", false, PrefType::boolean},
        {"CountryCode", std::string(" "), PrefType::string},
        {"empty", std::string(), PrefType::string},
        {"unicode", std::string("Zo\xC3\xAB \xE2\x9C\x93 \"quoted\""), PrefType::string},
        {"nul-in-value", std::string("a\0b", 3), PrefType::string},
        {"x'); DROP TABLE prefs; --", std::string("'; DELETE FROM prefs; --"), PrefType::string},
    };
    StoreFiles files;
    {
        // This instance lives in its own scope, so it is closed before the reads below, which then
        // have to come from disk.
        auto prefs = files.open();
        ASSERT_TRUE(prefs->isPersistent());
        for (const auto& c : cases) {
            const bool ok = std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    // The branch is chosen at compile time, so each setter is compiled just for
                    // its own type.
                    if constexpr (std::is_same_v<T, bool>)
                        return prefs->setBool(c.key, v);
                    else if constexpr (std::is_same_v<T, int>)
                        return prefs->setInt(c.key, v);
                    else if constexpr (std::is_same_v<T, float>)
                        return prefs->setFloat(c.key, v);
                    else
                        return prefs->setString(c.key, v);
                },
                c.value);
            EXPECT_TRUE(ok) << c.key;
        }
    }
    auto prefs = files.open();
    EXPECT_TRUE(prefs->quarantinedPath().empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(prefs->typeOf(c.key), c.type);
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // Each default differs from the stored values of its type (!v, 12345, -1.0f,
                // "default"), so a lookup that fell back to the default cannot pass.
                if constexpr (std::is_same_v<T, bool>)
                    EXPECT_EQ(prefs->getBool(c.key, !v), v);
                else if constexpr (std::is_same_v<T, int>)
                    EXPECT_EQ(prefs->getInt(c.key, 12345), v);
                else if constexpr (std::is_same_v<T, float>)
                    EXPECT_EQ(prefs->getFloat(c.key, -1.0f), v);
                else
                    EXPECT_EQ(prefs->getString(c.key, "default"), v);
            },
            c.value);
    }
    // The keys are distinct, so equal counts mean that none was lost, merged or added.
    EXPECT_EQ(prefs->entries().size(), cases.size());
}

TEST(Preferences, AbsentKeysGiveTheDefaultAndNumbersConvertButStringsDoNot) {
    StoreFiles files;
    auto prefs = files.open();
    prefs->setInt("int", 3);
    prefs->setInt("zero", 0);
    prefs->setFloat("float", 2.9f);
    prefs->setFloat("negFloat", -2.9f);
    prefs->setBool("bool", true);
    // The text looks like a number on purpose: if strings converted, the reads below would give 12
    // instead of the default 7.
    prefs->setString("string", "12");

    // Absent keys give the default, or the plain default of the one-argument read.
    EXPECT_EQ(prefs->getInt("absent", 10), 10);
    EXPECT_EQ(prefs->getInt("absent"), 0);
    EXPECT_FLOAT_EQ(prefs->getFloat("absent", 1.0f), 1.0f);
    EXPECT_FALSE(prefs->getBool("absent"));
    EXPECT_TRUE(prefs->getBool("absent", true));
    EXPECT_EQ(prefs->getString("absent"), "");
    EXPECT_EQ(prefs->getString("absent", " "), " ");
    EXPECT_FALSE(prefs->has("absent"));

    // Numbers convert among themselves.
    EXPECT_FLOAT_EQ(prefs->getFloat("int"), 3.0f);
    EXPECT_TRUE(prefs->getBool("int"));
    // The default is true, so false can come only from the stored 0.
    EXPECT_FALSE(prefs->getBool("zero", true));
    // Conversion cuts toward zero: 2.9 gives 2 and -2.9 gives -2, where rounding would give 3 and
    // rounding down would give -3.
    EXPECT_EQ(prefs->getInt("float"), 2);
    EXPECT_EQ(prefs->getInt("negFloat"), -2);
    EXPECT_EQ(prefs->getInt("bool"), 1);
    EXPECT_FLOAT_EQ(prefs->getFloat("bool"), 1.0f);
    // Strings and numbers do not.
    EXPECT_EQ(prefs->getInt("string", 7), 7);
    EXPECT_FLOAT_EQ(prefs->getFloat("string", 7.0f), 7.0f);
    EXPECT_EQ(prefs->getString("int", "d"), "d");

    // A write of another type replaces the type.
    prefs->setString("int", "now text");
    EXPECT_EQ(prefs->typeOf("int"), PrefType::string);
    // The integer 3 is gone and text does not convert, so the default comes back.
    EXPECT_EQ(prefs->getInt("int", -1), -1);
}

TEST(Preferences, RemoveAndEntriesListing) {
    StoreFiles files;
    auto prefs = files.open();
    // Keys are written out of order, b before a, so that the sorted order of the listing shows.
    prefs->setInt("b", 5);
    prefs->setFloat("a", 0.5f);
    prefs->setString("c", "text");
    prefs->setBool("d", true);
    // Marking comes before the key has a value; the secrecy then applies to the write that
    // follows.
    prefs->markSecret("facebooktoken");
    prefs->setString("facebooktoken", "EAAB-token");

    EXPECT_TRUE(prefs->remove("c"));
    EXPECT_FALSE(prefs->has("c"));
    // Removing an absent key counts as success, so callers need not test for it first.
    EXPECT_TRUE(prefs->remove("never-there"));

    const auto entries = prefs->entries();
    // Five keys were written and "c" was removed, which leaves a, b, d and facebooktoken.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].key, "a");
    EXPECT_EQ(entries[0].type, PrefType::real);
    // 0.5 is exact both as float and as double, so plain equality holds after widening.
    EXPECT_EQ(entries[0].value, engine::Value(0.5));
    EXPECT_EQ(entries[1].key, "b");
    EXPECT_EQ(entries[1].value, engine::Value(5));
    EXPECT_EQ(entries[2].key, "d");
    EXPECT_EQ(entries[2].value, engine::Value(true));
    EXPECT_EQ(entries[3].key, "facebooktoken");
    EXPECT_TRUE(entries[3].secret);
    EXPECT_EQ(entries[3].type, PrefType::string);
    EXPECT_TRUE(entries[3].value.isNull()) << "a listing must never carry a secret value";
    EXPECT_FALSE(entries[0].secret);
}

TEST(Preferences, SecretValuesAreSealedAtRestAndNeverLogged) {
    const std::string token = "EAABsbCS1iHgBAKZCZBtoken1234567890";
    StoreFiles files;
    // Capture starts before the first open and lasts through the second, so the check at the end
    // covers both instances.
    LogCapture logs;
    {
        auto prefs = files.open();
        EXPECT_TRUE(prefs->markSecret("facebooktoken"));
        EXPECT_TRUE(prefs->setString("facebooktoken", token));
        EXPECT_TRUE(prefs->setString("GuestName", "plain-guest"));
        EXPECT_EQ(prefs->getString("facebooktoken"), token);
        // The plain value must be found first, or not finding the token would prove nothing. Both
        // searches run while the store is open, when recent writes may still be in the WAL alone.
        EXPECT_NE(files.allStoreBytes().find("plain-guest"), std::string::npos)
            << "the plain-text check must be able to see text";
        EXPECT_EQ(files.allStoreBytes().find(token), std::string::npos);
    }
    // Closing normally folds the WAL into the database, so the main file is searched once more.
    EXPECT_EQ(readBytes(files.db).find(token), std::string::npos);

    struct stat info {};
    ASSERT_EQ(::stat(files.key.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);

    auto prefs = files.open();
    EXPECT_TRUE(prefs->isSecret("facebooktoken")) << "secrecy is remembered by the store";
    EXPECT_EQ(prefs->getString("facebooktoken"), token);
    // This instance never called markSecret, so the new value is sealed on the strength of the
    // remembered mark.
    EXPECT_TRUE(prefs->setString("facebooktoken", token + "-renewed"));
    // The suffix occurs in the new value alone, so the search singles out this write.
    EXPECT_EQ(files.allStoreBytes().find("-renewed"), std::string::npos);
    EXPECT_EQ(prefs->getString("facebooktoken"), token + "-renewed");

    // The renewed value begins with the old token, so one search covers both.
    for (const auto& line : logs.lines()) EXPECT_EQ(line.find(token), std::string::npos) << line;
}

TEST(Preferences, MarkingAStoredValueSecretSealsItInPlace) {
    const std::string token = "plain-before-marking-0123456789";
    StoreFiles files;
    auto prefs = files.open();
    prefs->setString("facebooktoken", token);
    // Confirms that the plain text is on disk before marking; without it the last check could pass
    // for the wrong reason.
    ASSERT_NE(files.allStoreBytes().find(token), std::string::npos);
    ASSERT_TRUE(prefs->markSecret("facebooktoken"));
    EXPECT_EQ(prefs->getString("facebooktoken"), token);
    // SQLite can leave old content in freed space and in WAL frames after a row changes, so
    // rewriting the row alone would not satisfy this search.
    EXPECT_EQ(files.allStoreBytes().find(token), std::string::npos)
        << "no plain copy may linger in the file or its WAL";
}

TEST(Preferences, SecretWithLostKeyReadsAsDefault) {
    StoreFiles files;
    {
        auto prefs = files.open();
        prefs->markSecret("facebooktoken");
        prefs->setString("facebooktoken", "token");
        prefs->setInt("lives", 4);
    }
    // The key file goes after the first instance has closed, so the next open finds a sealed value
    // without the key that sealed it.
    std::filesystem::remove(files.key);
    LogCapture logs;
    engine::resetStrictProblems();
    auto prefs = files.open();
    // The caller gets its own default, not garbled text, and the log names the key concerned.
    EXPECT_EQ(prefs->getString("facebooktoken", "none"), "none");
    EXPECT_TRUE(logs.contains("facebooktoken"));
    EXPECT_EQ(prefs->getInt("lives"), 4) << "other keys are unaffected";
    // A new token written now is readable again (under the new key).
    prefs->setString("facebooktoken", "fresh");
    EXPECT_EQ(prefs->getString("facebooktoken"), "fresh");
    engine::resetStrictProblems();
}

// The damage function runs before the open under test and may first build a store of its own.
struct Corruption {
    const char* name;
    std::function<void(const StoreFiles&)> damage;
};

TEST(Preferences, CorruptStoreIsMovedAsideAndReplaced) {
    const std::vector<Corruption> cases = {
        {"not a database", [](const StoreFiles& f) { writeBytes(f.db, std::string(8192, 'x')); }},
        {"damaged pages",
         [](const StoreFiles& f) {
             {
                 auto prefs = f.open();
                 // 400 values of 100 characters make at least 40000 bytes, well past the 3 * 4096
                 // = 12288 required below, so several pages can be damaged.
                 for (int i = 0; i < 400; ++i)
                     prefs->setString("key" + std::to_string(i), std::string(100, 'v'));
             }
             std::string bytes = readBytes(f.db);
             ASSERT_GT(bytes.size(), 3u * 4096u);
             // The first 4096 bytes, which include the SQLite header, are left alone, so the file
             // still looks like a database and the damage has to be found further in. From there
             // one byte in seven is overwritten.
             for (std::size_t i = 4096; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(i * 31);
             writeBytes(f.db, bytes);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFiles files;
        c.damage(files);
        LogCapture logs;
        {
            auto prefs = files.open();
            EXPECT_TRUE(prefs->isPersistent());
            ASSERT_FALSE(prefs->quarantinedPath().empty());
            EXPECT_TRUE(std::filesystem::exists(prefs->quarantinedPath()));
            // The log must give the new path, so that the moved file can be found.
            EXPECT_TRUE(logs.contains(prefs->quarantinedPath()));
            EXPECT_TRUE(prefs->entries().empty());
            EXPECT_TRUE(prefs->setInt("after", 1));
        }
        // A second open shows that the replacement is a sound store on disk: nothing is moved
        // aside again and the value written after recovery is there.
        auto reopened = files.open();
        EXPECT_TRUE(reopened->quarantinedPath().empty());
        EXPECT_EQ(reopened->getInt("after"), 1);
    }
}

// What a store that cannot be used right now (but is not damaged) leaves behind: the file exactly
// as it was, a game that goes on with its preferences in memory, and one line saying so.
struct UnusableStore {
    const char* name;
    std::function<void(const StoreFiles&)> beforeFork;  // in the test process
    std::function<void(const StoreFiles&)> inChild;     // in the child, before the store opens
    int livesRead;  // what the game reads of the stored value (carried into memory when readable)
    const char* logSays;
};

// Maps each name directly inside the folder to its contents. A directory gets a marker in place of
// bytes, so a folder standing where the database was can be compared too.
std::map<std::string, std::string> folderBytes(const std::string& dir) {
    std::map<std::string, std::string> bytes;
    for (const auto& item : std::filesystem::directory_iterator(dir)) {
        bytes[item.path().filename().string()] =
            item.is_regular_file() ? readBytes(item.path().string()) : "<dir>";
    }
    return bytes;
}

// Uses a connection of its own and closes it before returning, so the change is finished by the
// time the store opens.
void runSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

TEST(Preferences, AnUnusableStoreIsLeftByteForByteAndTheGameGoesOnInMemory) {
    const std::vector<UnusableStore> cases = {
        {"locked by another connection", nullptr,
         [](const StoreFiles& f) {
             static sqlite3* holder = nullptr;  // held until the child exits
             sqlite3_open(f.db.c_str(), &holder);
             // In exclusive locking mode SQLite keeps its lock after the COMMIT, and the last
             // BEGIN leaves a transaction open, so the store meets a lock that is not released
             // while it runs.
             sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT; BEGIN EXCLUSIVE",
                          nullptr, nullptr, nullptr);
         },
         7, "left it untouched"},
        {"a full disk", nullptr,
         [](const StoreFiles& f) {
             ::signal(SIGXFSZ, SIG_IGN);
             // Capping file size at the database's present size makes any write past that point
             // fail, much as on a full disk. SIGXFSZ is ignored above because its default action
             // would kill the child instead of letting the write return an error.
             const rlimit limit{static_cast<rlim_t>(std::filesystem::file_size(f.db)),
                                static_cast<rlim_t>(std::filesystem::file_size(f.db))};
             ::setrlimit(RLIMIT_FSIZE, &limit);
         },
         7, "left it untouched"},
        {"a read-only folder",
         [](const StoreFiles& f) {
             ::chmod(f.db.c_str(), 0644);
             ::chmod(f.dir.path().c_str(), 0555);
         },
         [](const StoreFiles&) {
             // Mode 0644 keeps the database readable for the other user, while 0555 on the folder
             // stops new files from appearing beside it. Exit code 3 tells the parent that the
             // user could not be changed.
             if (::getuid() == 0 && ::setuid(65534) != 0) _exit(3);  // root ignores permissions
         },
         7, "left it untouched"},
        {"a newer schema", [](const StoreFiles& f) { runSql(f.db, "PRAGMA user_version=7"); }, nullptr, 0,
         "newer than this game's 1"},
        {"a folder in its place",
         [](const StoreFiles& f) {
             // The stored value goes with the removed file, which is why this case expects 0
             // lives.
             std::filesystem::remove(f.db);
             std::filesystem::create_directory(f.db);
         },
         nullptr, 0, "left it untouched"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFiles files;
        {
            auto prefs = files.open();
            prefs->setInt("lives", 7);
            prefs->setString("name", "Ann");
        }
        // A nullptr in the table makes an empty std::function, which must be tested before it is
        // called.
        if (c.beforeFork) c.beforeFork(files);
        // Taken after beforeFork, so that the deliberate changes belong to the state that must be
        // preserved.
        const auto before = folderBytes(files.dir.path());
        // The report lies outside the store's folder, which may be read-only and is compared
        // afterwards. The path is built before the fork, so parent and child share the same
        // process id in it.
        const std::string outcome = (std::filesystem::temp_directory_path() /
                                     ("prefs-outcome-" + std::to_string(::getpid()) + ".txt"))
                                        .string();
        // Test assertions made in the child would not reach the parent, so the child writes its
        // findings to a file. It leaves through _exit, which skips destructors; TempDir's would
        // otherwise delete the folder the parent still needs.
        const pid_t child = fork();
        if (child == 0) {
            std::string said;
            engine::setLogSink([&said](engine::LogLevel, const std::string& line) { said += line + "\n"; });
            if (c.inChild) c.inChild(files);
            auto prefs = files.open();
            const int lives = prefs->getInt("lives");
            const bool wrote = prefs->setInt("score", 37);
            const int score = prefs->getInt("score");
            const bool persistent = prefs->isPersistent();
            const bool quarantined = !prefs->quarantinedPath().empty();
            // Closes the store before the report is written, so that lines logged while closing
            // are included.
            prefs.reset();
            std::FILE* out = std::fopen(outcome.c_str(), "w");
            if (out == nullptr) _exit(4);
            // The first line holds five numbers and the captured log follows, which is how the
            // parent takes the report apart.
            std::fprintf(out, "%d %d %d %d %d\n%s", persistent, quarantined, lives, wrote, score,
                         said.c_str());
            std::fclose(out);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ::chmod(files.dir.path().c_str(), 0700);
        // The folder's mode is restored just before this check: a failed ASSERT leaves the test at
        // once, and TempDir must still be able to delete the contents.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child stopped with " << status;
        const std::string report = readBytes(outcome);
        std::remove(outcome.c_str());
        int persistent = -1, quarantined = -1, lives = -1, wrote = -1, score = -1;
        ASSERT_EQ(
            std::sscanf(report.c_str(), "%d %d %d %d %d", &persistent, &quarantined, &lives, &wrote, &score),
            5)
            << report;
        // The log starts after the first newline; the numbers before it have already been read.
        const std::string said = report.substr(report.find('\n') + 1);
        EXPECT_EQ(quarantined, 0) << said;
        EXPECT_EQ(persistent, 0) << said;
        EXPECT_EQ(lives, c.livesRead) << said;
        EXPECT_EQ(wrote, 1) << "the game goes on in memory: " << said;
        EXPECT_EQ(score, 37) << said;
        EXPECT_NE(said.find(c.logSays), std::string::npos) << said;
        EXPECT_EQ(said.find("moved"), std::string::npos) << said;
        const auto after = folderBytes(files.dir.path());
        // Just the database has to match byte for byte. Other files may appear beside it, but the
        // loop below allows none named as corrupt.
        EXPECT_EQ(after.at("prefs.db"), before.at("prefs.db")) << "the store is byte-identical";
        for (const auto& [name, bytes] : after) EXPECT_EQ(name.find("corrupt"), std::string::npos) << name;
    }
}

TEST(Preferences, UnwritableLocationFallsBackToMemory) {
    LogCapture logs;
    // Folders cannot be created under /proc, even by root, so the store cannot be opened whoever
    // runs the test.
    Preferences prefs("/proc/tumblix-nowhere/prefs.db", "");
    EXPECT_FALSE(prefs.isPersistent());
    // A write to memory still reports success, so its result does not say whether the value will
    // last; isPersistent does.
    EXPECT_TRUE(prefs.setInt("k", 3));
    EXPECT_EQ(prefs.getInt("k"), 3);
    EXPECT_TRUE(logs.contains("in memory"));
}

// A writer killed with SIGKILL in the middle of a burst: every write it reported as returned must
// be in the store, and the store must open cleanly.
TEST(Preferences, KilledWriterLosesNoReturnedWrite) {
    StoreFiles files;
    // The child sends an index through the pipe after its writes return, which tells the parent
    // exactly which writes must have survived.
    int progress[2];
    ASSERT_EQ(::pipe(progress), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(progress[0]);
        Preferences prefs(files.db, files.key);
        for (int i = 0;; ++i) {
            // The length follows from the index, so the parent can work out the expected text:
            // write 905 holds 5 characters, and writes 0 and 900 hold none.
            prefs.setString("burst" + std::to_string(i), std::string(static_cast<std::size_t>(i % 900), 'p'));
            prefs.setInt("count", i);
            // Reporting comes after both writes. A kill before this point may leave a stored value
            // that was never reported, but not the reverse.
            if (::write(progress[1], &i, sizeof i) != sizeof i) ::_exit(1);
        }
    }
    ::close(progress[1]);
    // The parent has closed its own write end above; otherwise its reads would block after the
    // child's death instead of seeing the end of the pipe. The loop stops at index 150, so 151
    // rounds are complete before the kill.
    int last = -1;
    int value = 0;
    while (last < 150 && ::read(progress[0], &value, sizeof value) == sizeof value) last = value;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Death by signal shows that the child was stopped in mid-burst and did not leave through its
    // own _exit(1).
    ASSERT_TRUE(WIFSIGNALED(status));
    while (::read(progress[0], &value, sizeof value) == sizeof value)
        last = value;  // reports sent before death
    ::close(progress[0]);
    ASSERT_GE(last, 150);

    auto prefs = files.open();
    EXPECT_TRUE(prefs->quarantinedPath().empty()) << "the store must not look corrupt";
    // At least, not equal: the child may have stored the next count and died before reporting it,
    // so last = 200 can go with a stored 201.
    EXPECT_GE(prefs->getInt("count", -1), last);
    for (int i = 0; i <= last; ++i) {
        // The default "lost" matches no expected text, so a missing row fails even where the
        // expected value is empty.
        ASSERT_EQ(prefs->getString("burst" + std::to_string(i), "lost"),
                  std::string(static_cast<std::size_t>(i % 900), 'p'))
            << "write " << i;
    }
    // Closing first lets SQLite fold in the WAL, so the separate connection checks the finished
    // file.
    prefs.reset();
    EXPECT_EQ(integrity(files.db), "ok");
}

}  // namespace
