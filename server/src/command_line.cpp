#include "server/command_line.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace server {

std::string verifierBesideThisProgram() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "tumblix";
    return (self.parent_path() / "tumblix").string();
}

namespace {

constexpr int kDefaultPort = 8080;

bool parseInteger(const std::string& text, std::int64_t min, std::int64_t max, std::int64_t& out) {
    if (text.empty() || text.size() > 18) return false;
    std::size_t at = text[0] == '-' ? 1 : 0;
    if (at == text.size() || text.find_first_not_of("0123456789", at) != std::string::npos) return false;
    out = std::stoll(text);
    return out >= min && out <= max;
}

// HOST:PORT, [IPV6]:PORT, or a bare port.
bool parseListen(const std::string& text, std::string& host, int& port) {
    std::string portText = text;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
        host = text.substr(1, close - 1);
        portText = text.substr(close + 2);
    } else if (const auto colon = text.rfind(':'); colon != std::string::npos) {
        host = text.substr(0, colon);
        portText = text.substr(colon + 1);
    }
    std::int64_t value = 0;
    if (host.empty() || !parseInteger(portText, 0, 65535, value)) return false;
    port = static_cast<int>(value);
    return true;
}

}  // namespace

std::string defaultDataFolder() {
    // The game's own rule for its writable folder, so that both programs keep their data together.
    const auto absolute = [](const char* path) { return path != nullptr && path[0] == '/'; };
    std::filesystem::path dir;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); absolute(xdg)) {
        dir = std::filesystem::path(xdg) / "tumblix";
    } else if (const char* home = std::getenv("HOME"); absolute(home)) {
        dir = std::filesystem::path(home) / ".local" / "share" / "tumblix";
    } else {
        dir = "/tmp/tumblix-" + std::to_string(::getuid());
    }
    return dir.string() + "/";
}

std::string defaultDatabaseUrl() {
    // Earlier versions kept the store in a folder of their own; a store found there is used until
    // the operator moves it, rather than starting over with an empty one.
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".local" / "share";
    }
    const std::string current = defaultDataFolder() + "server.sqlite";
    std::error_code ec;
    if (!base.empty()) {
        const std::filesystem::path earlier = base / "tumblix-vortan" / "server.sqlite";
        if (std::filesystem::exists(earlier, ec) && !std::filesystem::exists(current, ec))
            return "sqlite:" + earlier.string();
    }
    return "sqlite:" + current;
}

bool prepareDatabaseFolder(const std::string& url, std::string* error) {
    if (url.rfind("sqlite:", 0) != 0) return true;
    const std::filesystem::path folder = std::filesystem::path(url.substr(7)).parent_path();
    if (folder.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        if (error) *error = "cannot create " + folder.string() + ": " + ec.message();
        return false;
    }
    return true;
}

std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args, std::string* error) {
    CommandLine line;
    line.options.port = kDefaultPort;
    line.options.logFailures = true;
    line.options.accessLog = LogFormat::Text;
    bool quiet = false;
    const auto bad = [error](const std::string& why) -> std::optional<CommandLine> {
        if (error) *error = why;
        return std::nullopt;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (flag == "--help" || flag == "-h") {
            line.help = true;
            continue;
        }
        if (flag == "--version") {
            line.version = true;
            continue;
        }
        if (flag != "--listen" && flag != "--db" && flag != "--threads" && flag != "--grant-lives" &&
            flag != "--seed" && flag != "--quiet" && flag != "--connections" && flag != "--log-format" &&
            flag != "--max-connections" && flag != "--poll-us" && flag != "--verifier" &&
            flag != "--verifiers" && flag != "--accept-unverified")
            return bad("unknown flag " + flag + " (see --help)");
        if (flag == "--accept-unverified") {
            line.options.acceptUnverified = true;
            continue;
        }
        if (flag == "--quiet") {
            line.options.logFailures = false;
            quiet = true;
            continue;
        }
        if (i + 1 >= args.size()) return bad(flag + " needs a value");
        const std::string& value = args[++i];
        std::int64_t number = 0;
        if (flag == "--listen") {
            if (!parseListen(value, line.options.host, line.options.port))
                return bad("--listen expects HOST:PORT, got " + value);
        } else if (flag == "--db") {
            if (value.rfind("sqlite:", 0) != 0 && value.rfind("postgresql://", 0) != 0 &&
                value.rfind("postgres://", 0) != 0)
                return bad("--db expects sqlite:FILE or postgresql://...");
            if (value == "sqlite:") return bad("--db sqlite: needs a file name");
            line.options.database = value;
        } else if (flag == "--threads") {
            if (!parseInteger(value, 1, 256, number)) return bad("--threads expects 1 to 256, got " + value);
            line.options.threads = static_cast<int>(number);
        } else if (flag == "--connections") {
            if (!parseInteger(value, 1, 256, number))
                return bad("--connections expects 1 to 256, got " + value);
            line.options.storeConnections = static_cast<int>(number);
        } else if (flag == "--log-format") {
            if (value != "text" && value != "json")
                return bad("--log-format expects text or json, got " + value);
            line.options.accessLog = value == "json" ? LogFormat::Json : LogFormat::Text;
        } else if (flag == "--max-connections") {
            if (!parseInteger(value, 1, 1000000, number))
                return bad("--max-connections expects 1 to 1000000, got " + value);
            line.options.maxConnections = static_cast<int>(number);
        } else if (flag == "--poll-us") {
            if (!parseInteger(value, 0, 1000, number))
                return bad("--poll-us expects 0 to 1000, got " + value);
            line.options.pollBeforeSleeping = std::chrono::microseconds(number);
        } else if (flag == "--verifier") {
            if (value.empty()) return bad("--verifier expects a program");
            line.options.verifier = value;
        } else if (flag == "--verifiers") {
            if (!parseInteger(value, 1, 256, number))
                return bad("--verifiers expects 1 to 256, got " + value);
            line.options.verifiers = static_cast<int>(number);
        } else if (flag == "--seed") {
            if (!parseInteger(value, 0, INT64_MAX, number))
                return bad("--seed expects a number, got " + value);
            line.options.seed = static_cast<std::uint64_t>(number);
        } else {
            const auto colon = value.find(':');
            std::int64_t user = 0;
            if (colon == std::string::npos || !parseInteger(value.substr(0, colon), 1, INT64_MAX, user) ||
                !parseInteger(value.substr(colon + 1), 1, 1000, number))
                return bad("--grant-lives expects USER:N (N from 1 to 1000), got " + value);
            line.grants.emplace_back(user, number);
        }
    }
    if (quiet) line.options.accessLog = LogFormat::None;
    if (line.options.database.empty()) line.options.database = defaultDatabaseUrl();
    if (line.options.verifier.empty()) line.options.verifier = verifierBesideThisProgram();
    return line;
}

