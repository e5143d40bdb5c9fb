/*
 * Turns the command line into an Options value, or into an error message when something in it is
 * wrong. parseOptions walks the arguments once and hands the text of a value to a small parser,
 * which returns false on malformed text; where a bare refusal would say too little, the parser
 * also gives a reason that goes into the message. Conflicts between flags are checked only after
 * the whole line is read, so the order of flags does not matter. Those later checks depend on
 * their own order: frame counts the user gave are examined before defaults are filled in, and
 * captures are compared with the final count. The functions keep no state between calls, and the
 * pointers for errors and reasons must not be null, as they are written without a check.
 */
#include "harness_options.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/core/log.hpp"
#include "replay_verification.hpp"

namespace harness {
namespace {

// At the 1/60 s a frame that the help text gives for the clock, 600 frames are 10 seconds of play.
// The help text spells the number out by itself, so a change here needs one there too.
constexpr std::uint64_t kDefaultHeadlessFrames = 600;

// Accepts plain decimal digits and nothing else: from_chars skips no spaces and takes no plus
// sign, and for an unsigned type no minus sign either.
bool parseUnsigned(const std::string& text, std::uint64_t* out) {
    if (text.empty()) return false;
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, *out);
    // Both tests are needed. ec reports text without digits or a number beyond 64 bits, while ptr
    // tells where reading stopped: "12x" gives 12 with no error, but ptr is left at the x, so the
    // text is refused.
    return ec == std::errc() && ptr == end;
}

// Works as parseUnsigned does but also takes a leading minus sign. The range is that of long long;
// a caller that needs a narrower one checks it afterwards, as parsePref does.
bool parseSigned(const std::string& text, long long* out) {
    if (text.empty()) return false;
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, *out);
    return ec == std::errc() && ptr == end;
}

// from_chars ignores the locale, so the decimal separator is a dot even where the player's country
// writes a comma.
bool parseReal(const std::string& text, double* out) {
    if (text.empty()) return false;
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, *out);
    // from_chars also reads "inf" and "nan" as numbers; isfinite keeps them out, so callers can
    // compare the result without thinking of NaN.
    return ec == std::errc() && ptr == end && std::isfinite(*out);
}

bool parseCapture(const std::string& text, FrameCapture* out) {
    // Splits at the first colon, so the path may hold more of them: "12:out:a.png" is frame 12 and
    // path "out:a.png". A missing colon or an empty path is refused.
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon + 1 >= text.size()) return false;
    // The comma expression assigns the path only once the frame number has parsed, and yields
    // true. Frame 0 passes here; parseOptions refuses it with its own message.
    return parseUnsigned(text.substr(0, colon), &out->frame) && (out->path = text.substr(colon + 1), true);
}

bool parseSize(const std::string& text, int* width, int* height) {
    const auto x = text.find('x');
    std::uint64_t w = 0;
    std::uint64_t h = 0;
    // The test for npos must come first: without an x, x + 1 would wrap round to 0 and the whole
    // text would be parsed as the height. A missing number, as in "x640", fails because
    // parseUnsigned refuses empty text.
    if (x == std::string::npos || !parseUnsigned(text.substr(0, x), &w) ||
        !parseUnsigned(text.substr(x + 1), &h)) {
        return false;
    }
    // The limits are checked on the 64-bit values, before the casts, so a huge number cannot be
    // cut down to an int that looks valid. Both ends are allowed, and width and height stay
    // untouched on failure.
    if (w < 64 || h < 64 || w > 8192 || h > 8192) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

// KEY=TYPE:VALUE, TYPE one of bool, int, float, string.
bool parsePref(const std::string& text, PrefPreset* out, std::string* why) {
    // The colon is searched for only after the equals sign, so a key may hold one: "a:b=int:5"
    // gives key "a:b", type "int" and value "5". Further equals signs and colons belong to the
    // value.
    const auto equals = text.find('=');
    const auto colon = equals == std::string::npos ? std::string::npos : text.find(':', equals);
    // An equals sign in first place means an empty key, which is refused; an empty value is left
    // to the type to judge, and only string takes it.
    if (equals == 0 || equals == std::string::npos || colon == std::string::npos) {
        *why = "expected KEY=TYPE:VALUE";
        return false;
    }
    out->key = text.substr(0, equals);
    const std::string type = text.substr(equals + 1, colon - equals - 1);
    const std::string value = text.substr(colon + 1);
    if (type == "bool") {
        out->type = PrefPreset::Type::boolean;
        if (value != "true" && value != "false") {
            *why = "a bool is true or false";
            return false;
        }
        out->boolValue = value == "true";
    } else if (type == "int") {
        out->type = PrefPreset::Type::integer;
        if (!parseSigned(value, &out->intValue)) {
            *why = "not an integer: " + value;
            return false;
        }
        // The value was read as a long long, so 2147483648 parses well and is refused here with a
        // message about its size. A number too large even for long long has already failed above
        // as "not an integer".
        if (out->intValue < std::numeric_limits<int>::min() ||
            out->intValue > std::numeric_limits<int>::max()) {
            *why = "an int preference holds 32 bits: " + value;
            return false;
        }
    } else if (type == "float") {
        out->type = PrefPreset::Type::real;
        if (!parseReal(value, &out->realValue)) {
            *why = "not a number: " + value;
            return false;
        }
    } else if (type == "string") {
        out->type = PrefPreset::Type::string;
        // The text is taken as it stands, so "name=string:" stores an empty string.
        out->stringValue = value;
    } else {
        *why = "unknown type '" + type + "' (bool, int, float or string)";
        return false;
    }
    return true;
}

// The ranges are spelled out in ASCII, so the answer does not change with the locale; an
// underscore or an accented letter is refused.
bool isHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

}  // namespace

