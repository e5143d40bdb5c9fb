// tumblix-server: the reference game server as a program. Serves until SIGINT or SIGTERM, then
// finishes the requests under way and exits 0.

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "server/command_line.h"
#include "server/server.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto line = server::parseCommandLine(args, &error);
    if (!line) {
        std::fprintf(stderr, "tumblix-server: %s\n", error.c_str());
        return 2;
    }
    if (line->help) {
        std::fputs(server::usageText().c_str(), stdout);
        return 0;
    }
    if (line->version) {
        std::fputs(server::versionText().c_str(), stdout);
        return 0;
    }
    // Each open connection is a descriptor: allow as many as the system lets this process have.
    // The server then lowers its connection cap to what this limit leaves room for.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &files) != 0) ::getrlimit(RLIMIT_NOFILE, &files);
    }

    // The signals are taken by sigwait below; blocked before any thread starts, so every worker
    // inherits the mask and none is interrupted by them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    server::Server server(line->options);
    if (!server.start(&error)) {
        std::fprintf(stderr, "tumblix-server: %s\n", error.c_str());
        return 1;
    }
    for (const auto& [user, lives] : line->grants) {
        if (!server.grantLives(user, lives))
            std::fprintf(stderr, "tumblix-server: no player %lld\n", static_cast<long long>(user));
    }
    if (server.maxConnections() < line->options.maxConnections) {
        std::printf("tumblix-server: --max-connections lowered from %d to %d: the open-file limit is %llu\n",
                    line->options.maxConnections, server.maxConnections(),
                    static_cast<unsigned long long>(files.rlim_cur));
    }
    const std::string facebook = server.facebookLoginCheck();
    const char* facebookNote = facebook == "graph" ? "checked with Facebook"
                               : facebook == "trusted"
                                   ? "TRUSTED UNCHECKED (--trust-facebook-logins, development only)"
                                   : "refused (no Facebook app token)";
    std::printf("tumblix-server: listening on %s, store %s, at most %d connections, Facebook logins %s\n",
                server.url().c_str(), server.storeDescription().c_str(), server.maxConnections(),
                facebookNote);
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    std::printf("tumblix-server: %s received, stopping\n", received == SIGINT ? "SIGINT" : "SIGTERM");
    server.stop();
    std::printf("tumblix-server: stopped\n");
    return 0;
}
