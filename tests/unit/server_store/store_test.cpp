// The same store checks on SQLite (one test per check) and on a real PostgreSQL server that this test
// starts itself (all checks in one test, on one throw-away cluster, a fresh schema for each check).

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <latch>
#include <set>
#include <thread>
#include <vector>

#include <httplib.h>
#include <sqlite3.h>

#include "harness.h"
#include "postgres_cluster.hpp"
#include "rank_model.h"
#include "server/server.h"

namespace store_test {

namespace {

void removeStore(const std::string& file) {
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix, ignored);
}

// Every test runs in a process of its own, its files named after it; they go when it exits, or a
// machine that runs the suite often collects thousands of them.
class StoresRemovedAtExit {
public:
    ~StoresRemovedAtExit() {
        for (const std::string& file : files_) removeStore(file);
    }
    void add(const std::string& file) { files_.push_back(file); }

private:
    std::vector<std::string> files_;
};

std::string freshSqliteFile(const std::string& name) {
    static StoresRemovedAtExit created;
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "tumblix-server-store";
    std::filesystem::create_directories(dir);
    const std::string file = (dir / (name + "-" + std::to_string(::getpid()) + ".sqlite")).string();
    removeStore(file);
    created.add(file);
    return file;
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

// A throw-away PostgreSQL cluster for each test of the suite, started before it.
class PostgresStore : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string binaries = testing_pg::PostgresCluster::findBinaries();
        if (binaries.empty())
            GTEST_SKIP() << "SKIPPED LOUDLY: PostgreSQL server binaries not found under /usr/lib/postgresql";
        std::string error;
        ASSERT_TRUE(cluster.start(binaries, &error)) << error;
    }
    testing_pg::PostgresCluster cluster;
};

TEST_F(PostgresStore, AllChecks) {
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

    // Connections open at once, in one process or in two, add to counter rows of their own, so
    // concurrent score writes never update one row.
    {
        auto one = server::openDatabase(cluster.url(), 2), other = server::openDatabase(cluster.url(), 1);
        std::set<std::int64_t> shards;
        one->transaction(server::Access::Read, [&](server::Connection& a) {
            one->transaction(server::Access::Read, [&](server::Connection& b) {
                other->transaction(server::Access::Read, [&](server::Connection& c) {
                    shards = {a.counterShard(), b.counterShard(), c.counterShard()};
                });
            });
        });
        EXPECT_EQ(shards.size(), 3u);
    }

    // Two stateless server processes on the one database: what one stores, the other serves.
    server::ServerOptions options;
    options.database = cluster.url();
    options.storeConnections = 4;
    options.facebook.trusted = true;
    options.signups.perMinute = 0;
    options.acceptUnverified = true;
    server::Server first(options), second(options);
    std::string error;
    ASSERT_TRUE(first.start(&error)) << error;
    ASSERT_TRUE(second.start(&error)) << error;
    httplib::Client one("127.0.0.1", first.port()), two("127.0.0.1", second.port());
    const auto login =
        one.Post("/user/guestLogin", R"({"username":"Shared","uniqueID":"d"})", "application/json");
    ASSERT_TRUE(login);
    ASSERT_NE(login->body.find("\"status\":1"), std::string::npos) << login->body;
    const auto again =
        two.Post("/user/guestLogin", R"({"username":"shared","uniqueID":"other"})", "application/json");
    ASSERT_TRUE(again);
    EXPECT_NE(again->body.find("already taken"), std::string::npos) << again->body;
    const auto health = two.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_NE(health->body.find("postgresql"), std::string::npos);
}

