// The game against a game server that tries to exhaust it: a guest logs in as a person would,
// the server answers with a flood, and the run goes on to its last frame with the login failed.

#include <gtest/gtest.h>

#include <fstream>

#include "hostile_http_server.hpp"
#include "menus_script.hpp"
#include "run_process.hpp"

namespace {

using testsupport::HostileHttpServer;

TEST(GameAgainstAHostileServer, AFloodedLoginFailsAndTheRunGoesOn) {
    for (const auto behaviour :
         {HostileHttpServer::Behaviour::gzipBomb, HostileHttpServer::Behaviour::endlessChunked,
          HostileHttpServer::Behaviour::announcedGiant}) {
        HostileHttpServer hostile(behaviour);
        testsupport::TempDir dir;
        menus_flow::Script script;
        script.tap(200, menus_flow::kPlayAsGuest)
            .tap(205, menus_flow::kUserNameBox)
            .type(207, "Alice")
            .key(208, "return")
            .tap(210, menus_flow::kGuestLogin);
        // The host reports the network up, so the login itself goes to the hostile server.
        std::ofstream(dir.file("host.json")) << R"({"network": true})";
        const auto result = testsupport::runProcess(
            TUMBLIX_APP,
            {"--headless", "--frames", "300", "--now", "1700000000", "--seed", "5", "--data-dir",
             dir.file("data"), "--server", hostile.url(), "--input", script.write(dir.file("input.json")),
             "--host", dir.file("host.json"), "--report", dir.file("report.json")},
            dir.path());
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const auto report = engine::Value::parseJson(testsupport::readFile(dir.file("report.json")));
        ASSERT_TRUE(report);
        EXPECT_EQ((*report)["frames"].asInt(), 300) << "the run reached its last frame";
        bool loginFailed = false;
        for (const auto& event : (*report)["events"].items()) {
            if (event["type"].asString() == "response" && event["kind"].asInt() == 1) {
                loginFailed = event["tail"].asString() != "success";
            }
        }
        EXPECT_TRUE(loginFailed) << (*report)["events"].toJson();
        EXPECT_NE(testsupport::readFile(dir.file("report.json")).find("answer larger than 1048576 bytes"),
                  std::string::npos)
            << "the report's log says why";
        EXPECT_EQ((*report)["prefs"]["KEY_LOGIN"].asBool(false), false);
    }
}

}  // namespace
