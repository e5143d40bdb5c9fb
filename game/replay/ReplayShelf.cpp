/*
 * Stores a replay under a name no file in the folder has yet, then trims the folder to its newest
 * kKept files. The folder is the only record: names() lists it afresh each time. Sorting by text
 * follows time because nameOf() puts the date first and pads its fields with zeros.
 */
#include "replay/ReplayShelf.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/core/log.hpp"
#include "engine/services/files.hpp"
#include "replay/ReplayCodec.h"

namespace {

namespace fs = std::filesystem;

}  // namespace

std::string ReplayShelf::nameOf(const Replay& replay, std::int64_t unixSeconds) {
    const std::time_t seconds = static_cast<std::time_t>(unixSeconds);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char name[96];
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
    std::snprintf(name, sizeof name, "%04d-%02d-%02d_%02d-%02d-%02d_ball%d_score%d", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(replay.header.ball), static_cast<int>(replay.outcome.score));
    return name;
}

std::vector<std::string> ReplayShelf::names() const {
    std::vector<std::string> found;
    std::error_code error;
    // Given an error code, a folder that cannot be opened yields the end iterator, so the list
    // comes back empty.
    for (const auto& entry : fs::directory_iterator(folder_, error)) {
        if (!entry.is_regular_file(error)) continue;
        const std::string name = entry.path().filename().string();
        // A file called just ".tvrp" is left out, and files with other endings never reach the
        // removal in keep().
        if (name.size() > std::char_traits<char>::length(kExtension) && name.ends_with(kExtension)) {
            found.push_back(name);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::optional<std::string> ReplayShelf::keep(const Replay& replay, std::int64_t unixSeconds) const {
    if (!engine::Files::createDirectories(folder_)) {
        engine::log(engine::LogLevel::warning, "ReplayShelf", "cannot make %s", folder_.c_str());
        return std::nullopt;
    }
    const std::string stem = (fs::path(folder_) / nameOf(replay, unixSeconds)).string();
    std::string path = stem + kExtension;
    for (int repeat = 2; engine::Files::fileExistsAt(path); ++repeat)
        path = stem + "_" + std::to_string(repeat) + kExtension;
    // Returning here, before the trim, means a failed write costs no older replay.
    if (!engine::Files::ofCurrentContext().writeAll(path, ReplayCodec::encode(replay))) return std::nullopt;

    std::vector<std::string> kept = names();
    std::error_code error;
    // Adding to i avoids size() - kKept, which would wrap round on a shelf of fewer than 20. With
    // 22 names, i takes 0 and 1, so two files go. A failed removal does not change the result.
    for (std::size_t i = 0; i + kKept < kept.size(); ++i) fs::remove(fs::path(folder_) / kept[i], error);
    return path;
}