// Two server processes storing scores at once on one PostgreSQL database: the counts that ranks
// come from stay those of the stored players, and both servers answer the same ranks.
TEST_F(PostgresStore, RanksAcrossTwoServers) {
    server::ServerOptions options;
    options.database = cluster.url();
    options.storeConnections = 4;
    options.facebook.trusted = true;
    options.signups.perMinute = 0;
    options.acceptUnverified = true;
    server::Server first(options), second(options);
    std::string error;
    ASSERT_TRUE(first.start(&error)) << error;
    ASSERT_TRUE(second.start(&error)) << error;

    constexpr int kWriters = 6, kPlayersEach = 100, kScoresEach = 160;
    std::vector<std::thread> writers;
    std::vector<std::map<std::int64_t, std::int64_t>> best(kWriters);
    std::vector<std::map<std::int64_t, std::string>> tokens(kWriters);
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            httplib::Client client("127.0.0.1", (w % 2 == 0 ? first : second).port());
            std::mt19937 random(w);
            const auto post = [&](const std::string& path, const std::string& body, std::int64_t player) {
                const auto reply = client.Post(path, {{"Authorization", "Bearer " + tokens[w][player]}}, body,
                                               "application/json");
                if (!reply || reply->body.find("\"status\":1") == std::string::npos)
                    ADD_FAILURE() << path << " " << (reply ? reply->body : "no answer");
            };
            std::vector<std::int64_t> ids;
            for (int i = 0; i < kPlayersEach; ++i) {
                const std::string name = "w" + std::to_string(w) + "p" + std::to_string(i);
                const std::string body =
                    random() % 3 == 0
                        ? R"({"firstName":")" + name + R"(","facebookId":")" + std::to_string(w) + "0" +
                              std::to_string(i) + R"(","facebookAccessToken":"t"})"
                        : R"({"username":")" + name + R"(","uniqueID":"d)" + name + R"("})";
                const std::string path =
                    body.find("facebookId") != std::string::npos ? "/user/login" : "/user/guestLogin";
                const auto reply = client.Post(path, body, "application/json");
                ASSERT_TRUE(reply);
                const auto at = reply->body.find("\"userId\":");
                ASSERT_NE(at, std::string::npos) << reply->body;
                ids.push_back(std::stoll(reply->body.substr(at + 9)));
                const auto tokenAt = reply->body.find("\"loginToken\":\"");
                ASSERT_NE(tokenAt, std::string::npos) << reply->body;
                const auto tokenEnd = reply->body.find('"', tokenAt + 14);
                tokens[w][ids.back()] = reply->body.substr(tokenAt + 14, tokenEnd - tokenAt - 14);
            }
            for (int i = 0; i < kScoresEach; ++i) {
                const std::int64_t id = ids[random() % ids.size()];
                const std::int64_t score = random() % 4 == 0 ? 1 + random() % 70000 : 500 + random() % 20;
                post("/game/storeGameScore",
                     R"({"userId":")" + std::to_string(id) + R"(","score":")" + std::to_string(score) +
                         R"(","ballUsed":")" + std::to_string(random() % 11) + R"("})",
                     id);
                best[w][id] = std::max(best[w][id], score);
            }
        });
    }
    for (auto& t : writers) t.join();

    // The brute-force order is taken from the stored players themselves (the servers stamped the
    // scores with their own clocks), after checking that they hold each player's best score.
    Harness h(server::openDatabase(cluster.url(), 2));
    for (const auto& handed : tokens)
        for (const auto& [player, token] : handed) h.adoptToken(player, token);
    RankModel model;
    std::map<std::int64_t, std::int64_t> sent;
    for (const auto& scores : best) sent.insert(scores.begin(), scores.end());
    h.db->transaction(server::Access::Read, [&](server::Connection& c) {
        for (const server::Row& row :
             c.query("SELECT id, kind, max_score, max_score_ball, max_score_at FROM users")) {
            const std::int64_t id = row.integer(0);
            EXPECT_EQ(row.integer(2), sent.count(id) ? sent[id] : 0) << "player " << id;
            model.add(id, row.integer(1) == 0);
            model.store(id, row.integer(2), row.integer(3), row.integer(4));
        }
    });
    ASSERT_EQ(model.players().size(), static_cast<std::size_t>(kWriters * kPlayersEach));
    expectRanksMatch(h, model, 3);

    // Both servers answer the profile ranks the counts give.
    httplib::Client one("127.0.0.1", first.port()), two("127.0.0.1", second.port());
    const std::vector<ModelPlayer> everyone = model.order(true, false, std::nullopt);
    for (std::size_t i = 0; i < everyone.size(); i += 7) {
        for (httplib::Client* client : {&one, &two}) {
            const auto reply = client->Post(
                "/game/getUserGameStatus", {{"Authorization", "Bearer " + h.token(everyone[i].id)}},
                R"({"userId":")" + std::to_string(everyone[i].id) + R"("})", "application/json");
            ASSERT_TRUE(reply);
            EXPECT_NE(reply->body.find("\"userRank\":\"" + std::to_string(i + 1) + "\""), std::string::npos)
                << reply->body;
        }
    }
}

