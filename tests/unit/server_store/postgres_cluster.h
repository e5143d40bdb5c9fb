#pragma once
// A throw-away PostgreSQL cluster for tests: initdb in a temporary folder, a server on a free
// loopback port, removed again when the object goes. As root the cluster runs as the "postgres"
// system user, since initdb refuses to run as root.

#include <string>

namespace testing_pg {

class PostgresCluster {
public:
    /// The folder of initdb, pg_ctl and postgres, or "" when PostgreSQL is not installed.
    static std::string findBinaries();

    PostgresCluster() = default;
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    /// Creates and starts the cluster; false with the reason (and initdb's or pg_ctl's output).
    bool start(const std::string& binaries, std::string* error);
    /// "postgresql://tumblix@127.0.0.1:PORT/postgres".
    std::string url() const { return url_; }

private:
    std::string run(const std::string& command, int* status) const;
    std::string binaries_;
    std::string folder_;
    std::string asUser_;  // command prefix running as the postgres user, or ""
    std::string url_;
    bool running_ = false;
};

}  // namespace testing_pg
