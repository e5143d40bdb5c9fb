/*
 * Plays a replay in a child process and turns the child's output and exit status into a Verdict.
 * verify() claims a slot under the mutex, takes the process out and releases the mutex before the
 * slow pipe work; afterwards start() refills the slot and one waiter is woken. play() sends the
 * replay, closes the child's input, reads to the end of the output, reaps the child and passes the
 * text to verdictOfLine(). The mutex guards the slots' contents, while their number stays fixed
 * after construction.
 */
#include "verifier_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "rapidjson/document.h"
#include "rapidjson/stringbuffer.h"
#include "rapidjson/writer.h"

namespace server {
namespace {

// An address-sanitized build reserves terabytes of shadow address space at start: its verifier,
// built the same way, runs without the address-space limit (the CPU limit still holds).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimitAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLimitAddressSpace = false;
#else
constexpr bool kLimitAddressSpace = true;
#endif
#else
constexpr bool kLimitAddressSpace = true;
#endif

constexpr int kReadEnd = 0;
constexpr int kWriteEnd = 1;
/// A verifier's line is a few kilobytes for each minute of the run; more is not a verifier's.
constexpr std::size_t kMaxLineBytes = 16u << 20;

// Resets the caller's variable, so a second call does nothing: play() closes the input early and
// ~Process() comes by again. Closing the old number twice could hit a descriptor another thread
// has just opened.
void closeQuietly(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The child keeps only its three standard streams: a connection's socket inherited by a waiting
// verifier would stay open after the server closed it.
void closeInheritedDescriptors() {
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, 3u, ~0u, 0u) == 0) return;
#endif
    const long last = std::min(::sysconf(_SC_OPEN_MAX), 65536L);
    for (int fd = 3; fd < last; ++fd) ::close(fd);
}

// A pipe may take only part of the bytes, so the rest is offered again until none is left. False
// means the write failed, as when the child has closed its end.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

// Clears *ok on a missing or non-integer member and never sets it, so several reads can share one
// flag. A value written as 12.0 counts as non-integer.
std::int64_t intMember(const rapidjson::Document& line, const char* name, bool* ok) {
    const auto found = line.FindMember(name);
    if (found == line.MemberEnd() || !found->value.IsInt64()) {
        *ok = false;
        return 0;
    }
    return found->value.GetInt64();
}

Verdict failure(std::string why) {
    Verdict verdict;
    verdict.outcome = Verdict::Outcome::failed;
    verdict.why = std::move(why);
    return verdict;
}

}  // namespace

// Owns one child and the server's ends of its two pipes.
struct VerifierPool::Process {
    pid_t pid = -1;
    int input = -1;   // the child's standard input
    int output = -1;  // its standard output

    ~Process() {
        closeQuietly(input);
        closeQuietly(output);
        // The test matters beyond tidiness: kill() with -1 would signal every process the server
        // may signal. Waiting after the kill keeps the child from staying behind as a zombie.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// The whole text must be one JSON object; trailing whitespace passes, a second value does not.
// Presence and type are tested before a member is read, because RapidJSON asserts on a wrong
// access.
Verdict verdictOfLine(std::string_view text) {
    rapidjson::Document line;
    line.Parse(text.data(), text.size());
    if (line.HasParseError() || !line.IsObject() || !line.HasMember("verified") || !line["verified"].IsBool())
        return failure("the verifier answered no verdict");
    Verdict verdict;
    if (!line["verified"].GetBool()) {
        verdict.outcome = Verdict::Outcome::refused;
        const auto refusal = line.FindMember("refusal");
        verdict.why =
            refusal != line.MemberEnd() && refusal->value.IsString() ? refusal->value.GetString() : "refused";
        return verdict;
    }
    bool ok = true;
    verdict.outcome = Verdict::Outcome::verified;
    verdict.player = intMember(line, "player", &ok);
    verdict.ball = intMember(line, "ball", &ok);
    verdict.raceType = intMember(line, "raceType", &ok);
    verdict.gameId = intMember(line, "gameId", &ok);
    verdict.score = intMember(line, "score", &ok);
    verdict.raceSeconds = intMember(line, "raceSeconds", &ok);
    if (!ok) return failure("the verifier's verdict lacks a member");
    const auto path = line.FindMember("path");
    // The path is optional: without an object here the verdict is still verified and its path
    // stays empty.
    if (path != line.MemberEnd() && path->value.IsObject()) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        path->value.Accept(writer);
        verdict.path.assign(buffer.GetString(), buffer.GetSize());
    }
    return verdict;
}

VerifierPool::VerifierPool(VerifierOptions options) : options_(std::move(options)) {
    // A verifier that dies before reading its replay must not take this process with it.
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        ::signal(SIGPIPE, SIG_IGN);
    const int count = options_.count > 0 ? options_.count : defaultCount();
    slots_.resize(static_cast<std::size_t>(count));
    // start() may give null; the slot is kept, and verify() tries to fill it again after the
    // request that finds it empty.
    for (Slot& slot : slots_) slot.process = start();
}

// Defined here because destroying the slots needs the complete Process type.
VerifierPool::~VerifierPool() = default;

int VerifierPool::defaultCount() {
    const unsigned processors = std::thread::hardware_concurrency();
    // hardware_concurrency() may return 0 when the count is unknown. 8 processors give 4, while 1
    // or 0 gives 0, raised to 1.
    return std::max(1, static_cast<int>(processors / 2));
}

int VerifierPool::readyPid(int slot) const {
    std::lock_guard lock(mutex_);
    const Slot& held = slots_.at(static_cast<std::size_t>(slot));
    return held.process && !held.busy ? held.process->pid : 0;
}

std::unique_ptr<VerifierPool::Process> VerifierPool::start() const {
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    if (::pipe2(in, O_CLOEXEC) != 0) return nullptr;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return nullptr;
    }
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Everything the child needs is made before the fork: after it, only calls that are safe in
    // a copy of a threaded process.
    const std::string frames = std::to_string(options_.frameCap);
    std::vector<char*> argv = {const_cast<char*>(options_.program.c_str()), const_cast<char*>("--verify"),
                               const_cast<char*>("--verify-frames"), const_cast<char*>(frames.c_str()),
                               nullptr};
    const rlimit memory{options_.memoryBytes, options_.memoryBytes};
    const rlimit cpu{static_cast<rlim_t>(options_.cpuSeconds), static_cast<rlim_t>(options_.cpuSeconds)};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[kReadEnd], 0);
        ::dup2(out[kWriteEnd], 1);
        if (quiet >= 0) ::dup2(quiet, 2);
        // Has to follow the dup2 calls, since it closes the pipe ends they copy from.
        closeInheritedDescriptors();
        // Set in the child, the limits leave the server alone and carry over through execv.
        if (kLimitAddressSpace) ::setrlimit(RLIMIT_AS, &memory);
        ::setrlimit(RLIMIT_CPU, &cpu);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[kReadEnd]);
    ::close(out[kWriteEnd]);
    if (quiet >= 0) ::close(quiet);
    auto process = std::make_unique<Process>();
    process->input = in[kWriteEnd];
    process->output = out[kReadEnd];
    if (pid < 0) return nullptr;  // the pipes close with the process record
    process->pid = pid;
    return process;
}

