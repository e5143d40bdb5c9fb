/*
 * Keeps one record per pack: writers append under that registry's lock, and readers copy under the
 * same lock, then sort the copy by path, so the stored order stays as it was.
 */
#include "art_registry.hpp"

#include <algorithm>
#include <map>

namespace assetgen {

ArtRegistry& ArtRegistry::of(const Pack& pack) {
    static std::mutex registriesMutex;
    static std::map<const Pack*, std::unique_ptr<ArtRegistry>> registries;
    std::lock_guard lock(registriesMutex);
    // The key is the pack's address, so a copy of a pack would get a registry of its own.
    auto& slot = registries[&pack];
    if (!slot) slot = std::make_unique<ArtRegistry>();
    return *slot;
}

void ArtRegistry::addSheet(RegisteredSheet sheet) {
    std::lock_guard lock(mutex_);
    sheets_.push_back(std::move(sheet));
}

void ArtRegistry::addPicture(RegisteredPicture picture) {
    std::lock_guard lock(mutex_);
    pictures_.push_back(std::move(picture));
}

std::vector<RegisteredSheet> ArtRegistry::sheets() const {
    std::lock_guard lock(mutex_);
    auto copy = sheets_;
    std::sort(copy.begin(), copy.end(), [](const auto& a, const auto& b) { return a.pngPath < b.pngPath; });
    return copy;
}

std::vector<RegisteredPicture> ArtRegistry::pictures() const {
    std::lock_guard lock(mutex_);
    auto copy = pictures_;
    std::sort(copy.begin(), copy.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return copy;
}

}  // namespace assetgen
