// Opening a store by URL, and the versioned schema both stores share.

#include <string>

#include "rank_counts.h"
#include "server/database.h"
#include "stores.h"

namespace server {

namespace {

// Types differ between the stores; the statements are otherwise the same. "{id}" is an automatic
// key, "{int}" a 64-bit integer, "{keyed}" ends a table whose rows are stored in the order of their
// primary key (PostgreSQL has no such table; its index serves).
// fill, when set, runs after the statements (to derive new tables from the stored rows).
struct Migration {
    int version;
    std::vector<const char*> statements;
    void (*fill)(Connection&) = nullptr;
};

const std::vector<Migration>& migrations() {
    static const std::vector<Migration> all = {
        {1,
         {
             "CREATE TABLE users ("
             " id {id},"
             " kind {int} NOT NULL,"  // 0 Facebook, 1 guest
             " facebook_id TEXT,"
             " username_key TEXT,"  // a guest's name folded to lower case; unique among guests
             " device_id TEXT NOT NULL DEFAULT '',"
             " name TEXT NOT NULL,"
             " name_key TEXT NOT NULL,"
             " email TEXT NOT NULL DEFAULT '',"
             " device_type TEXT NOT NULL DEFAULT '',"
             " device_token TEXT NOT NULL DEFAULT '',"
             " country_code TEXT NOT NULL DEFAULT '',"
             " notifications {int} NOT NULL DEFAULT 1,"
             " badge {int} NOT NULL DEFAULT 0,"
             " lives {int} NOT NULL DEFAULT 10,"
             " lives_granted {int} NOT NULL DEFAULT 0,"
             " balls_unlocked {int} NOT NULL DEFAULT 1,"
             " max_score {int} NOT NULL DEFAULT 0,"
             " max_score_ball {int} NOT NULL DEFAULT 0,"
             " max_score_at {int} NOT NULL DEFAULT 0,"
             " logged_in {int} NOT NULL DEFAULT 0,"
             " created_at {int} NOT NULL,"
             " seen_at {int} NOT NULL)",
             "CREATE UNIQUE INDEX users_facebook ON users (facebook_id)",
             "CREATE UNIQUE INDEX users_username ON users (username_key)",
             "CREATE INDEX users_score ON users (max_score DESC, max_score_at, id)",
             "CREATE INDEX users_name ON users (kind, name_key)",
             "CREATE TABLE games ("
             " id {id},"
             " player1 {int} NOT NULL REFERENCES users (id),"  // the challenger, who races first
             " player2 {int} NOT NULL REFERENCES users (id),"
             " race_type {int} NOT NULL DEFAULT 0,"
             " status {int} NOT NULL DEFAULT 0,"          // 0 pending, 1 finished
             " challenge_sent {int} NOT NULL DEFAULT 0,"  // the challenger has raced
             " accepted {int} NOT NULL DEFAULT 0,"        // the opponent accepted
             " turn {int} NOT NULL DEFAULT 1,"            // 1 or 2: whose race is due; 0 nobody's
             " p1_score {int} NOT NULL DEFAULT 0, p1_time {int} NOT NULL DEFAULT 0,"
             " p1_ball {int} NOT NULL DEFAULT 0,"
             " p2_score {int} NOT NULL DEFAULT 0, p2_time {int} NOT NULL DEFAULT 0,"
             " p2_ball {int} NOT NULL DEFAULT 0,"
             " p1_deleted {int} NOT NULL DEFAULT 0, p2_deleted {int} NOT NULL DEFAULT 0,"
             " p1_notify {int} NOT NULL DEFAULT 0, p2_notify {int} NOT NULL DEFAULT 0,"
             " p1_bit {int} NOT NULL DEFAULT 0, p2_bit {int} NOT NULL DEFAULT 0,"
             " winner {int} NOT NULL DEFAULT 0,"  // 0 none or a tie, 1 or 2 the winning side
             " cancelled {int} NOT NULL DEFAULT 0,"
             " cancelled_by {int} NOT NULL DEFAULT 0,"
             " rematch_of {int},"
             " created_at {int} NOT NULL,"
             " updated_at {int} NOT NULL)",
             "CREATE INDEX games_player1 ON games (player1, updated_at)",
             "CREATE INDEX games_player2 ON games (player2, updated_at)",
             "CREATE TABLE searches ("
             " user_id {int} NOT NULL REFERENCES users (id),"
             " term TEXT NOT NULL,"
             " term_key TEXT NOT NULL,"
             " searched_at {int} NOT NULL,"
             " PRIMARY KEY (user_id, term_key))",
         }},
        // Players used to start with one ball although the game gives two from the start; new
        // players now start at two (set on insert), and stored ones catch up here.
        {2, {"UPDATE users SET balls_unlocked = 2 WHERE balls_unlocked < 2"}},
        // Login tokens, several per player (one per login): only their hashes are kept. A logout
        // marks its token, which then serves nothing but the client's closing lives update.
        {3,
         {
             "CREATE TABLE IF NOT EXISTS login_tokens ("
             " id {id},"
             " token_hash TEXT NOT NULL,"
             " user_id {int} NOT NULL REFERENCES users (id),"
             " created_at {int} NOT NULL,"
             " logged_out_at {int})",
             "CREATE UNIQUE INDEX IF NOT EXISTS login_tokens_hash ON login_tokens (token_hash)",
             "CREATE INDEX IF NOT EXISTS login_tokens_user ON login_tokens (user_id, id)",
             "CREATE INDEX IF NOT EXISTS login_tokens_logged_out ON login_tokens (logged_out_at)",
         }},
        // Players counted per score range on every board (rank_counts.h), counted from the stored
        // players once; score writes keep the counts current from then on.
        {4,
         {
             "CREATE TABLE IF NOT EXISTS score_counts ("
             " board {int} NOT NULL,"
             " level {int} NOT NULL,"
             " node {int} NOT NULL,"
             " shard {int} NOT NULL,"
             " n {int} NOT NULL,"
             " PRIMARY KEY (board, level, node, shard))",
         },
         ranks::rebuild},
        // A version of the top of each board, raised by every write that may change it, so that a
        // server keeps each top ready until one does (the version is the sum over a few rows).
        {5,
         {
             "CREATE TABLE IF NOT EXISTS board_tops ("
             " board {int} NOT NULL,"
             " shard {int} NOT NULL,"
             " version {int} NOT NULL,"
             " PRIMARY KEY (board, shard))",
         }},
        // A rank reads up to a hundred counts; kept in the order of their key (on SQLite, where a
        // table is otherwise ordered by a hidden row number) each level's counts are read in one
        // step instead of one lookup per count.
        {6,
         {
             "CREATE TABLE score_counts_by_key ("
             " board {int} NOT NULL,"
             " level {int} NOT NULL,"
             " node {int} NOT NULL,"
             " shard {int} NOT NULL,"
             " n {int} NOT NULL,"
             " PRIMARY KEY (board, level, node, shard)){keyed}",
             "INSERT INTO score_counts_by_key (board, level, node, shard, n)"
             " SELECT board, level, node, shard, n FROM score_counts",
             "DROP TABLE score_counts",
             "ALTER TABLE score_counts_by_key RENAME TO score_counts",
         }},
        // The nodes of the count trees' second level count 256 scores instead of 16 (rank_counts.cpp
        // says why), so every tree is counted again.
        {7, {}, ranks::rebuild},
    };
    return all;
}

std::string expand(const char* statement, Dialect dialect) {
    std::string sql = statement;
    const auto replaceAll = [&sql](const std::string& token, const std::string& by) {
        for (auto at = sql.find(token); at != std::string::npos; at = sql.find(token, at + by.size()))
            sql.replace(at, token.size(), by);
    };
    if (dialect == Dialect::Sqlite) {
        replaceAll("{id}", "INTEGER PRIMARY KEY");
        replaceAll("{int}", "INTEGER");
        replaceAll("{keyed}", " WITHOUT ROWID");
    } else {
        replaceAll("{id}", "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
        replaceAll("{int}", "BIGINT");
        replaceAll("{keyed}", "");
    }
    return sql;
}

bool startsWith(const std::string& text, std::string_view prefix) {
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

std::unique_ptr<Database> openDatabase(const std::string& url, int poolSize, std::int64_t cacheMiB) {
    if (startsWith(url, "sqlite:")) return openSqliteDatabase(url.substr(7), poolSize, cacheMiB);
    if (startsWith(url, "postgresql://") || startsWith(url, "postgres://"))
        return openPostgresDatabase(url, poolSize);
    throw DatabaseError(
        "unknown database URL (expected sqlite:FILE or postgresql://...): " + redactDatabaseUrl(url), false);
}

std::string redactDatabaseUrl(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    const auto authorityEnd = url.find_first_of("/?", scheme + 3);
    const auto at = url.rfind('@', authorityEnd == std::string::npos ? url.size() : authorityEnd);
    std::string out = url;
    if (at != std::string::npos && at > scheme) {
        const auto colon = url.find(':', scheme + 3);
        if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, "***");
    }
    // A password may also travel as a query parameter.
    const auto param = out.find("password=");
    if (param != std::string::npos) {
        const auto end = out.find('&', param);
        out.replace(param + 9, (end == std::string::npos ? out.size() : end) - param - 9, "***");
    }
    return out;
}

int migrateSchema(Database& database) {
    int version = 0;
    database.transaction(Access::Schema, [&](Connection& c) {
        // Several server processes may start together on one PostgreSQL database: the first to take
        // this lock migrates, the others then find the work done. SQLite's IMMEDIATE transaction
        // already excludes every other writer.
        if (c.dialect() == Dialect::Postgres) c.query("SELECT pg_advisory_xact_lock(7316001)");
        c.query("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        // Each version is applied unless it is recorded: a store migrated by a build that did not
        // have some version yet (versions are numbered before they are merged) gets it later.
        for (const Migration& migration : migrations()) {
            if (c.scalar("SELECT version FROM schema_version WHERE version = ?",
                         {std::int64_t{migration.version}}))
                continue;
            for (const char* statement : migration.statements) c.query(expand(statement, c.dialect()));
            if (migration.fill) migration.fill(c);
            c.query("INSERT INTO schema_version (version) VALUES (?)", {std::int64_t{migration.version}});
        }
        version = static_cast<int>(c.scalar("SELECT MAX(version) FROM schema_version").value_or(0));
    });
    return version;
}

void recountRanks(Database& database) {
    database.transaction(Access::Write, [](Connection& c) {
        ranks::rebuild(c);
        c.query("UPDATE board_tops SET version = version + 1");
        c.query(
            "INSERT INTO board_tops (board, shard, version) SELECT DISTINCT board, 0, 1 FROM score_counts"
            " WHERE board NOT IN (SELECT board FROM board_tops)");
    });
}

}  // namespace server
