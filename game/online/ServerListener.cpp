// ServerListener, the request side: the singleton, the two entry points and the wire form of a
// request. The answers are handled in ServerListenerResponses.cpp.

#include "online/ServerListener.h"

#include <algorithm>
#include <utility>

#include "engine/core/journal.hpp"
#include "engine/core/log.hpp"
#include "engine/core/services.hpp"
#include "engine/core/value.hpp"
#include "engine/services/http_client.hpp"
#include "engine/services/preferences.hpp"
#include "shell/CMUtility.h"

namespace {

constexpr const char* kTag = "ServerListener";
constexpr const char* kContentType = "Content-Type: application/json; charset=utf-8";

// Holds the creating reference, released by purgeInstance. Queued completions test this pointer
// when they run, so it must go back to null whenever the listener is released.
ServerListener* instance = nullptr;
// While true, requests are recorded but not sent. purgeInstance leaves it as it is, and the base
// URL override too.
bool requestsHeld = false;
/// The run's base URL when one was given (overrideServerBaseURL); empty otherwise.
std::string baseURLOverride;
/// The token a logout was sent with: the server still takes it for the lives update the settings
/// send once the logout is confirmed, and for nothing else. Kept in memory only.
std::string closingLoginToken;

/// The login token a request of this kind is sent with; empty for the logins, which make one.
std::string loginTokenFor(int kind) {
    // Without preferences there is no stored token to read, so the request goes out without an
    // Authorization header.
    if (kind == kRequestLogin || kind == kRequestGuestLogin || !engine::Services::hasCurrent() ||
        engine::Services::current().tryGet<engine::Preferences>() == nullptr)
        return {};
    std::string token = CMUtility::getLoginToken();
    if (kind == kRequestLogout) {
        // Logged out from here on: the stored token goes, the server revokes it.
        closingLoginToken = token;
        // The stored token is cleared while the logout is being built, before its answer is known,
        // so requests built after it carry no token even if the logout fails.
        CMUtility::setLoginToken("");
    } else if (token.empty() && kind == kRequestSetLife) {
        // With "abc" stored, a logout is sent with "abc" and empties the store; the next
        // kRequestSetLife finds no stored token and takes "abc" from here, and a second one gets
        // none. The explicit clear matters because a moved-from string has no guaranteed content.
        token = std::move(closingLoginToken);
        closingLoginToken.clear();
    }
    return token;
}

/// Body members that carry a credential: the journal shows them as "<secret>".
bool isCredential(const std::string& member) {
    // Matches exact member names, so a new credential member must be added here or its value is
    // journalled in plain text.
    return member == "facebookAccessToken" || member == "fb_access_token";
}

engine::Journal* journal() {
    return engine::Services::hasCurrent() ? engine::Services::current().tryGet<engine::Journal>() : nullptr;
}

// Journals the path and body members only; the Authorization header is not part of the record.
// Does nothing when the context has no journal.
void recordRequest(int kind, const std::string& path, const online::RequestMembers& members) {
    engine::Journal* j = journal();
    if (j == nullptr) return;
    engine::Value body = engine::Value::object();
    for (const auto& [name, value] : members)
        body.set(name, isCredential(name) ? std::string("<secret>") : value);
    j->record("request", {{"kind", kind}, {"path", path}, {"body", std::move(body)}});
}

}  // namespace

ServerListener* ServerListener::getInstance() {
    if (instance == nullptr) {
        // The pointer is set before init runs, so a getInstance call made during init would get
        // this object and not create a second one.
        instance = new ServerListener();
        instance->init();
    }
    return instance;
}

void ServerListener::purgeInstance() {
    if (instance != nullptr) instance->release();
    instance = nullptr;
    // The kept logout token goes with the listener, so the next one cannot send a token from the
    // earlier session.
    closingLoginToken.clear();
}

// Held in memory only and ahead of the stored preference; an empty string lifts the override.
void ServerListener::overrideServerBaseURL(const std::string& url) {
    baseURLOverride = url;
}