std::string versionText() {
    return std::string("tumblix-server ") + TUMBLIX_VERSION + "\n";
}

std::string usageText() {
    return "usage: tumblix-server [--listen HOST:PORT] [--db sqlite:FILE | --db postgresql://...]\n"
           "                      [--threads N] [--connections N] [--max-connections N] [--poll-us N]\n"
           "                      [--seed N] [--grant-lives USER:N] [--log-format text|json] [--quiet]\n"
           "                      [--verifier PATH] [--verifiers N] [--accept-unverified]\n"
           "                      [--version] [--help]\n"
           "\n"
           "The reference game server of Tumblix Vortan: the game's JSON-over-HTTP protocol with real "
           "storage.\n"
           "\n"
           "  --listen HOST:PORT   address to listen on (default 127.0.0.1:" +
           std::to_string(kDefaultPort) +
           "; port 0 picks a free one)\n"
           "  --db sqlite:FILE     SQLite store in a file, WAL mode (default " +
           defaultDatabaseUrl() +
           ",\n"
           "                       in the game's data folder)\n"
           "  --db postgresql://USER[:PASSWORD]@HOST[:PORT]/DATABASE\n"
           "                       PostgreSQL store; several server processes may share one database\n"
           "  --threads N          worker threads running the requests' store work (default 16); idle\n"
           "                       and slow connections hold none\n"
           "  --connections N      store connections shared by the workers (default: one for each\n"
           "                       worker and event loop)\n"
           "  --max-connections N  open client connections beyond this are answered 503 (default 10000)\n"
           "  --poll-us N          microseconds an event loop out of work keeps looking for more before\n"
           "                       it sleeps (default 30; at most half the processors look at once);\n"
           "                       answers a few busy connections sooner, 0 sleeps at once\n"
           "  --seed N             seed of the random-opponent choice (default: random)\n"
           "  --grant-lives USER:N grant N lives to player USER, handed over by the player's next\n"
           "                       life update (repeatable)\n"
           "  --log-format F       the access log on standard output, one line per request: text\n"
           "                       (TIME PEER METHOD PATH STATUS BYTES MICROSECONDS, the default) or json\n"
           "  --quiet              no access log and no failure lines\n"
           "  --verifier PATH      the program a best score or race result is played again in before\n"
           "                       it is believed (default: tumblix beside this program)\n"
           "  --verifiers N        verifier processes kept ready (default half the processors, at\n"
           "                       least 1); each may use 2 GiB of memory and 20 s of CPU\n"
           "  --accept-unverified  believe a best score or race result sent without a replay, as\n"
           "                       sent: anyone may then claim any score or race time (results that\n"
           "                       carry a replay are still verified)\n"
           "  --version            the version, then exit\n"
           "  --help               this text\n"
           "\n"
           "Endpoints: POST /user/... and /game/... (the game protocol); GET /health (alive),\n"
           "GET /ready (the store answers; 503 when it does not), GET /metrics (Prometheus text),\n"
           "GET /ID/picture?type=normal&height=H&width=W (a generated profile picture).\n"
           "\n"
           "Limits: a request must arrive whole within 10 s; its line within 8 KiB (else 414), its\n"
           "headers within 32 KiB and 100 fields (else 431), its body within 64 KiB (else 413).\n"
           "\n"
           "Environment: XDG_DATA_HOME, else HOME, locates the default data folder.\n"
           "\n"
           "Logins: each login answers with a token the device sends back as \"Authorization: Bearer\n"
           "TOKEN\"; a request about a player is refused unless it carries one of that player's live\n"
           "tokens, and a logout ends the token it was sent with. The store keeps only their hashes.\n"
           "\n"
           "Development behaviour: there is no social network behind this server. Facebook logins are\n"
           "accepted as the client presents them (the access token is not checked), and a player's\n"
           "Facebook friends are all the other Facebook players of this server; run it on loopback or\n"
           "behind a proxy that checks Facebook logins before trusting it with them.\n"
           "\n"
           "SIGINT or SIGTERM finish the requests under way and stop the server.\n";
}

}  // namespace server
