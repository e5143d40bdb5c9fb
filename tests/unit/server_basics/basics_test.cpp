// The server's small pieces: answer writing, request reading, the command line, URL redaction and
// the generated pictures.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <cstdint>
#include <string>
#include <vector>

#include "server/avatar.h"
#include "server/command_line.h"
#include "server/database.h"
#include "server/json.h"
#include "server/service.h"

namespace {

TEST(Json, DumpsMembersInOrderAndEscapesText) {
    server::Json answer = server::Json::object();
    answer.set("status", 1).set("msg", "a\"b\\c\n\x01").set("list", server::Json::array().push("x").push(-5));
    answer.set("status", 0);  // replaces, keeps the place
    EXPECT_EQ(answer.dump(), R"({"status":0,"msg":"a\"b\\c\n\u0001","list":["x",-5]})");
    EXPECT_EQ(server::Json("h\xc3\xa9").dump(), "\"h\xc3\xa9\"") << "UTF-8 passes through";
    EXPECT_EQ(answer.find("list")->at(1).number(), -5);
    EXPECT_TRUE(answer.find("list")->at(7).isNull());
    EXPECT_EQ(answer.find("nothing"), nullptr);
    answer.prepend("list", 3);
    EXPECT_EQ(answer.dump(), R"({"list":3,"status":0,"msg":"a\"b\\c\n\u0001"})");
}

TEST(RequestParse, KeepsStringMembersAndNotesOthers) {
    std::string error;
    const auto request = server::Request::parse(R"({"userId":"5","score":7,"name":"a\"b","x":null})", &error);
    ASSERT_TRUE(request) << error;
    EXPECT_EQ(request->members.at("userId"), "5");
    EXPECT_EQ(request->members.at("name"), "a\"b");
    EXPECT_EQ(request->mistyped.count("score"), 1u);
    EXPECT_EQ(request->mistyped.count("x"), 1u);
}

TEST(RequestParse, RefusesWhatIsNotOneFlatObject) {
    const std::vector<std::string> bodies = {
        "",
        "   ",
        "{",
        "[]",
        "\"text\"",
        "42",
        "null",
        R"({"a":"1",})",
        R"({"a":"1"} trailing)",
        R"({"a":"1","a":"2"})",               // a member named twice
        std::string("{\"a\":\"\xff\xfe\"}"),  // not UTF-8
        R"({"a":"\ud800"})",                  // a lone surrogate
        R"({"a":"x\udc00"})",                 // a lone low surrogate, escaped
        R"({"a":"\udc00\ud800"})",            // the halves in the wrong order
        R"({"\udfff":"1"})",                  // in a member's name
        "{\"a\":\"\xed\xb0\x80\"}",           // a surrogate half written as UTF-8
        "{\"a\":\"\xc0\xaf\"}",               // an overlong form
    };
    for (const std::string& body : bodies) {
        std::string error;
        EXPECT_FALSE(server::Request::parse(body, &error)) << body;
        EXPECT_FALSE(error.empty()) << body;
    }
}

TEST(RequestParse, KeepsAPairOfEscapedSurrogatesAsOneCharacter) {
    std::string error;
    const auto request = server::Request::parse(R"({"name":"\ud83d\ude00"})", &error);
    ASSERT_TRUE(request) << error;
    EXPECT_EQ(request->members.at("name"), "\xf0\x9f\x98\x80");
}

TEST(RequestParse, ReadsTheBearerCredentialOfAnAuthorizationHeader) {
    const std::string token(64, 'a');
    const std::pair<std::string, std::string> cases[] = {
        {"Bearer " + token, token},
        {"bearer " + token, token},  // the scheme's name is case-insensitive
        {"BEARER   " + token + " ", token},
        {"Basic " + token, ""},
        {"Bearer", ""},
        {"Bearer ", ""},
        {token, ""},
        {"Bearer " + token + " extra", ""},
        {"Bearer " + std::string(300, 'a'), ""},
        {"Bearer a\"b", ""},
    };
    for (const auto& [header, expected] : cases)
        EXPECT_EQ(server::Request::bearerToken(header), expected) << header;
}

