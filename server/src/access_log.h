#pragma once
// The access log's lines: one per answered request, as text or as one JSON object. Everything that
// came from the client is escaped to printable ASCII first, so no request can start a line of its
// own or pass for another field.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "server/server.h"

namespace server {

struct AccessEntry {
    std::chrono::system_clock::time_point time;
    std::string peer;    // "ADDRESS:PORT"
    std::string method;  // "-" when the request line never arrived whole
    std::string path;    // the target as sent, query included; "-" as above
    int status = 0;
    std::size_t bytes = 0;    // of the answer's body
    std::int64_t micros = 0;  // from the request's first byte to its answer being ready
};

/// Bytes outside printable ASCII, the backslash and the double quote as \xNN; spaces too when
/// escapeSpace (the text format separates its fields with them).
std::string escapeForLog(std::string_view text, bool escapeSpace = false);

/// "2026-12-24T20:11:07.123Z"
std::string isoTime(std::chrono::system_clock::time_point time);

/// TIME PEER METHOD PATH STATUS BYTES MICROSECONDS, or a JSON object with the members time, peer,
/// method, path, status, bytes and us. No line break at the end.
std::string formatAccessLine(const AccessEntry& entry, LogFormat format);

}  // namespace server
