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
    // On the access log's stream and in its format, so that every line there reads the same way.
    const auto say = [format = line->options.accessLog](
                         const std::string& event, const std::string& text,
                         const std::vector<std::pair<std::string, std::string>>& fields = {}) {
        std::printf("%s\n", server::programLine(format, event, text, fields).c_str());
        std::fflush(stdout);
    };
    if (server.maxConnections() < line->options.maxConnections) {
        const std::string from = std::to_string(line->options.maxConnections);
        const std::string to = std::to_string(server.maxConnections());
        const std::string limit = std::to_string(static_cast<unsigned long long>(files.rlim_cur));
        say("connections-lowered",
            "--max-connections lowered from " + from + " to " + to + ": the open-file limit is " + limit,
            {{"from", from}, {"to", to}, {"fileLimit", limit}});
    }
    const std::string facebook = server.facebookLoginCheck();
    const char* facebookNote = facebook == "graph" ? "checked with Facebook"
                               : facebook == "trusted"
                                   ? "TRUSTED UNCHECKED (--trust-facebook-logins, development only)"
                                   : "refused (no Facebook app token)";
    const std::string cap = std::to_string(server.maxConnections());
    say("listening",
        "listening on " + server.url() + ", store " + server.storeDescription() + ", at most " + cap +
            " connections, Facebook logins " + facebookNote,
        {{"url", server.url()},
         {"store", server.storeDescription()},
         {"maxConnections", cap},
         {"facebookLogins", facebook}});

    int received = 0;
    sigwait(&stopSignals, &received);
    const std::string signal = received == SIGINT ? "SIGINT" : "SIGTERM";
    say("stopping", signal + " received, stopping", {{"signal", signal}});
    server.stop();
    say("stopped", "stopped");
    return 0;
}
