/*
 * Resolves resource names to files on disk and picks the folder the program writes to. A lookup
 * goes through resolveLocked, which tries the search paths in order and then the resource root;
 * readAll, readText and exists all build on that answer. Writes take another route: a relative
 * path is put below the writable directory, which is chosen on first use unless setWritableDir
 * came earlier. One mutex guards the root, the search paths and the writable directory, shared for
 * lookups and exclusive for changes, and readAll and writeAll do their file work after it is
 * released.
 */
#include "engine/services/files.hpp"

#include "engine/core/services.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "engine/core/log.hpp"
#include "services/atomic_file.hpp"

namespace engine {
namespace {

constexpr const char* kTag = "files";

bool isAbsolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

// An empty folder stays empty, so an unset root keeps meaning the working folder and does not turn
// into "/".
std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir.push_back('/');
    return dir;
}

std::string join(const std::string& dir, std::string_view name) {
    if (dir.empty()) return std::string(name);
    return withSlash(dir) + std::string(name);
}

}  // namespace

Files::Files() = default;

void Files::setResourceRoot(std::string root) {
    std::unique_lock lock(mutex_);
    root_ = std::move(root);
}

// Replaces the whole list; the order given is the order of lookup, so an earlier folder hides a
// file of the same name in a later one.
void Files::setSearchPaths(std::vector<std::string> paths) {
    std::unique_lock lock(mutex_);
    searchPaths_ = std::move(paths);
}

void Files::addSearchPath(std::string path, bool front) {
    std::unique_lock lock(mutex_);
    if (front) {
        searchPaths_.insert(searchPaths_.begin(), std::move(path));
    } else {
        searchPaths_.push_back(std::move(path));
    }
}

std::vector<std::string> Files::searchPaths() const {
    std::shared_lock lock(mutex_);
    return searchPaths_;
}