// One connection carries every transaction here, so each one starts where the one before left the
// connection: after a snapshot whose commit was not waited for, after a failed preparation, after a
// statement that failed inside a transaction.
TEST_F(PostgresStore, OneConnectionKeepsServingAfterEveryKindOfEnd) {
    auto db = server::openDatabase(cluster.url(), 1);
    // The second store reaches the same database through its Unix socket (a URL whose host is a
    // folder), as a server on the database's own machine may.
    auto other = server::openDatabase(cluster.socketUrl(), 1);
    using server::Access;
    using server::Connection;
    db->transaction(Access::Schema,
                    [](Connection& c) { c.query("CREATE TABLE t (k BIGINT PRIMARY KEY, v BIGINT)"); });
    const auto count = [&](Access access) {
        std::int64_t n = -1;
        db->transaction(access, [&](Connection& c) { n = *c.scalar("SELECT COUNT(*) FROM t"); });
        return n;
    };
    const auto insert = [](server::Database& into, std::int64_t k) {
        into.transaction(Access::Write, [k](Connection& c) {
            c.query("INSERT INTO t (k, v) VALUES (?, ?)", {k, k});
        });
    };

    // A snapshot, then a write and reads on the same connection: the snapshot's commit reply is read
    // first, and nothing is lost or seen twice.
    insert(*db, 1);
    EXPECT_EQ(count(Access::Snapshot), 1);
    insert(*db, 2);
    EXPECT_EQ(count(Access::Snapshot), 2);
    EXPECT_EQ(count(Access::Read), 2);

    // A snapshot reads one state throughout, whatever commits meanwhile.
    db->transaction(Access::Snapshot, [&](Connection& c) {
        const std::int64_t before = *c.scalar("SELECT COUNT(*) FROM t");
        insert(*other, 100 + before);
        EXPECT_EQ(*c.scalar("SELECT COUNT(*) FROM t"), before);
    });
    EXPECT_EQ(count(Access::Snapshot), 3);

    // A statement that cannot be prepared fails alike each time, and the connection serves on.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            db->transaction(Access::Read, [](Connection& c) {
                c.query("SELECT nothing FROM t WHERE k = ?", {std::int64_t{1}});
            });
            ADD_FAILURE() << "a statement naming no column ran";
        } catch (const server::DatabaseError& e) {
            EXPECT_FALSE(e.transient());
            EXPECT_NE(std::string(e.what()).find("nothing"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(count(Access::Read), 3);

    // A statement failing inside a write undoes the write; the statements prepared in it still serve.
    const char* divide = "UPDATE t SET v = v / ? WHERE k = 1";
    EXPECT_THROW(db->transaction(
                     Access::Write,
                     [&](Connection& c) {
                         c.query("INSERT INTO t (k, v) VALUES (?, ?)", {std::int64_t{50}, std::int64_t{50}});
                         c.query(divide, {std::int64_t{0}});
                     }),
                 server::DatabaseError);
    EXPECT_EQ(count(Access::Snapshot), 3);
    db->transaction(Access::Write, [&](Connection& c) { c.query(divide, {std::int64_t{1}}); });
    insert(*db, 50);
    EXPECT_EQ(count(Access::Read), 4);

    // A last statement commits with it: its write stays, and the next transaction starts afresh.
    db->transaction(Access::Write, [](Connection& c) {
        c.query("UPDATE t SET v = 7 WHERE k = 1");
        c.lastQueryList("INSERT INTO t (k, v) VALUES (?, ?)", {std::int64_t{60}, std::int64_t{60}});
    });
    std::int64_t seven = 0;
    db->transaction(Access::Read, [&](Connection& c) {
        seven = c.lastQueryList("SELECT v FROM t WHERE k = ?", {std::int64_t{1}}).front().integer(0);
    });
    EXPECT_EQ(seven, 7);
    EXPECT_EQ(count(Access::Snapshot), 5);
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

// Work refused by a transient conflict runs again, more times than any small fixed count, and what
// it writes lands once; any other failure ends the transaction at the first run.
TEST(StoreOpening, TransientFailuresRerunTheWorkOtherFailuresEndIt) {
    auto db = server::openDatabase("sqlite:" + freshSqliteFile("rerun"), 1);
    db->transaction(server::Access::Write,
                    [](server::Connection& c) { c.query("CREATE TABLE reruns (n INTEGER)"); });
    int runs = 0;
    db->transaction(server::Access::Write, [&](server::Connection& c) {
        c.query("INSERT INTO reruns VALUES (?)", {std::int64_t{runs}});
        if (++runs <= 15) throw server::DatabaseError("conflict", true);
    });
    EXPECT_EQ(runs, 16);
    std::optional<std::int64_t> rows, kept;
    db->transaction(server::Access::Read, [&](server::Connection& c) {
        rows = c.scalar("SELECT COUNT(*) FROM reruns");
        kept = c.scalar("SELECT n FROM reruns");
    });
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(kept, 15) << "the rows of the refused runs were rolled back";

    runs = 0;
    EXPECT_THROW(db->transaction(server::Access::Write,
                                 [&](server::Connection&) {
                                     ++runs;
                                     throw server::DatabaseError("broken", false);
                                 }),
                 server::DatabaseError);
    EXPECT_EQ(runs, 1);
}

// Writers that arrive together share a commit, yet each succeeds or fails alone: a refused writer's
// rows are undone and seen by nobody, one refused by a transient conflict runs again, and each
// writer sees exactly the writes of those that went before it.
TEST(StoreOpening, WritersSharingACommitSucceedOrFailAlone) {
    auto db = server::openDatabase("sqlite:" + freshSqliteFile("group"), 4);
    db->transaction(server::Access::Write, [](server::Connection& c) {
        c.query("CREATE TABLE kept (writer INTEGER PRIMARY KEY, seen INTEGER NOT NULL)");
    });
    constexpr int kWriters = 24;
    enum Outcome { kNone, kWritten, kRefused, kOther };
    std::vector<Outcome> outcomes(kWriters, kNone);
    std::vector<std::atomic<int>> runs(kWriters);
    std::atomic<bool> first{true};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            try {
                db->transaction(server::Access::Write, [&](server::Connection& c) {
                    const std::int64_t seen = c.scalar("SELECT COUNT(*) FROM kept").value_or(-1);
                    c.query("INSERT INTO kept (writer, seen) VALUES (?, ?)", {std::int64_t{w}, seen});
                    // The first writer keeps its commit open a moment, so the others queue behind it.
                    if (first.exchange(false)) std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    if (w % 3 == 1) throw std::runtime_error("refused " + std::to_string(w));
                    if (w % 3 == 2 && runs[w]++ == 0) throw server::DatabaseError("conflict", true);
                });
                outcomes[w] = kWritten;
            } catch (const std::runtime_error& e) {
                outcomes[w] = e.what() == "refused " + std::to_string(w) ? kRefused : kOther;
            }
        });
    }
    for (auto& t : writers) t.join();
    std::set<std::int64_t> kept, seen;
    db->transaction(server::Access::Read, [&](server::Connection& c) {
        for (const auto& row : c.query("SELECT writer, seen FROM kept")) {
            kept.insert(row.integer(0));
            seen.insert(row.integer(1));
        }
    });
    std::set<std::int64_t> expected, counts;
    for (int w = 0; w < kWriters; ++w) {
        SCOPED_TRACE(w);
        EXPECT_EQ(outcomes[w], w % 3 == 1 ? kRefused : kWritten);
        if (w % 3 != 1) expected.insert(w);
    }
    for (std::int64_t n = 0; n < static_cast<std::int64_t>(expected.size()); ++n) counts.insert(n);
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(seen, counts) << "each writer saw those before it and nothing of a refused one";
    for (int w = 2; w < kWriters; w += 3) EXPECT_EQ(runs[w].load(), 2) << w;
}

