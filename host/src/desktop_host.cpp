/*
 * Routes each decoded message from the game through a table of handlers keyed by name and sends
 * the answers back over the same bridge. Scripted values come before the device identity, which is
 * loaded on first need. The public class forwards to a shared Impl, which the bridge, the stage
 * and the HTTP completion reach through weak pointers. A simulated video spans several frames:
 * showVideo starts it, onFrameEnd counts it down and finishVideo sends the outcome.
 */
#include "host/desktop_host.hpp"

#include <functional>
#include <map>

#include "engine/core/journal.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/services.hpp"
#include "engine/core/stage.hpp"
#include "engine/core/touch.hpp"
#include "engine/services/files.hpp"
#include "engine/services/host_bridge.hpp"
#include "engine/services/http_client.hpp"
#include "host/device_identity.hpp"
#include "video_overlay.hpp"

namespace host {
namespace {

constexpr const char* kTag = "DesktopHost";
constexpr const char* kPlaceholderPushToken = "123456789";
constexpr int kDefaultVideoFrames = 120;

// Members of crossings that carry credentials; the journal shows them masked.
engine::Value redacted(const engine::Value& params) {
    if (!params.isObject() || !params.has("FB_ACCESS_TOKEN")) return params;
    engine::Value copy = params;
    copy.set("FB_ACCESS_TOKEN", "<secret>");
    return copy;
}

}  // namespace

// weak_from_this gives a usable pointer only once a shared_ptr owns the Impl. The callbacks are
// therefore attached after make_shared has returned, not in the constructor below.
struct DesktopHost::Impl : std::enable_shared_from_this<DesktopHost::Impl> {
    engine::Services& services;
    engine::HostBridge& bridge;
    DesktopHostConfig config;
    HostScript script;
    std::optional<DeviceIdentity> identity;
    // Index of the next scripted network answer; past the end of the list the last entry is used.
    std::size_t networkCalls = 0;
    std::size_t videoCalls = 0;
    // 0 stands for "no observer added", and detach tests for it; the frame listener uses -1
    // instead, so there an id of 0 is valid.
    std::size_t observerId = 0;
    int frameListener = -1;
    engine::RefPtr<VideoOverlay> overlay;
    // Meaningful only while overlay is set, as is overlayWatched.
    int overlayFramesLeft = 0;
    bool overlayWatched = false;
    std::vector<std::string> errors;
    std::vector<std::string> logged;
    std::map<std::string, std::function<void(const engine::Value&)>> handlers;

    // The bridge is bound by reference here, so services must already hold one.
    // DesktopHost::create checks that first; direct use of the public constructor leaves it to the
    // caller.
    Impl(engine::Services& s, DesktopHostConfig c, HostScript h)
        : services(s), bridge(s.get<engine::HostBridge>()), config(std::move(c)), script(std::move(h)) {}

