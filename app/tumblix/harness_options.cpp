#include "harness_options.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace harness {
namespace {

bool parseUnsigned(const std::string& text, std::uint64_t* out) {
    if (text.empty()) return false;
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, *out);
    return ec == std::errc() && ptr == end;
}

bool parseSigned(const std::string& text, long long* out) {
    if (text.empty()) return false;
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, *out);
    return ec == std::errc() && ptr == end;
}

bool parseReal(const std::string& text, double* out) {
    if (text.empty()) return false;
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, *out);
    return ec == std::errc() && ptr == end && std::isfinite(*out);
}

bool parseCapture(const std::string& text, FrameCapture* out) {
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon + 1 >= text.size()) return false;
    return parseUnsigned(text.substr(0, colon), &out->frame) && (out->path = text.substr(colon + 1), true);
}

bool parseSize(const std::string& text, int* width, int* height) {
    const auto x = text.find('x');
    std::uint64_t w = 0;
    std::uint64_t h = 0;
    if (x == std::string::npos || !parseUnsigned(text.substr(0, x), &w) ||
        !parseUnsigned(text.substr(x + 1), &h)) {
        return false;
    }
    if (w < 64 || h < 64 || w > 8192 || h > 8192) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

// KEY=TYPE:VALUE, TYPE one of bool, int, float, string.
bool parsePref(const std::string& text, PrefSeed* out, std::string* why) {
    const auto equals = text.find('=');
    const auto colon = equals == std::string::npos ? std::string::npos : text.find(':', equals);
    if (equals == 0 || equals == std::string::npos || colon == std::string::npos) {
        *why = "expected KEY=TYPE:VALUE";
        return false;
    }
    out->key = text.substr(0, equals);
    const std::string type = text.substr(equals + 1, colon - equals - 1);
    const std::string value = text.substr(colon + 1);
    if (type == "bool") {
        out->type = PrefSeed::Type::boolean;
        if (value != "true" && value != "false") {
            *why = "a bool is true or false";
            return false;
        }
        out->boolValue = value == "true";
    } else if (type == "int") {
        out->type = PrefSeed::Type::integer;
        if (!parseSigned(value, &out->intValue)) {
            *why = "not an integer: " + value;
            return false;
        }
        if (out->intValue < std::numeric_limits<int>::min() || out->intValue > std::numeric_limits<int>::max()) {
            *why = "an int preference holds 32 bits: " + value;
            return false;
        }
    } else if (type == "float") {
        out->type = PrefSeed::Type::real;
        if (!parseReal(value, &out->realValue)) {
            *why = "not a number: " + value;
            return false;
        }
    } else if (type == "string") {
        out->type = PrefSeed::Type::string;
        out->stringValue = value;
    } else {
        *why = "unknown type '" + type + "' (bool, int, float or string)";
        return false;
    }
    return true;
}

}  // namespace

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
  --help                   this text
)";
}

std::optional<Options> parseOptions(int argc, const char* const* argv, std::string* error) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) {
                *error = flag + " needs a value";
                return false;
            }
            *out = argv[++i];
            return true;
        };
        auto bad = [&](const std::string& text, const std::string& what) {
            *error = "bad value for " + flag + ": '" + text + "' (" + what + ")";
            return std::nullopt;
        };

        std::string text;
        if (flag == "--help" || flag == "-h") {
            options.help = true;
        } else if (flag == "--headless") {
            options.headless = true;
        } else if (flag == "--frames") {
            if (!value(&text)) return std::nullopt;
            std::uint64_t frames = 0;
            if (!parseUnsigned(text, &frames) || frames == 0) return bad(text, "a positive whole number");
            options.frames = frames;
        } else if (flag == "--scene") {
            if (!value(&text)) return std::nullopt;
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
        } else if (flag == "--host") {
            if (!value(&options.hostFile)) return std::nullopt;
        } else if (flag == "--server") {
            if (!value(&options.server)) return std::nullopt;
            const bool url = options.server.rfind("http://", 0) == 0 || options.server.rfind("https://", 0) == 0;
            if (options.server != "embedded" && !url) return bad(options.server, "embedded or an http(s) URL");
        } else if (flag == "--screenshot" || flag == "--dump") {
            if (!value(&text)) return std::nullopt;
            FrameCapture capture;
            if (!parseCapture(text, &capture)) return bad(text, "FRAME:PATH");
            (flag == "--dump" ? options.dumps : options.screenshots).push_back(capture);
        } else if (flag == "--pref") {
            if (!value(&text)) return std::nullopt;
            PrefSeed seed;
            std::string why;
            if (!parsePref(text, &seed, &why)) return bad(text, why);
            options.prefs.push_back(seed);
        } else if (flag == "--report") {
            if (!value(&options.reportFile)) return std::nullopt;
        } else {
            *error = "unknown flag " + flag + " (see --help)";
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace harness