TEST(ServiceAnswers, MalformedMembersAreBadRequests) {
    auto db = server::openDatabase("sqlite:" + ::testing::TempDir() + "/basics-service.sqlite", 1);
    server::migrateSchema(*db);
    server::Service service(*db);
    struct Case {
        std::vector<std::pair<std::string, std::string>> members;
        std::vector<std::string> mistyped;
        int httpStatus;
    };
    const std::vector<Case> cases = {
        {{}, {}, 400},                   // no userId
        {{}, {"userId"}, 400},           // userId not a string
        {{{"userId", "abc"}}, {}, 400},  // not a number
        {{{"userId", "0"}}, {}, 200},    // no player has id 0 (a client not logged in): a refusal
        {{{"userId", "99999999999999999999"}}, {}, 400},
        {{{"userId", "12"}}, {}, 200},  // well formed, unknown player: a refusal
    };
    for (const Case& c : cases) {
        server::Request request;
        for (const auto& [k, v] : c.members) request.members[k] = v;
        for (const auto& k : c.mistyped) request.mistyped.insert(k);
        const server::Reply reply = service.handle("/game/getBadge", request);
        EXPECT_EQ(reply.httpStatus, c.httpStatus) << reply.body.dump();
        EXPECT_EQ(reply.body.find("status")->number(), 0);
        EXPECT_FALSE(reply.body.find("msg")->text().empty());
    }
    EXPECT_EQ(service.handle("/game/nothing", {}).httpStatus, 404);
    EXPECT_EQ(server::Service::paths().size(), 28u) << "thirty request kinds, three of them on one path";
}

