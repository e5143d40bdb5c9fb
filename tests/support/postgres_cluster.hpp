#pragma once
// Test support: a throw-away PostgreSQL cluster. initdb in a temporary folder, a server on a free
// loopback port, removed again when the object goes; it can be stopped and started again on the
// same port, as an outage. As root the cluster runs as the "postgres" system user, since initdb
// refuses to run as root.

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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
    bool start(const std::string& binaries, std::string* error) {
        binaries_ = binaries;
        char pattern[] = "/tmp/tumblix-pg-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            *error = "mkdtemp failed";
            return false;
        }
        folder_ = pattern;
        if (::geteuid() == 0) {
            const std::string chown = "chown postgres: " + folder_;
            if (std::system(chown.c_str()) != 0) {
                *error = "cannot hand " + folder_ + " to the postgres user";
                return false;
            }
            asUser_ = "runuser -u postgres -- ";
        }
        port_ = freeLoopbackPort();
        int status = 0;
        const std::string output =
            run(asUser_ + binaries_ + "/initdb -D " + folder_ + "/data -A trust -U tumblix -E UTF8 --no-sync",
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
                                    " -c full_page_writes=off -c max_connections=60";
        int status = 0;
        const std::string output = run(asUser_ + binaries_ + "/pg_ctl -D " + folder_ + "/data -l " + folder_ +
                                           "/log -w -t 30 -o '" + options + "' start",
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
        if (running_)
            run(asUser_ + binaries_ + "/pg_ctl -D " + folder_ + "/data -m immediate -w stop", &status);
        running_ = false;
    }

    /// "postgresql://tumblix@127.0.0.1:PORT/postgres".
    std::string url() const { return url_; }

private:
    static int freeLoopbackPort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(fd);
        return port;
    }

    std::string run(const std::string& command, int* status) const {
        std::string output;
        FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
        if (pipe == nullptr) {
            *status = -1;
            return "popen failed";
        }
        std::array<char, 512> buffer{};
        while (std::fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
        const int raw = ::pclose(pipe);
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return output;
    }

    std::string binaries_;
    std::string folder_;
    std::string asUser_;  // command prefix running as the postgres user, or ""
    std::string url_;
    int port_ = 0;
    bool running_ = false;
};

}  // namespace testing_pg