// Only regular files count, so a directory that matches a name does not stop the search. stat
// follows symbolic links, so a link to a file is accepted.
bool Files::fileExistsAt(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The caller must hold mutex_, shared at least. An absolute name is checked as it stands, without
// the search paths. With root "/game", search path "hd" and name "a.png", "/game/hd/a.png" is
// tried first and "/game/a.png" last. An empty result means not found.
std::string Files::resolveLocked(std::string_view name) const {
    if (name.empty()) return {};
    if (isAbsolute(name)) {
        std::string path(name);
        return fileExistsAt(path) ? path : std::string();
    }
    for (const auto& dir : searchPaths_) {
        const std::string base = isAbsolute(dir) ? dir : join(root_, dir);
        std::string candidate = join(base, name);
        if (fileExistsAt(candidate)) return candidate;
    }
    std::string candidate = join(root_, name);
    return fileExistsAt(candidate) ? candidate : std::string();
}

std::string Files::fullPathFor(std::string_view name) const {
    std::shared_lock lock(mutex_);
    return resolveLocked(name);
}

bool Files::exists(std::string_view name) const {
    return !fullPathFor(name).empty();
}

std::optional<std::vector<std::uint8_t>> Files::readAll(std::string_view name) const {
    const std::string path = fullPathFor(name);
    if (path.empty()) return std::nullopt;
    // The file may vanish between the lookup and this read; that too ends as nullopt.
    return readFileAt(path);
}

std::optional<std::string> Files::readText(std::string_view name) const {
    auto bytes = readAll(name);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

bool Files::writeAll(const std::string& path, std::span<const std::uint8_t> bytes) const {
    // Plain concatenation is enough because writableDir_ is stored with a trailing slash by both
    // setWritableDir and defaultWritableDir.
    const std::string target = isAbsolute(path) ? path : writableDir() + path;
    return writeFileAtomically(target, bytes);
}

bool Files::writeText(const std::string& path, std::string_view text) const {
    return writeAll(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string Files::writableDir() const {
    std::string dir;
    {
        std::shared_lock lock(mutex_);
        dir = writableDir_;
    }
    if (dir.empty()) {
        std::unique_lock lock(mutex_);
        // Checked again because the shared lock was dropped before the exclusive one was taken,
        // and another thread may have set the directory in between. A default that cannot be
        // created is kept all the same, so the error is logged once and not on each call.
        if (writableDir_.empty()) {
            writableDir_ = defaultWritableDir();
            if (!createDirectories(writableDir_)) {
                log(LogLevel::error, kTag, "cannot create the writable directory %s", writableDir_.c_str());
            }
        }
        dir = writableDir_;
    }
    return dir;
}

// Kept absolute: paths built from it are handed to writeAll, which takes a relative path as one
// below the writable directory, and to readers that may run after the working folder changed.
bool Files::setWritableDir(std::string dir) {
    std::error_code error;
    if (!isAbsolute(dir)) {
        const auto absolute = std::filesystem::absolute(dir, error);
        if (!error) dir = absolute.lexically_normal().string();
    }
    dir = withSlash(std::move(dir));
    const bool ok = createDirectories(dir);
    if (!ok) log(LogLevel::error, kTag, "cannot create the writable directory %s", dir.c_str());
    // The disk work above is done without the lock, so lookups are not held up by it. The new
    // directory is stored even when it could not be created; the return value tells the caller.
    std::unique_lock lock(mutex_);
    writableDir_ = std::move(dir);
    return ok;
}

// `error` must not be null: it is written without a check, and only on failure.
std::optional<std::string> Files::readBoundedText(const std::string& path, std::size_t maxBytes,
                                                  std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = "cannot read " + path;
        return std::nullopt;
    }
    std::string text;
    std::vector<char> chunk(64 * 1024);
    bool tooLarge = false;
    bool failed = false;
    for (;;) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
        if (got == 0) {
            failed = std::ferror(file) != 0;
            break;
        }
        // Tested before appending, so the text never outgrows maxBytes, and the size is counted
        // from what is really read. With maxBytes 100000, a first block of 65536 fits, and a
        // second of 34465 makes 100001 and is refused; a file of exactly 100000 bytes passes.
        if (text.size() + got > maxBytes) {
            tooLarge = true;
            break;
        }
        text.append(chunk.data(), got);
    }
    std::fclose(file);
    if (tooLarge) {
        *error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
        return std::nullopt;
    }
    if (failed) {
        *error = "cannot read " + path;
        return std::nullopt;
    }
    return text;
}

bool Files::createDirectories(const std::string& dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    // The outcome is judged by whether the directory is there now, since create_directories also
    // returns false when it already existed.
    return std::filesystem::is_directory(dir, error);
}

// Relative values of either variable are ignored, as they would tie the result to the working
// folder. For an app "demo" and HOME "/home/u" the result is "/home/u/.local/share/demo/".
std::string Files::defaultWritableDir(std::string_view appName) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && isAbsolute(xdg)) return withSlash(join(xdg, appName));
    const char* home = std::getenv("HOME");
    if (home != nullptr && isAbsolute(home))
        return withSlash(join(std::string(home) + "/.local/share", appName));
    // No home directory (a service account): fall back to a per-user folder under /tmp.
    return withSlash("/tmp/" + std::string(appName) + "-" + std::to_string(::getuid()));
}

// Guards names that get appended to a folder: separators and ".." could lead out of it, and a NUL
// would cut the path short once it is passed on as a C string.
bool Files::isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        if (c == '/' || c == '\\' || c == '\0') return false;
    }
    return true;
}

// Keeps the slash, so folderOf and fileNameOf joined give the path back: "a/b.txt" splits into
// "a/" and "b.txt", and "b.txt" into "" and "b.txt".
std::string Files::folderOf(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string Files::fileNameOf(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

const Files& Files::ofCurrentContext() {
    if (Services::hasCurrent()) {
        if (const Files* files = Services::current().tryGet<Files>()) return *files;
    }
    // Has neither root nor search paths, so relative names resolve against the working folder.
    static const Files plainPaths;
    return plainPaths;
}

}  // namespace engine
