#pragma once
// The engine's log: printf-style lines with a tag, to standard error.
//
// Strict mode (TUMBLIX_STRICT=1 in the environment, or setStrict(true)) is for tests: every
// problem reported through logMissing() or logFault() is also counted, so a test can fail when a
// misspelt asset name or a malformed file would otherwise pass unseen.

#include <cstdarg>
#include <functional>
#include <string>

namespace engine {

enum class LogLevel { debug, info, warning, error };

/// Writes one line: "[tag] message". printf-style format.
void log(LogLevel level, const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));

/// A named resource (file, frame, font, sound) could not be found.
void logMissing(const char* tag, const std::string& what);
/// A resource exists but is malformed or unusable.
void logFault(const char* tag, const std::string& what);

bool isStrict();
void setStrict(bool strict);
/// Problems counted by logMissing/logFault since the last reset.
int strictProblemCount();
/// The most recent problem text, for a test's failure message.
std::string lastStrictProblem();
void resetStrictProblems();

/// Replaces where lines go (tests capture them); an empty function restores standard error.
void setLogSink(std::function<void(LogLevel, const std::string& line)> sink);
/// Lines below this level are dropped (default: info).
void setLogLevel(LogLevel minimum);

}  // namespace engine