    void installHandlers();
    void attach();
    void detach();
    void onMessage(const std::string& json);
    void answer(const std::string& selector, engine::Value params = engine::Value()) {
        bridge.callSelector(selector, params);
    }
    const DeviceIdentity& device();
    DesktopHost::FacebookIdentity facebookIdentity();
    void checkNetwork();
    void showVideo();
    void onFrameEnd();
    void finishVideo();
    void logOnly(const std::string& name, const engine::Value& params);
    bool notificationsAllowed() const { return script.notificationsAllowed.value_or(true); }
};

DesktopHost::FacebookIdentity DesktopHost::Impl::facebookIdentity() {
    // A scripted identity supplies name and id together. Only an empty token falls back on the
    // derived one, and only then is the stored identity needed.
    if (script.identity) {
        return {script.identity->name, script.identity->id,
                script.identity->token.empty() ? device().accessToken : script.identity->token};
    }
    return {device().userName, device().facebookId, device().accessToken};
}

const DeviceIdentity& DesktopHost::Impl::device() {
    // Loaded once and then kept, so later calls never go back to the file.
    if (!identity) {
        std::string path = config.identityPath;
        if (path.empty()) {
            auto* files = services.tryGet<engine::Files>();
            // The file name is appended without a separator, so the directory string has to end in
            // one.
            path = (files != nullptr ? files->writableDir() : engine::Files::defaultWritableDir()) +
                   "desktop_host.json";
        }
        identity = loadOrCreateIdentity(path);
    }
    return *identity;
}

void DesktopHost::Impl::attach() {
    std::weak_ptr<Impl> weak = weak_from_this();
    bridge.setHost([weak](const std::string& json) {
        // The locked pointer keeps the Impl alive until the message is handled, even if the host
        // is destroyed meanwhile.
        if (auto self = weak.lock()) self->onMessage(json);
    });
    if (auto* journal = services.tryGet<engine::Journal>()) {
        // The observer sees both directions, so handlers need not record their answers. It holds
        // the journal as a plain pointer until detach removes it.
        observerId = bridge.addObserver([journal](engine::HostDirection direction,
                                                  const engine::HostCrossing& crossing, const std::string&) {
            journal->record(direction == engine::HostDirection::toHost ? "host-out" : "host-in",
                            {{"name", crossing.name}, {"params", redacted(crossing.params)}});
        });
    }
    if (auto* stage = services.tryGet<engine::Stage>()) {
        frameListener = stage->onFrameEnd([weak](std::uint64_t) {
            if (auto self = weak.lock()) self->onFrameEnd();
        });
    }
}

// Uses the bridge and the stage, so both must still exist when the host is destroyed.
void DesktopHost::Impl::detach() {
    if (observerId != 0) bridge.removeObserver(observerId);
    bridge.setHost(nullptr);
    if (auto* stage = services.tryGet<engine::Stage>(); stage != nullptr && frameListener >= 0) {
        stage->removeFrameEndListener(frameListener);
    }
    // A video cut short here bypasses finishVideo, so the game gets neither outcome.
    if (overlay) overlay->removeFromParentAndCleanup(true);
    overlay = nullptr;
}

// The handlers capture a plain this, which holds because the table is a member of the same Impl
// and is called only through it.
void DesktopHost::Impl::installHandlers() {
    handlers["checkNetwork"] = [this](const engine::Value&) { checkNetwork(); };
    handlers["callRootViewControllerToCallBack"] = [this](const engine::Value& params) {
        answer("callBackToMainLayer", params);
    };
    handlers["facebookLogin"] = [this](const engine::Value&) {
        const DesktopHost::FacebookIdentity identity = facebookIdentity();
        answer("loginDetailViaFacebook", engine::Value::object()
                                             .set("name", identity.name)
                                             .set("id", identity.id)
                                             .set("FB_ACCESS_TOKEN", identity.accessToken));
    };
    handlers["getTokenIDOfPhone"] = [this](const engine::Value&) {
        // Missing permission outranks the script: with "notificationsAllowed" false and
        // "pushToken" "abc123" the answer is still the placeholder.
        const std::string token = !notificationsAllowed() ? kPlaceholderPushToken
                                  : script.pushToken      ? *script.pushToken
                                                          : device().pushToken;
        answer("setTokenIDOfPhone", engine::Value::object().set("TOKEN_ID", token));
    };
    handlers["callForCountryCode"] = [this](const engine::Value&) {
        // value_or evaluates its argument either way, so the device identity is loaded here even
        // when the script names a country. The advertising id below behaves the same.
        answer("getCountryCode",
               engine::Value::object().set("countryCode", script.country.value_or(device().country)));
    };
    handlers["getDeviceAdvertisementID"] = [this](const engine::Value&) {
        answer("setAdvertisementID",
               engine::Value::object().set("Advertisement_ID",
                                           script.advertisingId.value_or(device().advertisingId)));
    };
    handlers["setBadge"] = [this](const engine::Value&) { answer("replaceNewScene"); };
    handlers["showAdColonyAd"] = [this](const engine::Value&) { showVideo(); };
    for (const char* name :
         {"facebookLogout", "facebookInviteFriends", "preLoadAds", "preLoadAdColony", "initGoogleAdMob",
          "showBannerAd", "hideBannerAd", "showInterstialad", "setChartBoostVariable", "rateIt",
          "scheduleNotificationForLivesToComeback", "cancelLifeNotification"}) {
        // Each closure carries its own message name, since a handler is passed only the params.
        handlers[name] = [this, message = std::string(name)](const engine::Value& params) {
            logOnly(message, params);
        };
    }
}

void DesktopHost::Impl::onMessage(const std::string& json) {
    std::string why;
    const auto crossing = engine::HostBridge::decode(json, &why);
    if (!crossing) {
        // The list gets a fixed text; the decoder's reason goes to the log alone.
        errors.push_back("malformed crossing");
        engine::log(engine::LogLevel::error, kTag, "malformed message from the game: %s", why.c_str());
        return;
    }
    const auto handler = handlers.find(crossing->name);
    if (handler == handlers.end()) {
        errors.push_back(crossing->name);
        engine::log(engine::LogLevel::error, kTag, "unknown host message \"%s\"; ignored",
                    crossing->name.c_str());
        return;
    }
    handler->second(crossing->params);
}

void DesktopHost::Impl::logOnly(const std::string& name, const engine::Value& params) {
    // Recorded before the permission test, so logged() also lists a notification request that
    // schedules nothing.
    logged.push_back(name);
    if (name == "scheduleNotificationForLivesToComeback" && !notificationsAllowed()) {
        engine::log(engine::LogLevel::info, kTag, "%s: notifications are not allowed; nothing scheduled",
                    name.c_str());
        return;
    }
    // The temporary string from toJson lives until the whole call ends, so its pointer stays valid
    // while the line is logged.
    engine::log(engine::LogLevel::info, kTag, "%s %s", name.c_str(),
                params.isNull() ? "" : params.toJson().c_str());
}

void DesktopHost::Impl::checkNetwork() {
    // Returns before counting, so a check left to the caller uses up no scripted entry.
    if (!config.answersNetworkChecks) return;
    if (!script.network.empty()) {
        // For [true, false, true] the calls numbered 0 to 2 take their own entries, and call 3
        // takes min(3, 2) = 2, true again. The list is known to be non-empty, so size() - 1 cannot
        // wrap.
        const bool up = script.network[std::min(networkCalls, script.network.size() - 1)];
        ++networkCalls;
        answer("callForNetworkStatus", engine::Value::object().set("Connection", up ? "true" : "false"));
        return;
    }
    ++networkCalls;
    auto* http = services.tryGet<engine::HttpClient>();
    // Without a client or a base URL the offline answer goes out before this function returns;
    // otherwise it waits for the completion.
    if (http == nullptr || config.serverBaseUrl.empty()) {
        engine::log(engine::LogLevel::info, kTag, "checkNetwork: no game server configured; offline");
        answer("callForNetworkStatus", engine::Value::object().set("Connection", "false"));
        return;
    }
    engine::HttpRequest request;
    // Trailing slashes are trimmed from a copy, so a base ending in "/" does not produce
    // "//health" and the configured value stays as given.
    std::string base = config.serverBaseUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    request.url = base + "/health";
    request.method = engine::HttpMethod::get;
    request.tag = "checkNetwork";
    request.connectTimeout = std::chrono::milliseconds(3000);
    request.totalTimeout = std::chrono::milliseconds(5000);
    // A reply arriving after the host is gone finds this pointer expired and is dropped.
    std::weak_ptr<Impl> weak = weak_from_this();
    // The completion runs on the main loop; the answer then crosses the bridge like any host call.
    request.completion = [weak](const engine::HttpResponse& response) {
        if (auto self = weak.lock()) {
            self->answer("callForNetworkStatus",
                         engine::Value::object().set("Connection", response.succeeded ? "true" : "false"));
        }
    };
    http->sendImmediate(std::move(request));
}

void DesktopHost::Impl::showVideo() {
    const VideoOutcome outcome = script.videos.empty()
                                     ? VideoOutcome::watched
                                     : script.videos[std::min(videoCalls, script.videos.size() - 1)];
    // Counted before the overlay test, so an ignored request still uses up its scripted outcome.
    // With ["watched", "skipped"], a second request made during the first video consumes
    // "skipped".
    ++videoCalls;
    if (overlay) {
        engine::log(engine::LogLevel::warning, kTag, "showAdColonyAd while a video is showing; ignored");
        return;
    }
    overlayWatched = outcome == VideoOutcome::watched;
    overlayFramesLeft = script.videoFrames.value_or(kDefaultVideoFrames);
    overlay = VideoOverlay::create(overlayFramesLeft);
    auto* stage = services.tryGet<engine::Stage>();
    engine::Scene* scene = stage != nullptr ? stage->getRunningScene() : nullptr;
    // With a stage but no running scene the overlay is not shown, yet onFrameEnd still counts it
    // down and the outcome is sent.
    if (scene != nullptr) scene->addChild(overlay, 0x7fffffff);
    engine::log(engine::LogLevel::info, kTag, "rewarded video started (%s)",
                overlayWatched ? "watched" : "skipped");
    // Without a stage no frame end would ever arrive, and the overlay would stay set and block
    // later videos, so it finishes at once.
    if (stage == nullptr) finishVideo();
}

void DesktopHost::Impl::onFrameEnd() {
    if (!overlay) return;
    // Decremented first: a 120-frame video shows 119 at its first frame end and finishes when it
    // reaches 0. The ≤ test also ends a count that started at 0 after one frame.
    overlay->showFramesLeft(--overlayFramesLeft);
    if (overlayFramesLeft <= 0) finishVideo();
}

void DesktopHost::Impl::finishVideo() {
    if (overlay) overlay->removeFromParentAndCleanup(true);
    // Cleared before the answer goes out, so a new video requested in response is not refused as
    // already showing.
    overlay = nullptr;
    if (overlayWatched) {
        answer("AdNetworkCalled");
    } else {
        // The screen that asked paused its music for the video; without a reward it still needs
        // the music back.
        engine::log(engine::LogLevel::info, kTag, "rewarded video skipped; no reward");
        answer("resumeBackGroundMusic");
    }
}

std::unique_ptr<DesktopHost> DesktopHost::create(engine::Services& services, DesktopHostConfig config,
                                                 std::string* error) {
    HostScript script;
    if (!config.scriptPath.empty()) {
        auto loaded = loadHostScript(config.scriptPath, error);
        // The loader has been handed error, so nothing is added to it here.
        if (!loaded) return nullptr;
        script = std::move(*loaded);
    }
    if (services.tryGet<engine::HostBridge>() == nullptr) {
        if (error != nullptr) *error = "desktop host: the engine context has no host bridge";
        return nullptr;
    }
    return std::make_unique<DesktopHost>(services, std::move(config), std::move(script));
}

DesktopHost::DesktopHost(engine::Services& services, DesktopHostConfig config, HostScript script)
    : impl_(std::make_shared<Impl>(services, std::move(config), std::move(script))) {
    // The table is filled before the bridge is connected; a message arriving in between would be
    // reported as unknown.
    impl_->installHandlers();
    impl_->attach();
}

DesktopHost::~DesktopHost() {
    // Called here rather than left to the Impl's own end, because a running callback can hold the
    // Impl a little longer than the host.
    impl_->detach();
}

bool DesktopHost::notificationsAllowed() const {
    return impl_->notificationsAllowed();
}
void DesktopHost::setServerBaseUrl(std::string url) {
    // Takes effect from the next check; a request already sent keeps its old URL. An empty string
    // makes unscripted checks answer offline.
    impl_->config.serverBaseUrl = std::move(url);
}
const std::vector<std::string>& DesktopHost::errors() const {
    // A reference to the live list: it grows as messages arrive and must not be kept beyond the
    // host.
    return impl_->errors;
}
const std::vector<std::string>& DesktopHost::logged() const {
    return impl_->logged;
}
bool DesktopHost::isShowingVideo() const {
    return static_cast<bool>(impl_->overlay);
}

DesktopHost::FacebookIdentity DesktopHost::facebookIdentity() const {
    // May load the stored identity, creating it if absent, despite being const.
    return impl_->facebookIdentity();
}

}  // namespace host