// http(s)://HOST[:PORT][/PATH]: the game appends its request paths to this, so a query, a
// fragment or credentials would end up in every request (and the log).
bool isServerUrl(const std::string& url, std::string* why) {
    std::string rest;
    if (url.rfind("http://", 0) == 0) {
        rest = url.substr(7);
    } else if (url.rfind("https://", 0) == 0) {
        rest = url.substr(8);
    } else {
        *why = "it must start with http:// or https://";
        return false;
    }
    for (const char c : url) {
        // Without the cast, a byte above 0x7f would be negative where char is signed and would
        // count as a control character. With it, UTF-8 bytes in the path get through, while the
        // space, the codes below it and DEL do not.
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) {
            *why = "no spaces or control characters";
            return false;
        }
    }
    if (rest.find_first_of("?#") != std::string::npos) {
        *why = "no query or fragment";
        return false;
    }
    // The authority ends at the first slash, or at the end of the text when there is none. The
    // test for @ looks at this part alone, so an @ in the path is allowed.
    const std::string authority = rest.substr(0, rest.find('/'));
    if (authority.find('@') != std::string::npos) {
        *why = "no user name or password";
        return false;
    }
    std::string host = authority;
    std::string port;
    // An IPv6 address has colons of its own, so the brackets decide where it ends. For
    // "[::1]:8080", close is 4, the host becomes "::1" and the port ":8080", which loses its colon
    // below. A close of 1 is the empty "[]".
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string::npos || close == 1) {
            *why = "a bracketed IPv6 address";
            return false;
        }
        port = host.substr(close + 1);
        host = host.substr(1, close - 1);
        // Checks the characters, not the structure of the address; the dot is allowed for the form
        // that ends in an IPv4 address.
        if (host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos) {
            *why = "a bracketed IPv6 address";
            return false;
        }
        if (!port.empty() && port.front() != ':') {
            *why = "a port after the address";
            return false;
        }
        // Without brackets the first colon starts the port. A second one lands in the port text,
        // so "a:1:2" fails later when "1:2" is parsed as a number.
        if (!port.empty()) port.erase(0, 1);
    } else if (const auto colon = host.find(':'); colon != std::string::npos) {
        port = host.substr(colon + 1);
        host.resize(colon);
        if (port.empty()) {
            *why = "a port number after the colon";
            return false;
        }
    }
    if (host.empty()) {
        *why = "a host name";
        return false;
    }
    for (const char c : host) {
        // A bracketed host has been checked against its own character set, and its colons would
        // fail this test, so it is left out.
        if (!authority.starts_with('[') && !isHostCharacter(c)) {
            *why = "a host name of letters, digits, dots and hyphens";
            return false;
        }
    }
    // An empty port here means that the URL named none, which is allowed.
    if (!port.empty()) {
        std::uint64_t number = 0;
        if (!parseUnsigned(port, &number) || number == 0 || number > 65535) {
            *why = "a port from 1 to 65535";
            return false;
        }
    }
    return true;
}

