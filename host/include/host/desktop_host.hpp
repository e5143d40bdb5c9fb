#pragma once
// The desktop host: answers every message the game sends to the app's host side with a desktop
// form of what a phone would do, through the engine's HostBridge transport.
//
// - "checkNetwork": asks the game server whether it is reachable (GET <server>/health through the
//   HTTP client's immediate send, off the main thread); the answer comes back as
//   "callForNetworkStatus" {"Connection": "true" / "false"}.
// - "callRootViewControllerToCallBack": echoed as "callBackToMainLayer" with the same map.
// - "facebookLogin": "loginDetailViaFacebook" with a development identity (scripted, or derived
//   from the operating system's user name, stable between runs).
// - "getTokenIDOfPhone", "callForCountryCode", "getDeviceAdvertisementID": values generated once and
//   stored (see device_identity.hpp). Without notification permission the push token is the
//   phone's placeholder "123456789".
// - "setBadge": answered with "replaceNewScene".
// - "showAdColonyAd": a short simulated video overlay over the running scene; a watched video ends
//   in "AdNetworkCalled", a skipped one ends with nothing.
// - banners, interstitials, notifications, rating, invitations, logout, ad preloading: logged.
// - an unknown message: an error line (and errors() lists it); nothing else happens.
//
// Every crossing in both directions is recorded in the engine context's Journal (when it has one)
// as {"type": "host-out" | "host-in", "name", "params"}, with the access token shown as "<secret>".
//
// Lifetime: the HostBridge transport (and the context it lives in) must outlive the host.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host_script.hpp"

namespace engine {
class Services;
}

namespace host {

struct DesktopHostConfig {
    /// The game server's base URL for the network check ("http://127.0.0.1:8080"); empty: offline.
    std::string serverBaseUrl;
    /// The --host script; empty for none.
    std::string scriptPath;
    /// Where the generated identifiers are kept; empty: "desktop_host.json" in the writable dir.
    std::string identityPath;
    /// False: "checkNetwork" is left for the caller to answer (a verifier hands a run the
    /// answers it once got, on their frames).
    bool answersNetworkChecks = true;
};

class DesktopHost {
public:
    /// Builds the host on `services` (which must hold a HostBridge; HttpClient, Files, Stage and
    /// Journal are used when present) and attaches it to the transport. Returns nullptr with one
    /// line in *error when the script cannot be read or is malformed.
    static std::unique_ptr<DesktopHost> create(engine::Services& services, DesktopHostConfig config,
                                               std::string* error);
    /// The same with a script already parsed.
    DesktopHost(engine::Services& services, DesktopHostConfig config, HostScript script);
    ~DesktopHost();
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    /// Whether the device lets the app post notifications (the script's "notificationsAllowed",
    /// default true). The harness hands it to the game.
    bool notificationsAllowed() const;
    void setServerBaseUrl(std::string url);

    /// Messages the host did not know, in arrival order.
    const std::vector<std::string>& errors() const;
    /// Messages the host only logged (banners, notifications...), in arrival order.
    const std::vector<std::string>& logged() const;
    /// True while a simulated video is showing.
    bool isShowingVideo() const;

    /// The Facebook identity this host's login hands the game: the script's when it names one,
    /// else the development identity. The access token is a secret: never log it.
    struct FacebookIdentity {
        std::string name, id, accessToken;
    };
    FacebookIdentity facebookIdentity() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace host