TEST(CommandLine, ParsesFlagsAndRefusesBadOnes) {
    std::string error;
    const auto defaults = server::parseCommandLine({}, &error);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->options.host, "127.0.0.1");
    EXPECT_EQ(defaults->options.port, 8080);
    EXPECT_EQ(defaults->options.database.rfind("sqlite:", 0), 0u);

    const auto full =
        server::parseCommandLine({"--listen", "[::1]:0", "--db", "postgresql://u@h/db", "--threads", "3",
                                  "--connections", "2", "--grant-lives", "7:2", "--quiet"},
                                 &error);
    ASSERT_TRUE(full) << error;
    EXPECT_EQ(full->options.host, "::1");
    EXPECT_EQ(full->options.port, 0);
    EXPECT_EQ(full->options.database, "postgresql://u@h/db");
    EXPECT_EQ(full->options.threads, 3);
    EXPECT_EQ(full->options.storeConnections, 2);
    ASSERT_EQ(full->grants.size(), 1u);
    EXPECT_EQ(full->grants[0], (std::pair<std::int64_t, std::int64_t>{7, 2}));
    EXPECT_FALSE(full->options.logFailures);
    EXPECT_TRUE(server::parseCommandLine({"--help"}, &error)->help);

    const std::vector<std::vector<std::string>> bad = {
        {"--listen"},           {"--listen", "localhost"}, {"--listen", "h:70000"}, {"--listen", ":80"},
        {"--db", "mysql://x"},  {"--db", "sqlite:"},       {"--threads", "0"},      {"--connections", "x"},
        {"--grant-lives", "5"}, {"--grant-lives", "x:1"},  {"--frobnicate"},
    };
    for (const auto& args : bad) {
        error.clear();
        EXPECT_FALSE(server::parseCommandLine(args, &error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
    EXPECT_NE(server::usageText().find("--trust-facebook-logins"), std::string::npos);
}

// The app token is a secret: it comes from a file or the environment, never from the command line,
// and no error repeats it.
TEST(CommandLine, FacebookCheckAndSignupFlags) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("tumblix-cli-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string tokenFile = (folder / "app-token").string();
    std::ofstream(tokenFile) << "  777|file-secret\n";
    const std::string emptyFile = (folder / "empty").string();
    std::ofstream(emptyFile) << "\n";
    ::unsetenv("TUMBLIX_FACEBOOK_APP_TOKEN");
    std::string error;

    const auto defaults = server::parseCommandLine({}, &error);
    ASSERT_TRUE(defaults);
    EXPECT_FALSE(defaults->options.facebook.trusted);
    EXPECT_TRUE(defaults->options.facebookGraph.appToken.empty()) << "no token: Facebook logins refused";
    EXPECT_EQ(defaults->options.signups.perMinute, 10);
    EXPECT_EQ(defaults->options.signups.burst, 20);

    const auto fromFile = server::parseCommandLine(
        {"--facebook-app-token-file", tokenFile, "--facebook-graph-url", "http://127.0.0.1:9"}, &error);
    ASSERT_TRUE(fromFile) << error;
    EXPECT_EQ(fromFile->options.facebookGraph.appToken, "777|file-secret");
    EXPECT_EQ(fromFile->options.facebookGraph.appId, "777");
    EXPECT_EQ(fromFile->options.facebookGraph.graphUrl, "http://127.0.0.1:9");

    ::setenv("TUMBLIX_FACEBOOK_APP_TOKEN", "env-secret", 1);
    const auto fromEnvironment = server::parseCommandLine({"--facebook-app-id", "31"}, &error);
    ASSERT_TRUE(fromEnvironment) << error;
    EXPECT_EQ(fromEnvironment->options.facebookGraph.appToken, "env-secret");
    EXPECT_EQ(fromEnvironment->options.facebookGraph.appId, "31");
    // The file wins over the environment.
    EXPECT_EQ(server::parseCommandLine({"--facebook-app-token-file", tokenFile}, &error)
                  ->options.facebookGraph.appToken,
              "777|file-secret");
    // A token without an app id in it needs the flag.
    EXPECT_FALSE(server::parseCommandLine({}, &error));
    EXPECT_EQ(error.find("env-secret"), std::string::npos);
    ::unsetenv("TUMBLIX_FACEBOOK_APP_TOKEN");

    EXPECT_TRUE(server::parseCommandLine({"--trust-facebook-logins"}, &error)->options.facebook.trusted);
    const auto limits = server::parseCommandLine(
        {"--signups-per-minute", "0", "--trusted-proxy", "10.1.2.3", "--trusted-proxy", "::1"}, &error);
    ASSERT_TRUE(limits) << error;
    EXPECT_EQ(limits->options.signups.perMinute, 0);
    EXPECT_EQ(limits->options.trustedProxies, (std::vector<std::string>{"10.1.2.3", "::1"}));
    EXPECT_EQ(server::parseCommandLine({"--signups-per-minute", "3"}, &error)->options.signups.burst, 6);

    const std::vector<std::vector<std::string>> bad = {
        {"--facebook-app-token-file", (folder / "missing").string()},
        {"--facebook-app-token-file", emptyFile},
        {"--facebook-app-token-file", tokenFile, "--trust-facebook-logins"},
        {"--facebook-graph-url", "http://127.0.0.1:9"},
        {"--facebook-graph-url", "ftp://graph"},
        {"--facebook-app-id", "12a"},
        {"--signups-per-minute", "-1"},
        {"--trusted-proxy", "proxy.example"},
    };
    for (const auto& args : bad) {
        error.clear();
        EXPECT_FALSE(server::parseCommandLine(args, &error)) << args[0] << " " << args[1];
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find("file-secret"), std::string::npos) << error;
    }
    std::filesystem::remove_all(folder);
}

// Threads and the store's cache: the defaults leave the sizes to the machine, and each flag takes
// its range, refusing the values just beyond it.
TEST(CommandLine, ThreadAndCacheFlags) {
    std::string error;
    const auto defaults = server::parseCommandLine({}, &error);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->options.ioThreads, 0) << "one loop for each processor";
    EXPECT_EQ(defaults->options.threads, 0) << "one worker for each processor";
    EXPECT_EQ(defaults->options.storeCacheMiB, 256);
    EXPECT_NE(server::usageText().find("--cache-mb N"), std::string::npos);
    struct Case {
        std::vector<std::string> args;
        bool accepted;
        int loops;
        std::int64_t cacheMiB;
    };
    const std::vector<Case> cases = {
        {{"--loops", "1"}, true, 1, 256},      {{"--loops", "256"}, true, 256, 256},
        {{"--loops", "0"}, false, 0, 0},       {{"--loops", "257"}, false, 0, 0},
        {{"--cache-mb", "1"}, true, 0, 1},     {{"--cache-mb", "1048576"}, true, 0, 1048576},
        {{"--cache-mb", "0"}, false, 0, 0},    {{"--cache-mb", "1048577"}, false, 0, 0},
        {{"--cache-mb", "lots"}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        error.clear();
        const auto line = server::parseCommandLine(c.args, &error);
        ASSERT_EQ(line.has_value(), c.accepted) << error;
        if (!line) {
            EXPECT_NE(error.find(c.args[0]), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(line->options.ioThreads, c.loops);
        EXPECT_EQ(line->options.storeCacheMiB, c.cacheMiB);
    }
}

TEST(CommandLine, OperatorFlags) {
    std::string error;
    const auto defaults = server::parseCommandLine({}, &error);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->options.accessLog, server::LogFormat::Text) << "the program logs every request";
    struct Case {
        std::vector<std::string> args;
        server::LogFormat format;
        bool version;
    };
    const std::vector<Case> cases = {
        {{"--log-format", "json"}, server::LogFormat::Json, false},
        {{"--log-format", "text"}, server::LogFormat::Text, false},
        {{"--log-format", "json", "--quiet"}, server::LogFormat::None, false},
        {{"--version"}, server::LogFormat::Text, true},
    };
    for (const Case& c : cases) {
        const auto line = server::parseCommandLine(c.args, &error);
        ASSERT_TRUE(line) << c.args[0] << ": " << error;
        EXPECT_EQ(line->options.accessLog, c.format) << c.args[0];
        EXPECT_EQ(line->version, c.version) << c.args[0];
    }
    EXPECT_EQ(server::parseCommandLine({"--max-connections", "500"}, &error)->options.maxConnections, 500);
    EXPECT_EQ(server::parseCommandLine({"--poll-us", "0"}, &error)->options.pollBeforeSleeping.count(), 0);
    EXPECT_EQ(server::parseCommandLine({"--poll-us", "100"}, &error)->options.pollBeforeSleeping.count(),
              100);
    EXPECT_EQ(server::parseCommandLine({}, &error)->options.pollBeforeSleeping.count(), 30);
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"--log-format", "xml"},
                                               {"--log-format"},
                                               {"--max-connections", "0"},
                                               {"--poll-us", "-1"},
                                               {"--poll-us", "5000"}}) {
        EXPECT_FALSE(server::parseCommandLine(bad, &error)) << bad[0];
    }
    EXPECT_EQ(server::versionText().rfind("tumblix-server ", 0), 0u);
}

