/*
 * Fills a person from a decoded map; a second call overwrites all three strings, so no text from
 * an earlier map remains.
 */
#include "online/CMFacebookFriendsData.h"

namespace {

std::string textEntry(const engine::Value& map, std::string_view key) {
    const engine::Value* entry = map.find(key);
    return entry != nullptr && entry->isString() ? entry->asString() : std::string();
}

}  // namespace

void CMFacebookFriendsData::initWithFacebookData(const engine::Value& map) {
    id = textEntry(map, "id");
    name = textEntry(map, "name");
    profileID = textEntry(map, "profileID");
}