std::string versionText() {
    return TUMBLIX_VERSION;
}

// The text starts right after the opening parenthesis, so no blank line comes first. Inside this
// raw string a closing parenthesis directly followed by a double quote would end it.
std::string usageText() {
    return R"(usage: tumblix [flags]
Plays Tumblix Vortan in a window, or runs it headless as a test driver.

  --headless               no window, no audio device; frames run as fast as possible
  --frames N               run N frames, then exit (headless default: 600)
  --scene NAME[:ARG]       start on a given screen instead of the loading screen
  --size WxH               frame size in pixels (default 1136x640)
  --data-dir DIR           the writable directory: preference store, downloaded pictures
  --seed N                 seed of the random engine
  --now UNIX_SECONDS       the clock at start (it then advances 1/60 s a frame)
  --input FILE             scripted touches and application events (JSON list)
  --host FILE              scripted answers of the desktop host (JSON object)
  --server URL             the game server; "embedded" (default) starts one in-process
  --screenshot FRAME:PATH  write a PNG of that frame (repeatable)
  --dump FRAME:PATH        write the scene graph of that frame as JSON (repeatable)
  --pref KEY=TYPE:VALUE    seed the preference store before start; TYPE is bool, int,
                           float or string (repeatable)
  --report FILE            write a JSON report at exit
  --autoplay               a player plays by itself through the touch screen
  --record FILE            write the replay of the first run that ends (its game over, or left
                           through the pause menu) and stop on that frame; a run still playing
                           at the last frame is written unfinished
  --replay FILE            play a replay back and check that the run ends as recorded (give the
                           --host, --server, --seed and --now it was recorded with); exit 1 when
                           it ends otherwise, 2 when the file is damaged or of a newer version
  --verify                 read a replay on standard input (its bytes or base64), play its run
                           headless with the answers it once got, and write one JSON line: the
                           header played, the outcome reached and the ball's path, or the
                           refusal (exit 1) of a damaged replay or a run that does not end
  --verify-frames N        the most frames a verified run may last (default 54000, 15 minutes)
  --render all|captures    headless: raster every frame, or (default) only captured ones
  --log-level LEVEL        error, warn, info or debug (default warn; the report's log keeps info)
  --version                the program's version
  --help                   this text
Every flag that takes a value also takes it as --flag=VALUE. Capture frames count from 1 and must
lie within the run.

Keys in a window: F11 or Alt+Enter fullscreen, Escape back (as a phone's back button), F12 a
screenshot into the data directory's screenshots/ folder (the game prints its path).

Environment:
  TUMBLIX_DATA_DIR         the data directory when --data-dir is not given
                           (default $XDG_DATA_HOME/tumblix, else ~/.local/share/tumblix)
  TUMBLIX_ASSETS           the asset pack folder (default: the one this build made)
  TUMBLIX_STRICT=1         count every missing or malformed asset as a failure (exit 1)
  DISPLAY, WAYLAND_DISPLAY where the window opens; without either, use --headless
  SDL_VIDEODRIVER          SDL's video driver (e.g. x11, wayland, dummy)
  SDL_AUDIODRIVER          SDL's audio driver (e.g. pulseaudio, alsa, dummy)
  LC_ALL, LC_MESSAGES, LANG  the player's country for the desktop host (e.g. de_DE -> DE)
  USER, LOGNAME            the desktop host's development identity when no account name is found
  XDG_DATA_HOME, HOME      where the default data directory lies
Exit status: 0 done, 1 the run failed, 2 a bad flag or file, or no display.
)";
}

// Returns nothing and sets *error at the first problem found. A flag given twice keeps its last
// value, while --screenshot, --dump and --pref add an entry each time.
std::optional<Options> parseOptions(int argc, const char* const* argv, std::string* error) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        // "--flag=value" is the same as "--flag value".
        std::optional<std::string> inlineValue;
        // Only the first equals sign splits, so "--pref=music=bool:true" gives the flag --pref and
        // the value "music=bool:true". An argument without leading dashes is not split and shows
        // up whole in the error for unknown flags.
        if (const auto equals = flag.find('='); flag.rfind("--", 0) == 0 && equals != std::string::npos) {
            inlineValue = flag.substr(equals + 1);
            flag.resize(equals);
        }
        // Must be called at most once for a flag, since without an inline value it moves i on to
        // the next argument. That argument is taken as it is, even when it starts with dashes.
        auto value = [&](std::string* out) {
            if (inlineValue) {
                *out = *inlineValue;
                return true;
            }
            if (i + 1 >= argc) {
                *error = flag + " needs a value";
                return false;
            }
            *out = argv[++i];
            return true;
        };
        // Returns std::nullopt so that a branch can set the message and leave parseOptions in one
        // statement.
        auto bad = [&](const std::string& text, const std::string& what) {
            *error = "bad value for " + flag + ": '" + text + "' (" + what + ")";
            return std::nullopt;
        };
        auto noValue = [&] {
            if (inlineValue) *error = flag + " takes no value";
            return !inlineValue;
        };

        std::string text;
        if (flag == "--help" || flag == "-h") {
            if (!noValue()) return std::nullopt;
            // Parsing goes on after --help and --version, so a bad flag later on the line still
            // ends in an error.
            options.help = true;
        } else if (flag == "--version") {
            if (!noValue()) return std::nullopt;
            options.version = true;
        } else if (flag == "--headless") {
            if (!noValue()) return std::nullopt;
            options.headless = true;
        } else if (flag == "--frames") {
            if (!value(&text)) return std::nullopt;
            std::uint64_t frames = 0;
            if (!parseUnsigned(text, &frames) || frames == 0) return bad(text, "a positive whole number");
            options.frames = frames;
        } else if (flag == "--scene") {
            if (!value(&text)) return std::nullopt;
            // Only the shape is checked here; whether the screen exists is found out when the
            // harness runs.
            if (text.empty() || text.front() == ':') return bad(text, "NAME[:ARG]");
            options.scene = text;
        } else if (flag == "--size") {
            if (!value(&text)) return std::nullopt;
            if (!parseSize(text, &options.width, &options.height)) return bad(text, "WxH, 64 to 8192 each");
        } else if (flag == "--data-dir") {
            if (!value(&options.dataDir)) return std::nullopt;
            if (options.dataDir.empty()) return bad(options.dataDir, "a folder");
        } else if (flag == "--seed") {
            if (!value(&text)) return std::nullopt;
            std::uint64_t seed = 0;
            if (!parseUnsigned(text, &seed)) return bad(text, "a whole number");
            options.seed = seed;
        } else if (flag == "--now") {
            if (!value(&text)) return std::nullopt;
            double now = 0;
            if (!parseReal(text, &now) || now < 0) return bad(text, "UNIX seconds");
            options.now = now;
        } else if (flag == "--input") {
            if (!value(&options.inputFile)) return std::nullopt;
            if (options.inputFile.empty()) return bad(options.inputFile, "a file");
        } else if (flag == "--host") {
            if (!value(&options.hostFile)) return std::nullopt;
            if (options.hostFile.empty()) return bad(options.hostFile, "a file");
        } else if (flag == "--server") {
            if (!value(&options.server)) return std::nullopt;
            std::string why;
            // The word "embedded" is compared first, as it would fail the URL check.
            if (options.server != "embedded" && !isServerUrl(options.server, &why)) {
                return bad(options.server, "embedded or an http(s) URL: " + why);
            }
        } else if (flag == "--screenshot" || flag == "--dump") {
            if (!value(&text)) return std::nullopt;
            FrameCapture capture;
            if (!parseCapture(text, &capture)) return bad(text, "FRAME:PATH");
            if (capture.frame == 0) return bad(text, "frames count from 1");
            (flag == "--dump" ? options.dumps : options.screenshots).push_back(capture);
        } else if (flag == "--pref") {
            if (!value(&text)) return std::nullopt;
            PrefPreset preset;
            std::string why;
            if (!parsePref(text, &preset, &why)) return bad(text, why);
            options.prefPresets.push_back(preset);
        } else if (flag == "--autoplay") {
            options.autoplay = true;
        } else if (flag == "--render") {
            if (!value(&text)) return std::nullopt;
            if (text != "all" && text != "captures") return bad(text, "all or captures");
            options.renderAll = text == "all";
        } else if (flag == "--report") {
            if (!value(&options.reportFile)) return std::nullopt;
            if (options.reportFile.empty()) return bad(options.reportFile, "a file");
        } else if (flag == "--record") {
            if (!value(&options.recordFile)) return std::nullopt;
            if (options.recordFile.empty()) return bad(options.recordFile, "a file");
        } else if (flag == "--replay") {
            if (!value(&options.replayFile)) return std::nullopt;
            if (options.replayFile.empty()) return bad(options.replayFile, "a file");
        } else if (flag == "--verify") {
            options.verify = true;
        } else if (flag == "--verify-frames") {
            if (!value(&text)) return std::nullopt;
            // Zero has to be refused here because the checks after the loop read a verifyFrames of
            // 0 as "flag not given".
            if (!parseUnsigned(text, &options.verifyFrames) || options.verifyFrames == 0)
                return bad(text, "a positive whole number");
        } else if (flag == "--log-level") {
            if (!value(&text)) return std::nullopt;
            const auto level = parseLogLevel(text);
            if (!level) return bad(text, "error, warn, info or debug");
            options.logLevel = *level;
        } else {
            *error = "unknown flag " + flag + " (see --help)";
            return std::nullopt;
        }
    }
    if (!options.replayFile.empty()) {
        // The replay says where the run starts, what it receives and when it ends.
        for (const auto& [given, name] :
             {std::pair{!options.scene.empty(), "--scene"}, std::pair{!options.inputFile.empty(), "--input"},
              std::pair{options.autoplay, "--autoplay"}, std::pair{options.frames.has_value(), "--frames"}}) {
            // The list is tried in its own order, so with several conflicting flags the message
            // names the first in the list, not the first on the command line.
            if (!given) continue;
            *error = std::string("--replay plays the replay's own run; it takes no ") + name;
            return std::nullopt;
        }
    }
    if (options.verify) {
        // The replay on standard input says where the run starts, what it receives and how it
        // is answered; nothing else may feed it.
        for (const auto& [given, name] :
             {std::pair{!options.scene.empty(), "--scene"}, std::pair{!options.inputFile.empty(), "--input"},
              std::pair{options.autoplay, "--autoplay"}, std::pair{options.frames.has_value(), "--frames"},
              std::pair{!options.replayFile.empty(), "--replay"},
              std::pair{!options.recordFile.empty(), "--record"},
              std::pair{!options.hostFile.empty(), "--host"},
              std::pair{options.server != "embedded", "--server"},
              std::pair{!options.screenshots.empty(), "--screenshot"}}) {
            if (!given) continue;
            *error = std::string("--verify plays the replay's own run; it takes no ") + name;
            return std::nullopt;
        }
        options.headless = true;
        // Set only after the loop above has looked at options.frames; done earlier, a plain
        // --verify would be refused as if --frames had been given. From here the cap counts as the
        // run's length, so with --verify-frames 300 a --dump at frame 301 is refused below.
        options.frames = options.verifyFrames != 0 ? options.verifyFrames : kDefaultVerifyFrames;
    } else if (options.verifyFrames != 0) {
        *error = "--verify-frames is for --verify";
        return std::nullopt;
    }
    // A headless replay keeps frames empty, because the replay itself says when the run ends. A
    // window without --frames has no count either, and in both cases the capture check below is
    // skipped.
    if (options.headless && !options.frames && options.replayFile.empty())
        options.frames = kDefaultHeadlessFrames;
    // A capture the run never reaches would silently be missing at the end: refuse it now.
    if (options.frames) {
        for (const auto* captures : {&options.screenshots, &options.dumps}) {
            for (const auto& capture : *captures) {
                // The last frame itself can be captured: with the headless default, frame 600
                // passes and frame 601 is refused.
                if (capture.frame <= *options.frames) continue;
                *error = (captures == &options.dumps ? "--dump" : "--screenshot") +
                         std::string(" at frame ") + std::to_string(capture.frame) +
                         " is past the run's last frame " + std::to_string(*options.frames);
                return std::nullopt;
            }
        }
    }
    return options;
}

// Matches exact lower-case names. "warning" is accepted beside "warn", and anything else gives an
// empty result, which parseOptions turns into its error.
std::optional<engine::LogLevel> parseLogLevel(const std::string& text) {
    if (text == "error") return engine::LogLevel::error;
    if (text == "warn" || text == "warning") return engine::LogLevel::warning;
    if (text == "info") return engine::LogLevel::info;
    if (text == "debug") return engine::LogLevel::debug;
    return std::nullopt;
}

}  // namespace harness
