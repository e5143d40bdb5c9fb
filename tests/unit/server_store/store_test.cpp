// The same store checks on SQLite (one test per check) and on a real PostgreSQL server that this test
// starts itself (all checks in one test, on one throw-away cluster, a fresh schema for each check).

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <httplib.h>
#include <sqlite3.h>

#include "harness.h"
#include "server/server.h"
#include "postgres_cluster.hpp"

namespace store_test {

namespace {

std::string freshSqliteFile(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "tumblix-server-store";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / (name + "-" + std::to_string(::getpid()) + ".sqlite");
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
    return file.string();
}

class SqliteStore : public ::testing::TestWithParam<StoreCheck> {};

TEST_P(SqliteStore, Check) {
    Harness harness(server::openDatabase("sqlite:" + freshSqliteFile(GetParam().name), 8));
    GetParam().run(harness);
}

INSTANTIATE_TEST_SUITE_P(Checks, SqliteStore, ::testing::ValuesIn(storeChecks()),
                         [](const ::testing::TestParamInfo<StoreCheck>& param) {
                             return std::string(param.param.name);
                         });

void resetSchema(const std::string& url) {
    auto db = server::openDatabase(url, 1);
    db->transaction(server::Access::Write, [](server::Connection& c) {
        c.query("DROP SCHEMA public CASCADE");
        c.query("CREATE SCHEMA public");
    });
}

TEST(PostgresStore, AllChecks) {
    const std::string binaries = testing_pg::PostgresCluster::findBinaries();
    if (binaries.empty())
        GTEST_SKIP() << "SKIPPED LOUDLY: PostgreSQL server binaries not found under /usr/lib/postgresql";
    testing_pg::PostgresCluster cluster;
    std::string error;
    ASSERT_TRUE(cluster.start(binaries, &error)) << error;
    for (const StoreCheck& check : storeChecks()) {
        SCOPED_TRACE(check.name);
        resetSchema(cluster.url());
        Harness harness(server::openDatabase(cluster.url(), 8));
        check.run(harness);
    }

    // Several server processes starting on one database at once: one migrates, none fails.
    resetSchema(cluster.url());
    std::vector<std::thread> starters;
    std::vector<int> versions(4, -1);
    for (int i = 0; i < 4; ++i) {
        starters.emplace_back([&, i] {
            try {
                auto db = server::openDatabase(cluster.url(), 1);
                versions[i] = server::migrateSchema(*db);
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        });
    }
    for (auto& t : starters) t.join();
    for (int v : versions) EXPECT_EQ(v, versions[0]);
    EXPECT_GT(versions[0], 0);

    // Two stateless server processes on the one database: what one stores, the other serves.
    server::ServerOptions options;
    options.database = cluster.url();
    options.storeConnections = 4;
    server::Server first(options), second(options);
    ASSERT_TRUE(first.start(&error)) << error;
    ASSERT_TRUE(second.start(&error)) << error;
    httplib::Client one("127.0.0.1", first.port()), two("127.0.0.1", second.port());
    const auto login = one.Post("/user/guestLogin", R"({"username":"Shared","uniqueID":"d"})", "application/json");
    ASSERT_TRUE(login);
    ASSERT_NE(login->body.find("\"status\":1"), std::string::npos) << login->body;
    const auto again = two.Post("/user/guestLogin", R"({"username":"shared","uniqueID":"other"})", "application/json");
    ASSERT_TRUE(again);
    EXPECT_NE(again->body.find("already taken"), std::string::npos) << again->body;
    const auto health = two.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_NE(health->body.find("postgresql"), std::string::npos);
}

TEST(StoreOpening, RefusesWhatItCannotUse) {
    EXPECT_THROW(server::openDatabase("mysql://x", 1), server::DatabaseError);
    EXPECT_THROW(server::openDatabase("sqlite:", 1), server::DatabaseError);
    EXPECT_THROW(server::openDatabase("sqlite:/nonexistent-dir/x/y.sqlite", 1), server::DatabaseError);
    const std::string notADatabase = freshSqliteFile("not-a-database");
    {
        std::ofstream junk(notADatabase, std::ios::binary);
        junk << std::string(4096, 'x');
    }
    EXPECT_THROW(server::openDatabase("sqlite:" + notADatabase, 1), server::DatabaseError)
        << "a file that opens but holds no database is refused";
    try {
        server::openDatabase("postgresql://who:secret@127.0.0.1:1/none?connect_timeout=2", 1);
        ADD_FAILURE() << "connected to nothing";
    } catch (const server::DatabaseError& e) {
        EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos)
            << "the password stays out of messages";
    }
}

TEST(StoreOpening, MigrationIsIdempotentAndKeepsData) {
    const std::string url = "sqlite:" + freshSqliteFile("migrate");
    {
        Harness harness(server::openDatabase(url, 2));
        harness.guest("Kept");
    }
    auto db = server::openDatabase(url, 2);
    const int version = server::migrateSchema(*db);
    EXPECT_EQ(server::migrateSchema(*db), version);
    Harness again(std::move(db));
    EXPECT_EQ(again.guest("Kept"), 1);
}

// A store written when players started with one ball: its players catch up to the two balls every
// new player (and every fresh install of the game) has; a player beyond two keeps what they have.
TEST(StoreOpening, PlayersStoredWithOneBallCatchUpToTwo) {
    const std::string file = freshSqliteFile("one-ball");
    {
        Harness harness(server::openDatabase("sqlite:" + file, 2));
        harness.guest("Early");
        harness.guest("Later");
    }
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw,
                               "UPDATE users SET balls_unlocked = 1 WHERE name = 'Early';"
                               "UPDATE users SET balls_unlocked = 6 WHERE name = 'Later';"
                               "DELETE FROM schema_version WHERE version >= 2;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    Harness again(server::openDatabase("sqlite:" + file, 2));
    const auto balls = [&again](const char* userId) {
        const server::Json answer = again.ok("/game/checkUnlockedBalls", {{"userId", userId}});
        const server::Json* member = answer.find("ballsUnlocked");
        return member ? member->text() : std::string("(missing)");
    };
    EXPECT_EQ(balls("1"), "2");
    EXPECT_EQ(balls("2"), "6");
}

}  // namespace

}  // namespace store_test
