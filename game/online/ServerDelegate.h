#pragma once
// ServerDelegate: what a screen implements to hear the game server's answers. The one current
// delegate of ServerListener receives every answer that arrives while it is the delegate, whoever
// sent the request; a screen sets itself right before sending and resets the delegate to none when
// it leaves the stage, so later answers are dropped.

#include <string>

#include "online/CMFacebookFriendsData.h"

class ServerDelegate {
public:
    /// The request of that kind succeeded; its data are in place (records, lists, preferences).
    virtual void serverResponseComplete(int kind) = 0;
    /// The request of that kind failed: network, HTTP, an unreadable body, or the server said no.
    /// ServerListener::hasServerMessage tells the last case apart (the server's text is then the
    /// stored message-box text); the delegate clears the flag once it has reported the failure.
    virtual void serverListenerResponseFaliure(int kind) = 0;
    /// A list of people arrived. `first` and `second` are always empty. `listKind` is 1 for the guest
    /// users of request kind 8, 0 when that request failed (the list is then empty), 2 for the recent
    /// searches of kind 26. The list is a copy holding its own references. Screens that never ask for
    /// people need not override it.
    virtual void serverResponseCompleteWithGuestName(std::string first, std::string second, int listKind,
                                                     FriendsList list) {
        (void)first, (void)second, (void)listKind, (void)list;
    }

protected:
    // Never deleted through this interface: the screens that implement it own their lifetime.
    ~ServerDelegate() = default;
};