// Three threads hold a connection each; the first gives its back before the others. Taken in the
// order they came back, the first thread would get the connection returned last; it gets its own
// (told by a table in the connection's own temporary schema), and a newcomer the one returned last.
TEST(StoreOpening, AThreadTakesBackTheConnectionItUsedLast) {
    auto db = server::openDatabase("sqlite:" + freshSqliteFile("affinity"), 4);
    const auto holds = [](server::Connection& c, const char* table) {
        return c.scalar("SELECT COUNT(*) FROM sqlite_temp_master WHERE name = ?", {std::string(table)}) == 1;
    };
    std::latch allHolding(3), firstGaveBack(1), othersGaveBack(2);
    const auto holdAndMark = [&](const char* table, bool first) {
        db->transaction(server::Access::Read, [&](server::Connection& c) {
            c.query(std::string("CREATE TEMP TABLE ") + table + " (x)");
            allHolding.arrive_and_wait();
            if (!first) firstGaveBack.wait();
        });
        (first ? firstGaveBack : othersGaveBack).count_down();
    };
    bool ownAgain = false, newcomerGotLast = false;
    std::thread first([&] {
        holdAndMark("first", true);
        othersGaveBack.wait();
        db->transaction(server::Access::Read, [&](server::Connection& c) { ownAgain = holds(c, "first"); });
    });
    std::thread second([&] { holdAndMark("second", false); });
    std::thread third([&] { holdAndMark("third", false); });
    for (std::thread* t : {&first, &second, &third}) t->join();
    EXPECT_TRUE(ownAgain);
    std::thread([&] {
        db->transaction(server::Access::Read,
                        [&](server::Connection& c) { newcomerGotLast = holds(c, "first"); });
    }).join();
    EXPECT_TRUE(newcomerGotLast) << "a thread that took none before takes the one returned last";
}

