#pragma once
// File utilities: resource look-up through ordered search paths, whole-file reads and writes, and
// the writable directory (preference store, downloaded pictures).
//
// A resource name is resolved in this order: an absolute path is taken as it is; otherwise each
// search path in turn (a relative search path is taken below the resource root); then the resource
// root itself. The first existing regular file wins. Look-ups never log: the caller knows whether a
// missing file is a problem and reports it with logMissing.
//
// Thread-safe: texture loading reads files on a worker while the main loop may change paths.

#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Files {
public:
    /// No search paths; the resource root is the working directory; the writable directory is
    /// defaultWritableDir() until set.
    Files();

    /// The folder the game's resources live in (the asset pack); relative search paths are below it.
    void setResourceRoot(std::string root);

    /// Replaces the search paths (in look-up order).
    void setSearchPaths(std::vector<std::string> paths);
    /// Appends a search path, or puts it first when `front` is true.
    void addSearchPath(std::string path, bool front = false);
    std::vector<std::string> searchPaths() const;

    /// The full path of the first match for `name`, or an empty string when there is none.
    std::string fullPathFor(std::string_view name) const;
    /// The Files of the current engine context. A context without one (an engine test that loads
    /// by path) resolves names as plain paths, through one shared instance without search paths.
    static const Files& ofCurrentContext();
    /// True when `name` resolves to a file through fullPathFor.
    bool exists(std::string_view name) const;
    /// True when a regular file exists at exactly this path (no search).
    static bool fileExistsAt(const std::string& path);

    /// The whole content of the resolved file; nullopt when it is missing or unreadable.
    std::optional<std::vector<std::uint8_t>> readAll(std::string_view name) const;
    std::optional<std::string> readText(std::string_view name) const;

    /// The text of the file at exactly `path`, read only up to `maxBytes`: a larger file (or an
    /// endless one, such as /dev/zero) is refused without reading it whole. nullopt with one line
    /// in *error ("cannot read PATH" or "PATH is larger than N bytes").
    static std::optional<std::string> readBoundedText(const std::string& path, std::size_t maxBytes,
                                                      std::string* error);

    /// Writes a whole file at `path` (an absolute path, or one relative to the writable directory).
    /// The content goes to a temporary file that is synced and renamed over the target, so readers
    /// see the old file or the new one, never a part. Returns false (logged) on failure and leaves
    /// no partial file behind.
    bool writeAll(const std::string& path, std::span<const std::uint8_t> bytes) const;
    bool writeText(const std::string& path, std::string_view text) const;

    /// The writable directory, always ending with '/'. Created on first request if absent.
    std::string writableDir() const;
    /// Sets the writable directory (from --data-dir); created if absent. False when it cannot be.
    /// A relative folder is taken below the current working folder and kept as an absolute path.
    bool setWritableDir(std::string dir);
    /// Creates a directory and its parents; true when it exists afterwards.
    static bool createDirectories(const std::string& dir);

    /// "$XDG_DATA_HOME/<app>/" or "$HOME/.local/share/<app>/" (app name "tumblix").
    static std::string defaultWritableDir(std::string_view appName = "tumblix");

    /// True when `name` is a plain file name: non-empty, no '/', '\\' or NUL, not "." or "..".
    /// Use before building a path in the writable directory from outside input.
    static bool isPlainFileName(std::string_view name);

    /// The folder part of `path` with its trailing '/' ("a/b/c.png" gives "a/b/"); empty when the
    /// path has no folder. Files named inside another file (a sheet's texture, a font's pages)
    /// are looked for beside it with this.
    static std::string folderOf(std::string_view path);
    /// The part of `path` after its last '/' (all of it when there is none).
    static std::string fileNameOf(std::string_view path);

private:
    std::string resolveLocked(std::string_view name) const;

    mutable std::shared_mutex mutex_;
    std::string root_;
    std::vector<std::string> searchPaths_;
    mutable std::string writableDir_;
};

}  // namespace engine
