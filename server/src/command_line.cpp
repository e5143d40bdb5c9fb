#include "server/command_line.h"

#include <unistd.h>

#include <boost/asio/ip/address.hpp>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "access_log.h"
#include "server/json.h"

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

/// The environment variable that may hold the Facebook app's access token.
constexpr const char* kAppTokenVariable = "TUMBLIX_FACEBOOK_APP_TOKEN";

std::string trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    std::size_t first = 0;
    while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    return text.substr(first);
}

bool readSecretFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = trimmed(text.str());
    return !out.empty();
}

// The Facebook verifier's settings: the app token from its file, else from the environment; the
// app id from its flag, else from an app token of the form APP_ID|SECRET. Neither the token nor
// any part of it appears in an error.
std::optional<std::string> settleFacebook(CommandLine& line, const std::string& tokenFile, bool trusted,
                                          bool urlGiven) {
    GraphVerifierOptions& graph = line.options.facebookGraph;
    if (!tokenFile.empty()) {
        if (!readSecretFile(tokenFile, graph.appToken))
            return "--facebook-app-token-file: cannot read a token from " + tokenFile;
    } else if (const char* value = std::getenv(kAppTokenVariable); value != nullptr) {
        graph.appToken = trimmed(value);
    }
    if (graph.appToken.empty()) {
        if (urlGiven || !graph.appId.empty())
            return std::string("the Facebook check needs the app token (--facebook-app-token-file or ") +
                   kAppTokenVariable + ")";
        line.options.facebook.trusted = trusted;
        return std::nullopt;
    }
    if (trusted) return "--trust-facebook-logins is for a server with no Facebook app token";
    if (graph.appId.empty()) {
        const auto bar = graph.appToken.find('|');
        if (bar != std::string::npos && bar > 0) graph.appId = graph.appToken.substr(0, bar);
    }
    if (graph.appId.empty()) return "the Facebook check needs --facebook-app-id";
    return std::nullopt;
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

// Only the game's data folder is made: a folder named by the operator that is not there is more
// likely a mistyped path than a wish for a new tree of folders holding the store.
bool prepareDatabaseFolder(const std::string& url, std::string* error) {
    if (url.rfind("sqlite:", 0) != 0) return true;
    const std::filesystem::path folder = std::filesystem::path(url.substr(7)).parent_path();
    if (folder.empty()) return true;
    std::error_code ec;
    if ((folder / "").lexically_normal() != std::filesystem::path(defaultDataFolder()).lexically_normal()) {
        if (std::filesystem::is_directory(folder, ec)) return true;
        if (error)
            *error = "the folder " + folder.string() + " of the store " + url.substr(7) + " does not exist";
        return false;
    }
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        if (error) *error = "cannot create " + folder.string() + ": " + ec.message();
        return false;
    }
    return true;
}

std::string programLine(LogFormat format, const std::string& event, const std::string& text,
                        const std::vector<std::pair<std::string, std::string>>& fields) {
    if (format != LogFormat::Json) return "tumblix-server: " + text;
    Json line = Json::object();
    line.set("time", isoTime(std::chrono::system_clock::now())).set("event", event);
    for (const auto& [name, value] : fields) line.set(name, value);
    return line.set("message", text).dump();
}

