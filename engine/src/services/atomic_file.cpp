/*
 * Reads a whole file into memory, or replaces one by filling a temporary file and renaming it into
 * place. Both directions loop over short transfers and retry calls that a signal interrupts.
 * Replacing must write, sync, close and rename in that order; a failed write, sync or rename
 * removes the temporary and leaves the old file as it was.
 */
#include "services/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/log.hpp"

namespace engine {
namespace {

constexpr const char* kTag = "files";

// On false, errno still holds the cause, which the caller saves for its log line.
bool writeFully(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> readFileAt(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    struct stat info {};
    // The size only guides the reserve: the loop below runs to end of file, so a file that reports
    // 0 or grows meanwhile is still read on.
    if (::fstat(fd, &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return bytes;
}

bool writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    // Staying in the same folder keeps both names on one filesystem, which rename needs.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        log(LogLevel::error, kTag, "cannot write %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    // mkstemp creates the file 0600; give it the usual mode of a data file (reading the umask would
    // mean changing it, which races with other threads).
    ::fchmod(fd, 0644);
    const bool written = writeFully(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    // close may overwrite errno, so the cause of a failed write or sync is kept first.
    const int savedErrno = errno;
    ::close(fd);
    if (!written || std::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = written ? errno : savedErrno;
        std::remove(temp.c_str());
        log(LogLevel::error, kTag, "cannot write %s: %s", path.c_str(), std::strerror(error));
        return false;
    }
    return true;
}

}  // namespace engine
