#pragma once
// What every menu screen does the same way: the button click, the user id as the server wants
// it, sending a request as the delegate of the server client, and reporting a failed request in
// the alert box.

#include <string>

#include "online/ServerRequest.h"

namespace engine {
class Node;
class Preferences;
}  // namespace engine
class ServerDelegate;

namespace MenuKit {

inline constexpr const char* kButtonSound = "Button03.ogg";
inline constexpr const char* kMenuMusic = "menu.ogg";

engine::Preferences& prefs();
/// The click every button press makes (when the sound setting is on).
void playButtonSound();
/// The logged-in user's server id in decimal.
std::string userIdText();
/// Makes `delegate` the server client's delegate and sends `kind` with `args` (a1 first) through
/// the entry point that serves the kind.
void askServer(ServerDelegate* delegate, ServerRequest kind, const online::RequestArguments& args);
/// Resets the server client's delegate to none when it is still `delegate`.
void leaveServer(ServerDelegate* delegate);
/// The title of a failure alert. When the server sent its own text (which is then the stored
/// message) the flag is cleared and the title is `serverTitle`; otherwise `ownMessage` is stored
/// as the message and the title is `networkTitle`. The alert shows the stored message.
std::string failureTitle(const std::string& serverTitle, const std::string& networkTitle,
                         const std::string& ownMessage);
/// The failure alert on `parent`: titled "Alert!" when the server sent its own message (the flag
/// is then cleared), otherwise `ownTitle` with `ownMessage` stored as the message-box text; the
/// alert shows the stored text. Returns the title used.
std::string showFailure(engine::Node* parent, const std::string& ownTitle, const std::string& ownMessage);

}  // namespace MenuKit
