/*
 * Gives menu screens their shared click, preferences, server requests and failure alert. A screen
 * becomes the delegate of the one shared listener through askServer() and gives that place up
 * through leaveServer(). After a failure, showFailure() picks the title and shows the stored
 * message.
 */
#include "base/MenuKit.h"

#include "engine/core/services.hpp"
#include "engine/services/preferences.hpp"
#include "online/ServerListener.h"
#include "shell/CMUtility.h"
#include "shell/User.h"

namespace MenuKit {

engine::Preferences& prefs() {
    return engine::Services::current().get<engine::Preferences>();
}

void playButtonSound() {
    CMUtility::playSound(kButtonSound);
}

std::string userIdText() {
    return std::to_string(User::shared()->getUserID());
}

void askServer(ServerDelegate* delegate, ServerRequest kind, const online::RequestArguments& args) {
    ServerListener* listener = ServerListener::getInstance();
    listener->setServerDelegate(delegate);
    // Both entry points take the arguments in the same order; the eight-argument one is not given
    // args[8].
    if (online::isServedByEightArguments(kind)) {
        listener->reteriveDataFromServer(args[0], args[1], args[2], args[3], args[4], args[5], args[6],
                                         args[7], kind);
    } else {
        listener->reteriveDataFromServerForGame(args[0], args[1], args[2], args[3], args[4], args[5], args[6],
                                                args[7], args[8], kind);
    }
}

void leaveServer(ServerDelegate* delegate) {
    ServerListener* listener = ServerListener::getInstance();
    // Another screen may have become the delegate since; the comparison keeps a departing screen
    // from cutting it off.
    if (listener->getServerDelegate() == delegate) listener->setServerDelegate(nullptr);
}

std::string failureTitle(const std::string& serverTitle, const std::string& networkTitle,
                         const std::string& ownMessage) {
    ServerListener* listener = ServerListener::getInstance();
    if (listener->hasServerMessage) {
        // Cleared once used, so a later failure without server text is not titled as the server's.
        listener->hasServerMessage = false;
        return serverTitle;
    }
    CMUtility::addMessageForMessageScreen(ownMessage);
    return networkTitle;
}

std::string showFailure(engine::Node* parent, const std::string& ownTitle, const std::string& ownMessage) {
    // This must come before the message is read below, because it may store ownMessage as that
    // message.
    const std::string title = failureTitle("Alert!", ownTitle, ownMessage);
    CMUtility::showCustomAlertWithSingleButton(title, CMUtility::getMessageForMessageScreen(), parent);
    return title;
}

}  // namespace MenuKit