// The override wins over the preference, and the preference over the default. Trailing slashes are
// cut because callers append a path: a base ending in "/api//" comes back ending in "/api".
std::string ServerListener::getServerBaseURL() {
    std::string url = kDefaultServerBaseURL;
    if (!baseURLOverride.empty()) {
        url = baseURLOverride;
    } else if (engine::Services::hasCurrent()) {
        if (auto* prefs = engine::Services::current().tryGet<engine::Preferences>()) {
            url = prefs->getString(kServerBaseURLKey, kDefaultServerBaseURL);
        }
    }
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

void ServerListener::setServerBaseURL(const std::string& url) {
    engine::Services::current().get<engine::Preferences>().setString(kServerBaseURLKey, url);
}

void ServerListener::reteriveDataFromServer(std::string a1, std::string a2, std::string a3, std::string a4,
                                            std::string a5, std::string a6, std::string a7, std::string a8,
                                            ServerRequest kind) {
    // The kind decides which entry point is right. A mismatch still produces a failure answer, so
    // a waiting screen is not left without one. Valid calls are padded with an empty ninth
    // argument to share sendRequest.
    if (!online::isServedByEightArguments(kind)) {
        engine::log(engine::LogLevel::error, kTag, "request kind %d does not take eight arguments; not sent",
                    kind);
        failLater(kind);
        return;
    }
    sendRequest(kind, {std::move(a1), std::move(a2), std::move(a3), std::move(a4), std::move(a5),
                       std::move(a6), std::move(a7), std::move(a8), std::string()});
}

void ServerListener::reteriveDataFromServerForGame(std::string a1, std::string a2, std::string a3,
                                                   std::string a4, std::string a5, std::string a6,
                                                   std::string a7, std::string a8, std::string a9,
                                                   ServerRequest kind) {
    // Not being an eight-argument kind does not prove that the kind exists, so that is tested as
    // well.
    if (!online::isRequestKind(kind) || online::isServedByEightArguments(kind)) {
        engine::log(engine::LogLevel::error, kTag, "request kind %d does not take nine arguments; not sent",
                    kind);
        failLater(kind);
        return;
    }
    sendRequest(kind, {std::move(a1), std::move(a2), std::move(a3), std::move(a4), std::move(a5),
                       std::move(a6), std::move(a7), std::move(a8), std::move(a9)});
}

// The order matters: the request is journalled first, then the hold and the HTTP client are
// checked, and only then is the login token fetched, since fetching it can change the stored
// token.
void ServerListener::sendRequest(int kind, const online::RequestArguments& args) {
    const std::string path = online::requestPath(kind);
    const online::RequestMembers members = online::requestMembers(kind, args);
    recordRequest(kind, path, members);
    // A held request gets no answer by itself; answerHeldRequest supplies one. A held logout also
    // leaves the stored token in place.
    if (requestsHeld) return;

    engine::HttpClient* http =
        engine::Services::hasCurrent() ? engine::Services::current().tryGet<engine::HttpClient>() : nullptr;
    if (http == nullptr) {
        engine::log(engine::LogLevel::error, kTag,
                    "no HTTP client in the engine context; request %d not sent", kind);
        failLater(kind);
        return;
    }
    engine::HttpRequest request;
    request.url = getServerBaseURL() + path;
    request.method = engine::HttpMethod::post;
    request.headers = {kContentType};
    // loginTokenFor has side effects for a logout and a lives update, so call it once per request
    // and only when the request is really going out.
    if (const std::string token = loginTokenFor(kind); !token.empty())
        request.headers.push_back("Authorization: Bearer " + token);
    request.body = online::requestBody(kind, args);
    // The tag carries the kind as decimal text, 8 as "8", and failLater builds its response the
    // same way.
    request.tag = std::to_string(kind);
    // The completion looks the singleton up when it runs, so an answer that outlives a purged
    // listener is dropped instead of reaching a freed object.
    request.completion = [http](const engine::HttpResponse& response) {
        if (instance != nullptr) instance->onHttpRetrieveRequestCompleted(http, response);
    };
    http->send(std::move(request));
}

void ServerListener::storeLoginToken(const std::string& token) {
    // A new login ends the earlier session, so its kept token must not serve a later lives update.
    closingLoginToken.clear();
    CMUtility::setLoginToken(token);
}

// Affects only later sendRequest calls; requests already handed to the HTTP client still complete.
void ServerListener::holdRequests(bool held) {
    requestsHeld = held;
}

// Calls the delegate directly, without onHttpRetrieveRequestCompleted, so no records or lists are
// filled first. The delegate is looked up when the posted task runs, so the answer goes to
// whichever one is set by then.
void ServerListener::answerHeldRequest(int kind, bool succeeded) {
    if (!engine::Services::hasCurrent()) return;
    engine::Services::current().mainQueue().post([kind, succeeded] {
        if (instance == nullptr) return;
        ServerDelegate* delegate = instance->getServerDelegate();
        if (delegate == nullptr) return;
        if (succeeded)
            delegate->serverResponseComplete(kind);
        else
            delegate->serverListenerResponseFaliure(kind);
    });
}

// Posts the failure so that the caller's send returns before its delegate hears of it. The made-up
// response, with code -1 and a null client, takes the same completion path as a real answer.
// Without services there is no queue and nothing is reported.
void ServerListener::failLater(int kind) {
    if (!engine::Services::hasCurrent()) return;
    engine::Services::current().mainQueue().post([kind] {
        if (instance == nullptr) return;
        engine::HttpResponse response;
        response.code = -1;
        response.succeeded = false;
        response.error = "not sent";
        response.tag = std::to_string(kind);
        instance->onHttpRetrieveRequestCompleted(nullptr, response);
    });
}

// Empties the four game lists together; profileList is left alone.
void ServerListener::removeAllGames() {
    openGames.clear();
    waitingGames.clear();
    notifiedGames.clear();
    extraGames.clear();
}

engine::RefPtr<CMProfileData> ServerListener::takeFirstProfile() {
    // The reference is taken before the list is cleared, which keeps the first profile alive for
    // the caller. Any further profiles are dropped, and an empty list gives null.
    engine::RefPtr<CMProfileData> first = profileList.empty() ? nullptr : profileList.front();
    profileList.clear();
    return first;
}