// The connections of one SQLite store hold one budget of page cache between them, an even part
// each, however many the pool opens; a part never drops below a KiB.
TEST(StoreOpening, SqliteConnectionsShareOneCacheBudget) {
    struct Case {
        int poolSize;
        std::int64_t cacheMiB;
        std::int64_t cacheKiBEach;
    };
    const std::vector<Case> cases = {
        {1, 64, 65536}, {4, 8, 2048}, {3, 1, 341}, {17, 256, 15420}, {1024, 1, 1}, {1025, 1, 1}, {1023, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.poolSize) + " connections, " + std::to_string(c.cacheMiB) + " MiB");
        auto db = server::openDatabase("sqlite:" + freshSqliteFile("cache"), c.poolSize, c.cacheMiB);
        db->transaction(server::Access::Read, [&](server::Connection& connection) {
            EXPECT_EQ(connection.scalar("PRAGMA cache_size"), -c.cacheKiBEach) << "negative: KiB";
        });
    }
}

// A loop serving more connections than it runs writes for hands a write to a worker; a read of the
// SQLite store it still answers itself. Here the one worker's write waits for a lock another
// program holds on the store, and a read on the same loop is answered all the same; handed to the
// worker, it would have waited behind the write.
TEST(StoreOpening, SqliteReadsAreAnsweredOnTheLoopWhileTheWorkersWait) {
    const std::string file = freshSqliteFile("inline-reads");
    server::ServerOptions options;
    options.database = "sqlite:" + file;
    options.ioThreads = 1;
    options.threads = 1;
    options.acceptUnverified = true;  // the write is there to hold the worker, not to be verified
    server::Server server(options);
    std::string error;
    ASSERT_TRUE(server.start(&error)) << error;
    httplib::Client probe("127.0.0.1", server.port());
    const auto login =
        probe.Post("/user/guestLogin", R"({"username":"Reader","uniqueID":"d"})", "application/json");
    ASSERT_TRUE(login);
    const auto idAt = login->body.find("\"userId\":");
    const auto tokenAt = login->body.find("\"loginToken\":\"");
    ASSERT_NE(idAt, std::string::npos) << login->body;
    ASSERT_NE(tokenAt, std::string::npos) << login->body;
    const std::string id = std::to_string(std::stoll(login->body.substr(idAt + 9)));
    const httplib::Headers bearer = {
        {"Authorization",
         "Bearer " + login->body.substr(tokenAt + 14, login->body.find('"', tokenAt + 14) - tokenAt - 14)}};

    // More connections on the loop than it runs reads for when reads may wait (16).
    std::vector<std::unique_ptr<httplib::Client>> others;
    for (int i = 0; i < 17; ++i) {
        others.push_back(std::make_unique<httplib::Client>("127.0.0.1", server.port()));
        others.back()->set_keep_alive(true);
        ASSERT_TRUE(others.back()->Get("/health"));
    }

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::atomic<bool> written{false};
    std::string writeAnswer;
    std::thread writer([&] {
        httplib::Client client("127.0.0.1", server.port());
        client.set_read_timeout(60);
        const auto reply =
            client.Post("/game/storeGameScore", bearer,
                        R"({"userId":")" + id + R"(","score":"40","ballUsed":"1"})", "application/json");
        writeAnswer = reply ? reply->body : "no answer";
        written = true;
    });
    // The write has reached the worker once the worker is busy.
    for (;;) {
        const auto metrics = probe.Get("/metrics");
        ASSERT_TRUE(metrics);
        if (metrics->body.find("\ntumblix_workers_busy 1\n") != std::string::npos) break;
        ASSERT_FALSE(written.load()) << writeAnswer;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    httplib::Client reader("127.0.0.1", server.port());
    reader.set_read_timeout(60);
    const auto read = reader.Post("/game/getOverallLeaderboard", bearer,
                                  R"({"userId":")" + id + R"(","ball":""})", "application/json");
    const bool writeStillWaiting = !written.load();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    writer.join();
    ASSERT_TRUE(read);
    EXPECT_NE(read->body.find("\"status\":1"), std::string::npos) << read->body;
    EXPECT_TRUE(writeStillWaiting) << "the read waited for the write";
    EXPECT_NE(writeAnswer.find("\"status\":1"), std::string::npos) << writeAnswer;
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

// An acknowledged write must survive a power cut: every store connection syncs at each commit. The
// log that commits append to is folded back into the database by the store's own checkpointer while
// the store stays open, although no request connection checkpoints.
TEST(StoreOpening, SqliteSyncsEachCommitAndCheckpointsInTheBackground) {
    const std::string file = freshSqliteFile("durable");
    auto db = server::openDatabase("sqlite:" + file, 3);
    for (int round = 0; round < 3; ++round) {
        db->transaction(server::Access::Read, [](server::Connection& c) {
            EXPECT_EQ(c.scalar("PRAGMA synchronous"), 2) << "FULL";
            EXPECT_EQ(c.query("PRAGMA journal_mode").front().text(0), "wal");
        });
    }
    // About 6 MB in one commit: some 1,500 pages in the log. The database file itself holds them
    // only once a checkpoint has run.
    db->transaction(server::Access::Write, [](server::Connection& c) {
        c.query("CREATE TABLE filler (text TEXT NOT NULL)");
        for (int i = 0; i < 1500; ++i)
            c.query("INSERT INTO filler (text) VALUES (?)", {std::string(4000, 'x')});
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::filesystem::file_size(file) < 5'000'000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(std::filesystem::file_size(file), 5'000'000u) << "the log was never checkpointed";
    db->transaction(server::Access::Read,
                    [](server::Connection& c) { EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM filler"), 1500); });
}

// The log must start again from its beginning while commits keep coming: a checkpoint copies what
// the log holds, but the log starts again only at a write begun after a complete copy, and a
// checkpoint racing a steady writer almost never ends between two of its commits. The log file, which
// never shrinks, shows how long the log grew: one that never starts again holds every commit.
TEST(StoreOpening, SqliteLogStartsAgainUnderSteadyWrites) {
    const std::string file = freshSqliteFile("steady");
    auto db = server::openDatabase("sqlite:" + file, 3);
    // Eight rows a page each, all rewritten by every commit: eight pages in the log a commit.
    constexpr std::int64_t kRows = 8;
    db->transaction(server::Access::Write, [&](server::Connection& c) {
        c.query("CREATE TABLE filler (id INTEGER PRIMARY KEY, round INTEGER NOT NULL, text TEXT NOT NULL)");
        for (std::int64_t row = 0; row < kRows; ++row)
            c.query("INSERT INTO filler (id, round, text) VALUES (?, 0, ?)", {row, std::string(3000, 'x')});
    });
    // 40,000 pages in all, some five times what asks for a checkpoint.
    constexpr std::int64_t kCommits = 5000;
    for (std::int64_t round = 1; round <= kCommits; ++round) {
        db->transaction(server::Access::Write, [&](server::Connection& c) {
            for (std::int64_t row = 0; row < kRows; ++row)
                c.query("UPDATE filler SET round = ? WHERE id = ?", {round, row});
        });
    }
    const auto logBytes = std::filesystem::file_size(file + "-wal");
    EXPECT_LT(logBytes, 20'000u * 4096u) << "the log kept growing while written to";
    db->transaction(server::Access::Read, [&](server::Connection& c) {
        EXPECT_EQ(c.scalar("SELECT MIN(round) FROM filler"), kCommits);
    });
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
                               "DROP TABLE login_tokens;"
                               "DELETE FROM schema_version WHERE version >= 2;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    Harness again(server::openDatabase("sqlite:" + file, 2));
    // Their devices log in again: the logins of the older server carried no token.
    EXPECT_EQ(again.guest("Early"), 1);
    EXPECT_EQ(again.guest("Later"), 2);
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
