/*
 * Formats log lines, drops those below a minimum level and hands the rest to a sink, or to stderr
 * when none is set. Missing items and faults are also counted while strict mode is on. All
 * settings and counters sit in one shared state guarded by a mutex.
 */
#include "engine/core/log.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::function<void(LogLevel, const std::string&)> sink;
    LogLevel minimum = LogLevel::info;
    // Read once, when the state is first used: unset, empty or "0" means off, and any other text,
    // even "false", means on. setStrict() can change it later.
    bool strict = [] {
        const char* value = std::getenv("TUMBLIX_STRICT");
        return value != nullptr && std::strcmp(value, "0") != 0 && *value != '\0';
    }();
    int problems = 0;
    std::string lastProblem;
};

LogState& state() {
    // Built on first use, so logging works even during the construction of other static objects.
    static LogState s;
    return s;
}

const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::debug:
            return "debug";
        case LogLevel::info:
            return "info";
        case LogLevel::warning:
            return "warning";
        case LogLevel::error:
            return "error";
    }
    return "?";
}

// The sink is copied under the lock but called after it is released. A sink that logs or changes
// the log settings would otherwise deadlock on the mutex.
void emit(LogLevel level, const std::string& line) {
    auto& s = state();
    std::function<void(LogLevel, const std::string&)> sink;
    {
        std::lock_guard lock(s.mutex);
        if (level < s.minimum) return;
        sink = s.sink;
    }
    if (sink) {
        sink(level, line);
    } else {
        std::fprintf(stderr, "%s: %s\n", levelName(level), line.c_str());
    }
}

// Does not look at the minimum level, so a problem whose line was filtered out still counts.
void countProblem(const std::string& line) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.strict) return;
    ++s.problems;
    s.lastProblem = line;
}

}  // namespace

void log(LogLevel level, const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures, on a copy because reading uses up the argument list. For "abc"
    // it returns 3 and the buffer gets 4 bytes, one for the terminator; a negative result, meaning
    // a format error, counts as 0.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::vector<char> buffer(static_cast<std::size_t>(length > 0 ? length : 0) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    emit(level, std::string("[") + tag + "] " + buffer.data());
}

void logMissing(const char* tag, const std::string& what) {
    const std::string line = std::string("[") + tag + "] missing: " + what;
    emit(LogLevel::warning, line);
    countProblem(line);
}

void logFault(const char* tag, const std::string& what) {
    const std::string line = std::string("[") + tag + "] " + what;
    emit(LogLevel::error, line);
    countProblem(line);
}

bool isStrict() {
    std::lock_guard lock(state().mutex);
    return state().strict;
}

void setStrict(bool strict) {
    std::lock_guard lock(state().mutex);
    state().strict = strict;
}

int strictProblemCount() {
    std::lock_guard lock(state().mutex);
    return state().problems;
}

std::string lastStrictProblem() {
    std::lock_guard lock(state().mutex);
    return state().lastProblem;
}

// Leaves strict mode itself as it was.
void resetStrictProblems() {
    std::lock_guard lock(state().mutex);
    state().problems = 0;
    state().lastProblem.clear();
}

// An empty function brings back the output to stderr.
void setLogSink(std::function<void(LogLevel, const std::string&)> sink) {
    std::lock_guard lock(state().mutex);
    state().sink = std::move(sink);
}

void setLogLevel(LogLevel minimum) {
    std::lock_guard lock(state().mutex);
    state().minimum = minimum;
}

}  // namespace engine
