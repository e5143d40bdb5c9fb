// The tumblix-server program: its flags, and a graceful stop on SIGINT and SIGTERM.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <thread>

#include "http_fixture.h"

namespace http_test {

namespace {

struct ProgramRun {
    int exitCode = -1;
    std::string out;
};

ProgramRun runProgram(const std::string& args) {
    ProgramRun run;
    const std::string command = std::string(TUMBLIX_SERVER_APP) + " " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) run.out += buffer.data();
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A running server process with its standard output on a pipe.
class Process {
public:
    explicit Process(const std::vector<std::string>& args) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            ::close(fds[1]);
            std::vector<char*> argv;
            std::string program = TUMBLIX_SERVER_APP;
            argv.push_back(program.data());
            std::vector<std::string> copy = args;
            for (auto& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~Process() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }

    /// The next line of output, waiting at most the given time.
    std::string line(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (true) {
            if (const auto nl = buffered_.find('\n'); nl != std::string::npos) {
                std::string l = buffered_.substr(0, nl);
                buffered_.erase(0, nl + 1);
                return l;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return {};
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
            char chunk[256];
            const ssize_t n = ::read(out_, chunk, sizeof chunk);
            if (n <= 0) return {};
            buffered_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    /// The exit code once the process ends within the limit, else -1.
    int waitExit(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    bool reaped_ = false;
    std::string buffered_;
};

TEST(Program, HelpAndBadFlags) {
    const ProgramRun help = runProgram("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--listen HOST:PORT"), std::string::npos);
    EXPECT_NE(help.out.find("Development behaviour"), std::string::npos);
    for (const char* bad : {"--bogus", "--listen nowhere", "--db mysql://x"}) {
        const ProgramRun run = runProgram(bad);
        EXPECT_EQ(run.exitCode, 2) << bad;
        EXPECT_EQ(run.out.rfind("tumblix-server: ", 0), 0u) << run.out;
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << "one line: " << run.out;
    }
}

class ProgramStops : public ::testing::TestWithParam<int> {};

TEST_P(ProgramStops, OnSignalAfterServing) {
    const std::string folder = freshFolder("program-" + std::to_string(GetParam()));
    Process server({"--listen", "127.0.0.1:0", "--db", "sqlite:" + folder + "/s.sqlite", "--quiet"});
    const std::string first = server.line(std::chrono::seconds(10));
    const auto at = first.find("http://127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << first;
    const int port = std::stoi(first.substr(at + 17));

    httplib::Client client("127.0.0.1", port);
    const auto login =
        client.Post("/user/guestLogin", R"({"username":"Sig","uniqueID":"d"})", "application/json");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status, 200);

    ::kill(server.pid(), GetParam());
    EXPECT_EQ(server.waitExit(std::chrono::seconds(10)), 0);
    EXPECT_FALSE(client.Get("/health")) << "nothing answers any more";
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramStops, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::string(param.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

}  // namespace

}  // namespace http_test
