#pragma once
// Test support: a throw-away PostgreSQL cluster. initdb in a temporary folder, a server on a free
// loopback port, removed again when the object goes; it can be stopped and started again on the
// same port, as an outage. As root the cluster runs as the "postgres" system user, since initdb
// refuses to run as root.

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "loopback.hpp"
#include "run_process.hpp"

namespace testing_pg {

class PostgresCluster {
public:
    /// The folder of initdb, pg_ctl and postgres, or "" when PostgreSQL is not installed.
    static std::string findBinaries() {
        namespace fs = std::filesystem;
        std::error_code ec;
        for (const char* version : {"17", "16", "15", "14", "13"}) {
            const fs::path dir = fs::path("/usr/lib/postgresql") / version / "bin";
            if (fs::exists(dir / "initdb", ec) && fs::exists(dir / "pg_ctl", ec)) return dir.string();
        }
        return {};
    }

    PostgresCluster() = default;
    ~PostgresCluster() {
        stop();
        if (!folder_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(folder_, ec);
        }
    }
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    /// Creates and starts the cluster; false with the reason (and initdb's or pg_ctl's output).
    /// settings ("-c NAME=VALUE ...") override the defaults of a test cluster, which keeps nothing
    /// durable; port 0 picks a free one.
    bool start(const std::string& binaries, std::string* error, const std::string& settings = {},
               int port = 0) {
        binaries_ = binaries;
        settings_ = settings;
        char pattern[] = "/tmp/tumblix-pg-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            *error = "mkdtemp failed";
            return false;
        }
        folder_ = pattern;
        if (::geteuid() == 0) {
            const passwd* postgres = ::getpwnam("postgres");
            if (postgres == nullptr || ::chown(folder_.c_str(), postgres->pw_uid, postgres->pw_gid) != 0) {
                *error = "cannot hand " + folder_ + " to the postgres user";
                return false;
            }
            asUser_ = {"runuser", "-u", "postgres", "--"};
        }
        port_ = port != 0 ? port : testsupport::freeLoopbackPort();
        int status = 0;
        const std::string output = run(
            "initdb", {"-D", folder_ + "/data", "-A", "trust", "-U", "tumblix", "-E", "UTF8", "--no-sync"},
            &status);
        if (status != 0) {
            *error = "initdb failed: " + output;
            return false;
        }
        url_ = "postgresql://tumblix@127.0.0.1:" + std::to_string(port_) + "/postgres";
        return restart(error);
    }

    /// Starts the stopped cluster again on its port.
    bool restart(std::string* error) {
        const std::string options = "-p " + std::to_string(port_) + " -k " + folder_ +
                                    " -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off"
                                    " -c full_page_writes=off -c max_connections=60 " +
                                    settings_;
        int status = 0;
        const std::string output =
            run("pg_ctl",
                {"-D", folder_ + "/data", "-l", folder_ + "/log", "-w", "-t", "30", "-o", options, "start"},
                &status);
        if (status != 0) {
            *error = "pg_ctl start failed: " + output;
            return false;
        }
        running_ = true;
        return true;
    }

    /// Stops the server at once, dropping its connections.
    void stop() {
        int status = 0;
        if (running_) run("pg_ctl", {"-D", folder_ + "/data", "-m", "immediate", "-w", "stop"}, &status);
        running_ = false;
    }

    /// "postgresql://tumblix@127.0.0.1:PORT/postgres".
    std::string url() const { return url_; }
    /// The same database through the server's Unix socket, which lies in the cluster's folder.
    std::string socketUrl() const {
        return "postgresql://tumblix@/postgres?host=" + folder_ + "&port=" + std::to_string(port_);
    }

private:
    /// Runs one of PostgreSQL's programs (as the postgres user when we are root); its output and
    /// errors together.
    std::string run(const std::string& tool, const std::vector<std::string>& args, int* status) const {
        std::vector<std::string> argv = asUser_;
        argv.push_back(binaries_ + "/" + tool);
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string program = argv.front();
        argv.erase(argv.begin());
        const testsupport::ProcessResult result = testsupport::runProcess(program, argv, scratch_.path());
        *status = result.exitCode;
        return result.out + result.err;
    }

    std::string binaries_;
    std::string settings_;
    std::string folder_;
    std::vector<std::string> asUser_;  // command prefix running as the postgres user, or none
    testsupport::TempDir scratch_;     // where the programs' output is caught
    std::string url_;
    int port_ = 0;
    bool running_ = false;
};

}  // namespace testing_pg
