#include "access_log.h"

#include <cstdio>
#include <ctime>

#include "server/json.h"

namespace server {

std::string escapeForLog(std::string_view text, bool escapeSpace) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = c > 0x20 && c < 0x7f && c != '\\' && c != '"';
        if (plain || (c == ' ' && !escapeSpace)) {
            out += ch;
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string isoTime(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(time.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(ms % 1000));
    return text;
}

std::string formatAccessLine(const AccessEntry& entry, LogFormat format) {
    if (format == LogFormat::Json) {
        return Json::object()
            .set("time", isoTime(entry.time))
            .set("peer", escapeForLog(entry.peer))
            .set("method", escapeForLog(entry.method))
            .set("path", escapeForLog(entry.path))
            .set("status", entry.status)
            .set("bytes", static_cast<std::int64_t>(entry.bytes))
            .set("us", entry.micros)
            .dump();
    }
    return isoTime(entry.time) + ' ' + escapeForLog(entry.peer, true) + ' ' +
           escapeForLog(entry.method, true) + ' ' + escapeForLog(entry.path, true) + ' ' +
           std::to_string(entry.status) + ' ' + std::to_string(entry.bytes) + ' ' +
           std::to_string(entry.micros);
}

}  // namespace server