// The server keeps its default store in the folder the game writes to, found by the same rule.
TEST(CommandLine, DefaultStoreIsInTheGamesDataFolder) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const std::string savedXdg = xdg ? xdg : "", savedHome = home ? home : "";
    struct Case {
        const char* xdg;
        const char* home;
        std::string url;
    };
    const std::vector<Case> cases = {
        {"/srv/xdg", "/home/p", "sqlite:/srv/xdg/tumblix/server.sqlite"},
        {"relative", "/home/p", "sqlite:/home/p/.local/share/tumblix/server.sqlite"},
        {nullptr, "/home/p", "sqlite:/home/p/.local/share/tumblix/server.sqlite"},
        {nullptr, nullptr, "sqlite:/tmp/tumblix-" + std::to_string(::getuid()) + "/server.sqlite"},
    };
    for (const Case& c : cases) {
        c.xdg ? ::setenv("XDG_DATA_HOME", c.xdg, 1) : ::unsetenv("XDG_DATA_HOME");
        c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
        EXPECT_EQ(server::defaultDatabaseUrl(), c.url);
    }
    // A store an earlier version left in its own folder is kept in use until the data folder has one.
    const std::filesystem::path xdgDir = std::filesystem::path(::testing::TempDir()) / "basics-xdg";
    std::filesystem::remove_all(xdgDir);
    std::filesystem::create_directories(xdgDir / "tumblix-vortan");
    std::ofstream(xdgDir / "tumblix-vortan" / "server.sqlite") << "x";
    ::setenv("XDG_DATA_HOME", xdgDir.c_str(), 1);
    EXPECT_EQ(server::defaultDatabaseUrl(),
              "sqlite:" + (xdgDir / "tumblix-vortan" / "server.sqlite").string());
    std::filesystem::create_directories(xdgDir / "tumblix");
    std::ofstream(xdgDir / "tumblix" / "server.sqlite") << "x";
    EXPECT_EQ(server::defaultDatabaseUrl(), "sqlite:" + (xdgDir / "tumblix" / "server.sqlite").string());
    std::filesystem::remove_all(xdgDir);
    xdg ? ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    home ? ::setenv("HOME", savedHome.c_str(), 1) : ::unsetenv("HOME");
}

TEST(DatabaseUrl, PasswordsAreRedacted) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"postgresql://u:secret@host:5432/db", "postgresql://u:***@host:5432/db"},
        {"postgresql://u@host/db", "postgresql://u@host/db"},
        {"postgresql://host/db?user=u&password=secret&sslmode=require",
         "postgresql://host/db?user=u&password=***&sslmode=require"},
        {"sqlite:/tmp/a.sqlite", "sqlite:/tmp/a.sqlite"},
    };
    for (const auto& [url, safe] : cases) EXPECT_EQ(server::redactDatabaseUrl(url), safe);
}

std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

TEST(Avatar, IsADeterministicRgbPngOfTheAskedSize) {
    const std::string png = server::renderAvatarPng("1001", 210, 120);
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(bigEndian(png, 16), 210u);
    EXPECT_EQ(bigEndian(png, 20), 120u);
    EXPECT_EQ(png[25], 2) << "colour type RGB, no alpha";
    EXPECT_EQ(server::renderAvatarPng("1001", 210, 120), png);
    EXPECT_NE(server::renderAvatarPng("1002", 210, 120), png);
    const std::string clamped = server::renderAvatarPng("x", 100000, 1);
    EXPECT_EQ(bigEndian(clamped, 16), 1024u);
    EXPECT_EQ(bigEndian(clamped, 20), 16u);
}

}  // namespace
