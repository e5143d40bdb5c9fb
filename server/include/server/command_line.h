#pragma once
// The command line of tumblix-server.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/server.h"

namespace server {

struct CommandLine {
    ServerOptions options;
    bool help = false;
    bool version = false;
    /// --grant-lives USER:N, applied to the store before serving.
    std::vector<std::pair<std::int64_t, std::int64_t>> grants;
};

/// Parses the arguments after the program name; nullopt with a one-line reason on a bad flag.
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args, std::string* error);

/// The game binary beside the running program, which verifies results with --verify.
std::string verifierBesideThisProgram();

/// The text of --help.
std::string usageText();

/// "tumblix-server VERSION\n".
std::string versionText();

/// The game's data folder, with a slash at the end: $XDG_DATA_HOME/tumblix/, else
/// ~/.local/share/tumblix/, else /tmp/tumblix-UID/.
std::string defaultDataFolder();

/// sqlite: with server.sqlite in the default data folder: the store the game's embedded server uses.
/// A store left by an earlier version in $XDG_DATA_HOME/tumblix-vortan/ (or ~/.local/share/...) is
/// used instead while the data folder has none.
std::string defaultDatabaseUrl();

/// Makes sure the folder that will hold a sqlite: store's file is there: the game's data folder is
/// created when missing; any other folder was named by the operator and must exist. False with the
/// reason otherwise.
bool prepareDatabaseFolder(const std::string& url, std::string* error);

/// A line the program prints about itself on standard output, beside the access log and in its
/// format: "tumblix-server: TEXT", or with --log-format json one JSON object with the members time,
/// event, the `fields` in order and message (TEXT). No line break at the end.
std::string programLine(LogFormat format, const std::string& event, const std::string& text,
                        const std::vector<std::pair<std::string, std::string>>& fields = {});

}  // namespace server