std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args, std::string* error) {
    CommandLine line;
    line.options.port = kDefaultPort;
    line.options.logFailures = true;
    line.options.accessLog = LogFormat::Text;
    bool quiet = false;
    bool trustFacebook = false;
    bool graphUrlGiven = false;
    std::string appTokenFile;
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
            flag != "--max-connections" && flag != "--poll-us" && flag != "--loops" && flag != "--cache-mb" &&
            flag != "--trust-facebook-logins" && flag != "--facebook-graph-url" &&
            flag != "--facebook-app-id" && flag != "--facebook-app-token-file" &&
            flag != "--signups-per-minute" && flag != "--trusted-proxy" && flag != "--verifier" &&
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
        if (flag == "--trust-facebook-logins") {
            trustFacebook = true;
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
        } else if (flag == "--loops") {
            if (!parseInteger(value, 1, 256, number)) return bad("--loops expects 1 to 256, got " + value);
            line.options.ioThreads = static_cast<int>(number);
        } else if (flag == "--cache-mb") {
            if (!parseInteger(value, 1, 1 << 20, number))
                return bad("--cache-mb expects 1 to 1048576, got " + value);
            line.options.storeCacheMiB = number;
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
        } else if (flag == "--facebook-graph-url") {
            if (value.rfind("https://", 0) != 0 && value.rfind("http://", 0) != 0)
                return bad("--facebook-graph-url expects an http:// or https:// address, got " + value);
            line.options.facebookGraph.graphUrl = value;
            graphUrlGiven = true;
        } else if (flag == "--facebook-app-id") {
            if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
                return bad("--facebook-app-id expects the app's numeric id, got " + value);
            line.options.facebookGraph.appId = value;
        } else if (flag == "--facebook-app-token-file") {
            appTokenFile = value;
        } else if (flag == "--signups-per-minute") {
            if (!parseInteger(value, 0, 100000, number))
                return bad("--signups-per-minute expects 0 to 100000, got " + value);
            line.options.signups = {static_cast<int>(number), static_cast<int>(2 * number)};
        } else if (flag == "--trusted-proxy") {
            boost::system::error_code ec;
            boost::asio::ip::make_address(value, ec);
            if (ec) return bad("--trusted-proxy expects an IP address, got " + value);
            line.options.trustedProxies.push_back(value);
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
    if (auto why = settleFacebook(line, appTokenFile, trustFacebook, graphUrlGiven)) return bad(*why);
    if (line.options.database.empty()) line.options.database = defaultDatabaseUrl();
    if (line.options.verifier.empty()) line.options.verifier = verifierBesideThisProgram();
    return line;
}

std::string versionText() {
    return std::string("tumblix-server ") + TUMBLIX_VERSION + "\n";
}

std::string usageText() {
    return "usage: tumblix-server [--listen HOST:PORT] [--db sqlite:FILE | --db postgresql://...]\n"
           "                      [--loops N] [--threads N] [--connections N] [--cache-mb N]\n"
           "                      [--max-connections N] [--poll-us N]\n"
           "                      [--seed N] [--grant-lives USER:N] [--log-format text|json] [--quiet]\n"
           "                      [--facebook-app-token-file FILE] [--facebook-app-id ID]\n"
           "                      [--facebook-graph-url URL] [--trust-facebook-logins]\n"
           "                      [--signups-per-minute N] [--trusted-proxy ADDRESS]\n"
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
           "  --loops N            event-loop threads serving the connections (default: one for each\n"
           "                       processor, up to 16); idle and slow connections hold none, and\n"
           "                       the reads of a SQLite store run on them\n"
           "  --threads N          worker threads running the store work that may wait: writes, reads\n"
           "                       of PostgreSQL (default: one for each processor, up to 16)\n"
           "  --connections N      store connections shared by the loops and workers (default: SQLite\n"
           "                       one for each loop and two more, PostgreSQL one for each loop and\n"
           "                       worker)\n"
           "  --cache-mb N         MiB of page cache a SQLite store's connections hold together,\n"
           "                       however many there are (default " +
           std::to_string(kDefaultCacheMiB) +
           "); pages beyond it are read from\n"
           "                       the kernel's cache of the file\n"
           "  --max-connections N  open client connections beyond this are answered 503 (default 10000;\n"
           "                       lowered at start, with a line saying so, to what the open-file limit\n"
           "                       leaves room for beside the store, the logs and the Facebook check)\n"
           "  --poll-us N          microseconds an event loop out of work keeps looking for more before\n"
           "                       it sleeps (default 30; at most half the processors look at once);\n"
           "                       answers a few busy connections sooner, 0 sleeps at once\n"
           "  --seed N             seed of the random-opponent choice (default: random)\n"
           "  --grant-lives USER:N grant N lives to player USER, handed over by the player's next\n"
           "                       life update (repeatable)\n"
           "  --log-format F       the access log on standard output, one line per request: text\n"
           "                       (TIME PEER METHOD PATH STATUS BYTES MICROSECONDS, the default) or json\n"
           "  --quiet              no access log and no failure lines\n"
           "  --facebook-app-token-file FILE\n"
           "                       the Facebook app's access token, read from FILE (else from the\n"
           "                       environment variable TUMBLIX_FACEBOOK_APP_TOKEN); with it every\n"
           "                       Facebook login is checked with the Graph API's debug_token\n"
           "  --facebook-app-id ID our app's id (default: the part of an APP_ID|SECRET token before |)\n"
           "  --facebook-graph-url URL\n"
           "                       the Graph API's address (default https://graph.facebook.com)\n"
           "  --trust-facebook-logins\n"
           "                       with no app token, take Facebook logins as the client presents them\n"
           "                       (development only: anyone who knows a Facebook id becomes that player)\n"
           "  --signups-per-minute N\n"
           "                       new guest accounts one client address may make a minute, with bursts\n"
           "                       of twice that (default 10, bursts of 20; 0 for no limit)\n"
           "  --trusted-proxy ADDRESS\n"
           "                       a proxy whose X-Forwarded-For names the client (repeatable); any\n"
           "                       other sender's X-Forwarded-For is ignored\n"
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
           "Environment: XDG_DATA_HOME, else HOME, locates the default data folder;\n"
           "TUMBLIX_FACEBOOK_APP_TOKEN may hold the Facebook app token (never give it on the command line).\n"
           "\n"
           "Logins: each login answers with a token the device sends back as \"Authorization: Bearer\n"
           "TOKEN\"; a request about a player is refused unless it carries one of that player's live\n"
           "tokens, and a logout ends the token it was sent with. The store keeps only their hashes.\n"
           "\n"
           "Facebook logins: with an app token each login's access token is checked with Facebook (a\n"
           "valid answer is kept until the token expires, an hour at most); one that does not check out\n"
           "is refused and changes nothing. With no app token Facebook logins are refused, unless\n"
           "--trust-facebook-logins is given (the start-up line and /metrics say so). Only a login that\n"
           "proved who the player is gets the stored e-mail in its answer. A player's Facebook friends\n"
           "are all the other Facebook players of this server.\n"
           "\n"
           "Sign-ups: new guest accounts are limited per client address (--signups-per-minute); a refused\n"
           "sign-up is answered status 0 with a message and counted in /metrics. Players logging in again\n"
           "are never limited.\n"
           "\n"
           "SIGINT or SIGTERM finish the requests under way and stop the server.\n";
}

}  // namespace server