Verdict VerifierPool::verify(std::string_view replay) {
    const auto deadline = std::chrono::steady_clock::now() + options_.waitLimit;
    std::unique_lock lock(mutex_);
    std::size_t chosen = slots_.size();
    // Runs with the mutex held and leaves the free slot's index in chosen, which stays valid
    // because the mutex is kept until busy is set.
    const auto free = [&] {
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (!slots_[i].busy) {
                chosen = i;
                return true;
            }
        }
        return false;
    };
    if (!freed_.wait_until(lock, deadline, free)) return failure("no verifier was free in time");
    Slot& slot = slots_[chosen];
    slot.busy = true;
    // While the slot is empty and busy, no other thread can reach this process, so play() needs no
    // lock.
    std::unique_ptr<Process> process = std::move(slot.process);
    lock.unlock();

    Verdict verdict = process ? play(*process, replay) : failure("the verifier could not be started");
    process.reset();
    // A fresh process for the next request, whatever became of this one.
    std::unique_ptr<Process> next = start();
    lock.lock();
    slot.process = std::move(next);
    slot.busy = false;
    lock.unlock();
    freed_.notify_one();
    return verdict;
}

Verdict VerifierPool::play(Process& process, std::string_view replay) const {
    // A new count, separate from the wait for a slot: with the default 15000 ms, a request that
    // waited 14 s still gets the full 15 s here.
    const auto deadline = std::chrono::steady_clock::now() + options_.waitLimit;
    const bool sent = writeAll(process.input, replay);
    closeQuietly(process.input);
    std::string line;
    char chunk[65536];
    bool timedOut = false;
    while (line.size() <= kMaxLineBytes) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Less than a whole millisecond rounds down to 0 and counts as timed out. A poll() that
        // expires comes back round to this test.
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd watch{process.output, POLLIN, 0};
        const int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        const ssize_t got = ::read(process.output, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        // The answer ends when the child's output closes, not at a newline.
        if (got <= 0) break;
        line.append(chunk, static_cast<std::size_t>(got));
    }
    // Must come before waitpid(): a child blocked on a full output pipe would never exit, and the
    // wait would not return.
    if (timedOut || line.size() > kMaxLineBytes) ::kill(process.pid, SIGKILL);
    int status = 0;
    const pid_t waited = ::waitpid(process.pid, &status, 0);
    // The child is reaped and its pid may be reused, so ~Process() must no longer signal it.
    process.pid = -1;
    if (timedOut) return failure("the verifier did not answer in time");
    if (waited < 0) return failure("the verifier was lost");
    if (WIFSIGNALED(status))
        return failure("the verifier was ended by signal " + std::to_string(WTERMSIG(status)));
    // A failed send alone does not decide: a verifier may answer before reading everything, and
    // then its line still counts.
    if (!sent && line.empty()) return failure("the verifier took no replay");
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 1))
        return failure("the verifier exited with status " + std::to_string(WEXITSTATUS(status)));
    return verdictOfLine(line);
}

}  // namespace server
