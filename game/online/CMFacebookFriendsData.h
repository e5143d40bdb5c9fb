#pragma once
// CMFacebookFriendsData: a person to challenge (a Facebook friend or a guest user) or a recent search.
// Screens read the three strings directly.

#include <string>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/core/value.hpp"

class CMFacebookFriendsData : public engine::Ref {
public:
    CMFacebookFriendsData() = default;

    /// Copies the map's "id", "name" and "profileID" entries; a missing or non-text entry gives "".
    void initWithFacebookData(const engine::Value& map);

    std::string name;       ///< display name
    std::string id;         ///< Facebook id of a friend, user id of a guest, "0" for a recent search
    std::string profileID;  ///< profile id; empty for a recent search
};

/// A list of people; it holds its own references, so a copy outlives the list it was taken from.
using FriendsList = std::vector<engine::RefPtr<CMFacebookFriendsData>>;
