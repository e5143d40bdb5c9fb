#include "harness.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "autoplayer.hpp"
#include "development_identity_verifier.hpp"
#include "engine/core/back_button.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/core.hpp"
#include "engine/core/journal.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/services.hpp"
#include "engine/core/stage.hpp"
#include "engine/core/touch.hpp"
#include "engine/graphics/backend.hpp"
#include "engine/graphics/texture_cache.hpp"
#include "engine/services/audio.hpp"
#include "engine/services/files.hpp"
#include "engine/services/host_bridge.hpp"
#include "engine/services/http_client.hpp"
#include "engine/services/preferences.hpp"
#include "engine/ui/text_input.hpp"
#include "game_report.hpp"
#include "gameplay/CMBallClass.h"
#include "gameplay/CMGameLayer.h"
#include "host/desktop_host.hpp"
#include "host/host_script.hpp"
#include "menus/CMLoadingScreen.h"
#include "menus/CMScreenLinks.h"
#include "menus/CMWelcomeScreen.h"
#include "online/ServerListener.h"
#include "replay/ReplayRecorder.h"
#include "replay_playback.hpp"
#include "replay_verification.hpp"
#include "scene_catalog.hpp"
#include "scene_dump.hpp"
#include "server/server.h"
#include "shell/AppDelegate.h"
#include "shell/CMUtility.h"
#include "tap_target.hpp"

namespace harness {
namespace {

// The report keeps at most this many log lines (the first ones: a run that floods the log says
// so once at the end instead of growing without bound).
constexpr std::size_t kReportLogLines = 2000;

bool hasEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

/// A window needs somewhere to open: an X or Wayland display, or a video driver chosen by hand.
bool displayAvailable() {
    return hasEnvironment("DISPLAY") || hasEnvironment("WAYLAND_DISPLAY") ||
           hasEnvironment("SDL_VIDEODRIVER");
}

std::string dataDirectory(const std::string& fromFlag) {
    if (!fromFlag.empty()) return fromFlag;
    if (hasEnvironment("TUMBLIX_DATA_DIR")) return std::getenv("TUMBLIX_DATA_DIR");
    return engine::Files::defaultWritableDir();
}

const char* levelName(engine::LogLevel level) {
    switch (level) {
        case engine::LogLevel::debug:
            return "debug";
        case engine::LogLevel::info:
            return "info";
        case engine::LogLevel::warning:
            return "warning";
        case engine::LogLevel::error:
            return "error";
    }
    return "?";
}

std::string assetDirectory() {
    if (const char* fromEnvironment = std::getenv("TUMBLIX_ASSETS"); fromEnvironment && *fromEnvironment) {
        return fromEnvironment;
    }
    return TUMBLIX_ASSET_DIR;
}

// A file of text that `write` puts out, ended by a newline; false (told) when it cannot be written.
bool writeFileWith(const std::string& path, const std::function<void(std::ostream&)>& write) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    write(out);
    out << '\n';
    out.close();
    if (!out) {
        std::fprintf(stderr, "tumblix: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool writeTextFile(const std::string& path, const std::string& text) {
    return writeFileWith(path, [&text](std::ostream& out) { out << text; });
}

// The name a report gives the screen on show: the screen layer's class inside a plain scene.
std::string screenName(const engine::Scene* scene) {
    if (scene == nullptr) return {};
    if (scene->typeName() == "Scene" && scene->getChildrenCount() > 0) {
        return scene->getChildren().front()->typeName();
    }
    return scene->typeName();
}

engine::Value prefsSection(const engine::Preferences& prefs) {
    engine::Value section = engine::Value::object();
    for (const auto& entry : prefs.entries()) {
        section.set(entry.key, entry.secret ? engine::Value("<secret>") : entry.value);
    }
    return section;
}

void applyPrefPresets(engine::Preferences& prefs, const std::vector<PrefPreset>& presets) {
    for (const auto& preset : presets) {
        switch (preset.type) {
            case PrefPreset::Type::boolean:
                prefs.setBool(preset.key, preset.boolValue);
                break;
            case PrefPreset::Type::integer:
                prefs.setInt(preset.key, static_cast<int>(preset.intValue));
                break;
            case PrefPreset::Type::real:
                prefs.setFloat(preset.key, static_cast<float>(preset.realValue));
                break;
            case PrefPreset::Type::string:
                prefs.setString(preset.key, preset.stringValue);
                break;
        }
    }
}

}  // namespace

// Declared in destruction order: the game and host go before the engine context they use, the
// embedded server last of all, since requests may still be in flight until the context is gone.
struct Harness::Context {
    // Log lines for the report; the sink writes from any thread (the HTTP worker logs too).
    struct LogLines {
        std::mutex mutex;
        std::vector<std::string> lines;
        std::size_t dropped = 0;
    };
    LogLines log;
    std::unique_ptr<server::Server> embeddedServer;
    /// The embedded server's Facebook check: the desktop host's identity, once the host exists.
    std::shared_ptr<DevelopmentIdentityVerifier> developmentIdentity;
    std::string serverUrl;
    host::HostScript hostScript;
    std::unique_ptr<Autoplayer> autoplayer;
    SceneMaker firstScene;
    engine::Services services;
    std::unique_ptr<engine::Backend> backend;
    std::unique_ptr<host::DesktopHost> desktopHost;
    std::unique_ptr<AppDelegate> app;
    const engine::Scene* lastScene = nullptr;
    /// The replay --replay plays back, and the first run of this process that ended.
    std::optional<Replay> playback;
    std::optional<Replay> firstEnded;
    bool captureFailed = false;
    bool tapFailed = false;
    /// --verify: the ball's path while the run plays.
    BallPath ballPath;

    // The scene graph goes while the renderer and every service it may touch still exist.
    ~Context() {
        // The screen on show leaves the stage first, while the host it says goodbye to still
        // listens and the log still filters by level; then the application and the host go.
        const bool core = services.tryGet<engine::Stage>() != nullptr;
        if (core) engine::shutdownCore(services);
        CMGameLayer::setFinishedReplayListener(nullptr);
        engine::setLogSink({});
        ServerListener::overrideServerBaseURL("");
        ServerListener::holdRequests(false);
        app.reset();
        desktopHost.reset();
        if (core) engine::shutdownCore(services);
    }
};

Harness::Harness(Options options) : options_(std::move(options)), context_(std::make_unique<Context>()) {}

Harness::~Harness() = default;

int Harness::run() {
    if (options_.verify) return verify();
    routeLog();
    std::string error;
    if (!checkInputs(&error)) {
        std::fprintf(stderr, "tumblix: %s\n", error.c_str());
        return 2;
    }
    if (!openFrame(&error)) {
        std::fprintf(stderr, "tumblix: %s\n", error.c_str());
        return 2;
    }
    if (!buildEngine(&error) || !startServer(&error)) {
        std::fprintf(stderr, "tumblix: %s\n", error.c_str());
        return 1;
    }
    installReportSections();
    auto& journal = context_->services.get<engine::Journal>();
    journal.setFrame(1);  // launch belongs to the first frame
    CMGameLayer::setFinishedReplayListener([context = context_.get()](const Replay& replay) {
        if (!context->firstEnded) context->firstEnded = replay;
    });
    if (context_->playback) presetRunOf(*context_->playback);
    startHostAndGame();

    auto& stage = context_->services.get<engine::Stage>();
    auto& backend = *context_->backend;
    for (std::uint64_t frame = 1; !options_.frames || frame <= *options_.frames; ++frame) {
        journal.setFrame(frame);
        if (!backend.pollEvents()) break;
        applyScriptEvents(frame);
        if (context_->autoplayer) {
            context_->autoplayer->beforeFrame(stage.getRunningScene(),
                                              context_->services.get<engine::TouchDispatcher>());
        }
        if (beforeFrame_) beforeFrame_(frame);
        stage.runFrame();
        if (afterFrame_) afterFrame_(frame);
        afterFrame(frame);
        if (context_->services.get<engine::BackButton>().quitRequested()) break;  // the app ends itself
        if (!options_.recordFile.empty() && context_->firstEnded) break;          // the recorded run is over
        if (options_.headless) {
            awaitNetwork();
            awaitTextures();
            context_->services.mainQueue().markFrameBoundary();
        }
        backend.paceFrame();
    }
    const bool replayed = finishReplay();
    return finish() && replayed ? 0 : 1;
}

namespace {

// The replay's events a verifier hands over for the host or the server instead of feeding them
// as input.
std::vector<Replay::Event> answersOf(const Replay& replay) {
    std::vector<Replay::Event> answers;
    for (const Replay::Event& event : replay.events) {
        if (event.kind == Replay::EventKind::network || event.kind == Replay::EventKind::answerOk ||
            event.kind == Replay::EventKind::answerFailed)
            answers.push_back(event);
    }
    std::stable_sort(answers.begin(), answers.end(),
                     [](const Replay::Event& a, const Replay::Event& b) { return a.frame < b.frame; });
    return answers;
}

// A private data directory: verifiers running side by side share no preference store.
std::string makeScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tumblix-verify-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

}  // namespace

int Harness::refuse(const std::string& why) {
    std::printf("%s\n", refusedLine(why).c_str());
    std::fflush(stdout);
    return 1;
}

int Harness::verify() {
    routeLog();
    std::string why;
    context_->playback = readReplayFrom(stdin, &why);
    if (!context_->playback) return refuse(why);
    const Replay& replay = *context_->playback;
    script_ = scriptOf(replay);
    answers_ = answersOf(replay);
    options_.scene = sceneOf(replay);
    auto maker = sceneMakerFor(options_.scene, &why);
    if (!maker) return refuse(why);
    context_->firstScene = std::move(*maker);
    const std::string scratch = makeScratchDirectory();
    if (scratch.empty()) return refuse("cannot make a scratch data directory");
    options_.dataDir = scratch;
    int status = 1;
    if (!openFrame(&why) || !buildEngine(&why)) {
        status = refuse(why);
    } else {
        status = verifyRun();
    }
    context_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return status;
}

int Harness::verifyRun() {
    ServerListener::holdRequests(true);
    auto& journal = context_->services.get<engine::Journal>();
    journal.setFrame(1);
    CMGameLayer::setFinishedReplayListener([context = context_.get()](const Replay& ended) {
        if (!context->firstEnded) context->firstEnded = ended;
    });
    answerNetworkChecksBeforeTheRun();
    presetRunOf(*context_->playback);
    startHostAndGame();
    auto& stage = context_->services.get<engine::Stage>();
    for (std::uint64_t frame = 1; frame <= *options_.frames && !context_->firstEnded; ++frame) {
        journal.setFrame(frame);
        applyScriptEvents(frame);
        feedAnswers(frame);
        stage.runFrame();
        noteBallPosition();
        awaitTextures();
        context_->services.mainQueue().markFrameBoundary();
    }
    if (!context_->firstEnded) {
        return refuse("the run did not end within " + std::to_string(*options_.frames) + " frames");
    }
    std::printf(
        "%s\n",
        verifiedLine(context_->playback->header, context_->firstEnded->outcome, context_->ballPath).c_str());
    std::fflush(stdout);
    return 0;
}

// A network check before the run began is answered at once, as the host answers when the game
// server is up; the run's own checks wait for the answers the replay holds.
void Harness::answerNetworkChecksBeforeTheRun() {
    auto& bridge = context_->services.get<engine::HostBridge>();
    bridge.addObserver(
        [&bridge](engine::HostDirection direction, const engine::HostCrossing& crossing, const std::string&) {
            if (direction != engine::HostDirection::toHost || crossing.name != "checkNetwork") return;
            if (ReplayRecorder::current() != nullptr) return;
            bridge.callSelector("callForNetworkStatus", engine::Value::object().set("Connection", "true"));
        });
}

void Harness::feedAnswers(std::uint64_t frame) {
    auto& bridge = context_->services.get<engine::HostBridge>();
    while (nextAnswer_ < answers_.size() && answers_[nextAnswer_].frame + 1 <= frame) {
        const Replay::Event& answer = answers_[nextAnswer_++];
        if (answer.kind == Replay::EventKind::network) {
            bridge.callSelector("callForNetworkStatus",
                                engine::Value::object().set("Connection", answer.id != 0 ? "true" : "false"));
        } else {
            ServerListener::answerHeldRequest(answer.id, answer.kind == Replay::EventKind::answerOk);
        }
    }
}

void Harness::noteBallPosition() {
    const CMGameLayer* layer = runningGameLayer(context_->services.get<engine::Stage>().getRunningScene());
    if (layer == nullptr || layer->ball() == nullptr || ReplayRecorder::current() == nullptr) return;
    const engine::Vec2 at = layer->ball()->getSprite()->getPosition();
    context_->ballPath.add(at.x, at.y);
}

std::optional<Replay> Harness::runReplay() const {
    if (context_->firstEnded) return context_->firstEnded;
    const ReplayRecorder* recorder = ReplayRecorder::current();
    if (recorder == nullptr) return std::nullopt;
    // Still playing at the last frame: the replay so far, unfinished.
    const auto& stage = context_->services.get<engine::Stage>();
    Replay replay = recorder->replay();
    const CMGameLayer* layer = runningGameLayer(stage.getRunningScene());
    replay.outcome = {.score = layer != nullptr ? layer->runState().score : 0,
                      .raceSeconds = layer != nullptr ? layer->runState().raceSeconds : 0,
                      .end = Replay::End::unfinished,
                      .frames = recorder->runFrame(stage.getFrameCount())};
    return replay;
}

bool Harness::finishReplay() {
    if (options_.recordFile.empty() && !context_->playback) return true;
    const std::optional<Replay> run = runReplay();
    if (!options_.recordFile.empty()) {
        std::string error;
        if (!run) {
            std::fprintf(stderr, "tumblix: --record: no run was played\n");
            return false;
        }
        if (!saveReplay(options_.recordFile, *run, &error)) {
            std::fprintf(stderr, "tumblix: %s\n", error.c_str());
            return false;
        }
    }
    if (!context_->playback) return true;
    const std::string difference = run ? differenceBetween(*context_->playback, *run) : "no run was played";
    if (difference.empty()) return true;
    std::fprintf(stderr, "tumblix: the replay played otherwise: %s\n", difference.c_str());
    return false;
}

void Harness::watchFrames(std::function<void(std::uint64_t)> before,
                          std::function<void(std::uint64_t)> after) {
    beforeFrame_ = std::move(before);
    afterFrame_ = std::move(after);
}

// Standard error shows --log-level and up; the report's log keeps info and up (debug too when
// asked for), whatever the terminal shows.
void Harness::routeLog() {
    const engine::LogLevel terminal = options_.logLevel;
    engine::setLogLevel(std::min(terminal, engine::LogLevel::info));
    engine::setLogSink([terminal, log = &context_->log](engine::LogLevel level, const std::string& line) {
        if (level >= terminal) std::fprintf(stderr, "%s: %s\n", levelName(level), line.c_str());
        std::lock_guard lock(log->mutex);
        if (log->lines.size() >= kReportLogLines) {
            ++log->dropped;
            return;
        }
        std::string kept = levelName(level);
        kept.append(": ").append(line);
        log->lines.push_back(std::move(kept));
    });
}

// Asynchronous texture loads finish on the frame after their request, as fast or slow as the
// machine decodes: a headless run's frames stay reproducible.
void Harness::awaitTextures() {
    if (auto* cache = context_->services.tryGet<engine::TextureCache>()) cache->waitForWorker();
}

// Headless frames run far faster than a network answers; waiting here for every request in flight
// (the game server's and the host's network checks) makes each answer arrive on the frame after
// its request, so a scripted run against a server is the same run every time. Bounded by the HTTP
// client's own time-outs, with a margin.
void Harness::awaitNetwork() {
    auto* http = context_->services.tryGet<engine::HttpClient>();
    if (http == nullptr) return;
    const auto deadline = std::chrono::steady_clock::now() + http->totalTimeout() + std::chrono::seconds(5);
    while (http->inFlight() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// Everything a flag names is read and checked before anything is written.
bool Harness::checkInputs(std::string* error) {
    if (!options_.headless && !displayAvailable()) {
        *error =
            "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset); "
            "run with --headless for a run without a window";
        return false;
    }
    if (!options_.inputFile.empty()) {
        auto events = loadInputScript(options_.inputFile, error);
        if (!events) return false;
        script_ = std::move(*events);
    }
    if (!options_.replayFile.empty()) {
        context_->playback = loadReplay(options_.replayFile, error);
        if (!context_->playback) return false;
        script_ = scriptOf(*context_->playback);
        options_.scene = sceneOf(*context_->playback);
        options_.frames = lastFrameOf(*context_->playback);
    }
    if (!options_.hostFile.empty()) {
        auto script = host::loadHostScript(options_.hostFile, error);
        if (!script) return false;
        context_->hostScript = std::move(*script);
    }
    auto maker = sceneMakerFor(options_.scene, error);
    if (!maker) return false;
    context_->firstScene = std::move(*maker);
    return true;
}

// The core and the frame come first: a window that cannot open stops the run before anything
// is written (the data directory included).
bool Harness::openFrame(std::string* error) {
    auto& services = context_->services;
    engine::CoreOptions core;
    core.clockStart = options_.now;
    core.seed = options_.seed;
    core.frameWidth = static_cast<float>(options_.width);
    core.frameHeight = static_cast<float>(options_.height);
    engine::installCore(services, core);
    std::string why;
    context_->backend = options_.headless ? engine::Backend::createHeadless(options_.width, options_.height)
                                          : engine::Backend::createWindow(options_.width, options_.height,
                                                                          "Tumblix Vortan", &why);
    if (!context_->backend) {
        *error = options_.headless ? "cannot create the headless renderer"
                                   : "cannot open a window here (" + why +
                                         "); run with --headless for a run without a window";
        return false;
    }
    return true;
}

bool Harness::buildEngine(std::string* error) {
    auto& services = context_->services;
    // A run may last hours: its events wait in a temporary file for the report, not in memory.
    services.provide(std::make_unique<engine::Journal>()).spillEvents();

    auto& files = services.provide(std::make_unique<engine::Files>());
    files.setResourceRoot(assetDirectory());
    const std::string dataDir = dataDirectory(options_.dataDir);
    if (!files.setWritableDir(dataDir)) {
        *error = "cannot create the data directory " + dataDir;
        return false;
    }
    auto& prefs = services.provide(
        engine::Preferences::open(files.writableDir() + "prefs.sqlite", files.writableDir() + "prefs.key"));
    applyPrefPresets(prefs, options_.prefPresets);
    auto& audio = services.provide(std::make_unique<engine::Audio>(files, /*silent=*/options_.headless));
    // Nobody hears a headless run: an effect's samples are decoded only if it plays.
    audio.setDecodeOnFirstPlay(options_.headless);
    services.provide(std::make_unique<engine::HttpClient>(services.mainQueue()));
    services.provide(std::make_unique<engine::HostBridge>(services.mainQueue()));

    auto& stage = services.get<engine::Stage>();
    context_->backend->attach(stage);
    context_->backend->setScreenshotFolder(files.writableDir() + "screenshots");
    if (options_.headless && !options_.renderAll) {
        drawOnlyCapturedFrames(stage);
        // Pictures are decoded only when a captured frame draws them (or something reads them).
        engine::TextureCache::current().setDecodeOnFirstUse(true);
    }
    if (options_.autoplay) context_->autoplayer = std::make_unique<Autoplayer>(options_.seed.value_or(0));
    return true;
}

// Headless, a frame costs physics and logic only: the scene is rastered just for the frames a
// screenshot asks for (--render all rasters every frame, for rendering benchmarks).
void Harness::drawOnlyCapturedFrames(engine::Stage& stage) {
    engine::Backend* backend = context_->backend.get();
    stage.setDrawHook([this, backend, &stage](engine::Scene& scene) {
        const std::uint64_t frame = stage.getFrameCount();
        for (const auto& shot : options_.screenshots) {
            if (shot.frame == frame) {
                backend->presentScene(scene);
                return;
            }
        }
    });
}

bool Harness::startServer(std::string* error) {
    if (options_.server != "embedded") {
        context_->serverUrl = options_.server;
        return true;
    }
    server::ServerOptions serverOptions;
    const std::string dataDir = context_->services.get<engine::Files>().writableDir();
    serverOptions.database = "sqlite:" + dataDir + "server.sqlite";
    if (::access(dataDir.c_str(), W_OK) != 0) {
        // A read-only data directory must not keep the game from starting: the embedded server
        // then keeps its store in memory (one connection, so all requests see the same store).
        engine::log(engine::LogLevel::warning, "harness",
                    "the data directory %s is not writable; the embedded server keeps its store in memory "
                    "for this run",
                    dataDir.c_str());
        serverOptions.database = "sqlite::memory:";
        serverOptions.storeConnections = 1;
    }
    serverOptions.threads = 2;
    context_->developmentIdentity = std::make_shared<DevelopmentIdentityVerifier>();
    serverOptions.facebook.verifier = context_->developmentIdentity;
    // The embedded server believes a score or race time as any server does: after this very
    // binary has played its replay again (--verify). One verifier is plenty for one player.
    std::error_code noSelf;
    serverOptions.verifier = std::filesystem::read_symlink("/proc/self/exe", noSelf).string();
    serverOptions.verifiers = 1;
    if (options_.seed) serverOptions.seed = *options_.seed + 1;  // the server's own choices, reproducible too
    context_->embeddedServer = std::make_unique<server::Server>(serverOptions);
    std::string why;
    if (!context_->embeddedServer->start(&why)) {
        *error = "cannot start the embedded game server: " + why;
        return false;
    }
    context_->serverUrl = context_->embeddedServer->url();
    return true;
}

void Harness::startHostAndGame() {
    auto& services = context_->services;
    ServerListener::overrideServerBaseURL(context_->serverUrl);
    host::DesktopHostConfig hostConfig;
    hostConfig.serverBaseUrl = context_->serverUrl;
    hostConfig.scriptPath = options_.hostFile;
    hostConfig.answersNetworkChecks = !options_.verify;
    context_->desktopHost =
        std::make_unique<host::DesktopHost>(services, std::move(hostConfig), std::move(context_->hostScript));
    CMUtility::DeviceNotificationStatus = context_->desktopHost->notificationsAllowed() ? 1.0f : 0.0f;
    if (context_->developmentIdentity) {
        const auto identity = context_->desktopHost->facebookIdentity();
        context_->developmentIdentity->allow(identity.id, identity.accessToken);
    }

    engine::BackendCallbacks callbacks;
    callbacks.onMinimise = [this] { context_->app->applicationDidEnterBackground(); };
    callbacks.onRestore = [this] { context_->app->applicationWillEnterForeground(); };
    callbacks.onScreenshot = [](const std::string& path) {
        if (path.empty())
            std::fprintf(stderr, "tumblix: the screenshot could not be written\n");
        else
            std::printf("tumblix: screenshot saved to %s\n", path.c_str());
        std::fflush(stdout);
    };
    context_->backend->setCallbacks(std::move(callbacks));

    AppDelegate::Screens screens;
    screens.first = context_->firstScene;
    screens.welcome = CMWelcomeScreen::createScene;
    screens.raceLobby = CMScreenLinks::raceLobbyScene;
    CMScreenLinks::connectScreens();
    context_->app = std::make_unique<AppDelegate>(std::move(screens));
    context_->app->applicationDidFinishLaunching();
}

void Harness::installReportSections() {
    auto& services = context_->services;
    auto& journal = services.get<engine::Journal>();
    journal.setSection("scene", [&services] {
        const std::string name = screenName(services.get<engine::Stage>().getRunningScene());
        return name.empty() ? engine::Value() : engine::Value(name);
    });
    journal.setSection("prefs", [&services] { return prefsSection(services.get<engine::Preferences>()); });
    journal.setSection("game", [&services] {
        return gameSection(runningGameLayer(services.get<engine::Stage>().getRunningScene()));
    });
    journal.setSection("log", [log = &context_->log] {
        std::lock_guard lock(log->mutex);
        engine::Value section = engine::Value::array();
        for (const auto& line : log->lines) section.push(line);
        if (log->dropped > 0) section.push(std::to_string(log->dropped).append(" more lines not kept"));
        return section;
    });
    journal.setSection("problems", [] {
        if (!engine::isStrict()) return engine::Value();
        engine::Value section = engine::Value::object();
        section.set("count", engine::strictProblemCount());
        if (engine::strictProblemCount() > 0) section.set("last", engine::lastStrictProblem());
        return section;
    });
}

void Harness::applyScriptEvents(std::uint64_t frame) {
    auto& services = context_->services;
    auto& stage = services.get<engine::Stage>();
    auto& touches = services.get<engine::TouchDispatcher>();
    while (nextEvent_ < script_.size() && script_[nextEvent_].frame <= frame) {
        const ScriptEvent& event = script_[nextEvent_++];
        const engine::Vec2 given{static_cast<float>(event.x), static_cast<float>(event.y)};
        const engine::Vec2 at = event.inPoints ? given : stage.convertScreenToWorld(given);
        switch (event.type) {
            case ScriptEvent::Type::began:
                touches.touchBegan(event.id, at);
                break;
            case ScriptEvent::Type::moved:
                touches.touchMoved(event.id, at);
                break;
            case ScriptEvent::Type::ended:
                touches.touchEnded(event.id, at);
                break;
            case ScriptEvent::Type::cancelled:
                touches.touchCancelled(event.id, at);
                break;
            case ScriptEvent::Type::background:
                context_->app->applicationDidEnterBackground();
                break;
            case ScriptEvent::Type::foreground:
                context_->app->applicationWillEnterForeground();
                break;
            case ScriptEvent::Type::clock:
                services.get<engine::Clock>().advance(event.seconds);
                break;
            case ScriptEvent::Type::tap:
                tap(event);
                break;
            case ScriptEvent::Type::text:
                engine::TextInput::current().insertText(event.text);
                break;
            case ScriptEvent::Type::autoplay:
                // The autoplaying player takes over from here (the script drove the menus up to it).
                if (!context_->autoplayer)
                    context_->autoplayer = std::make_unique<Autoplayer>(options_.seed.value_or(0));
                break;
            case ScriptEvent::Type::key:
                if (event.key == ScriptEvent::Key::enter) engine::TextInput::current().returnKey();
                if (event.key == ScriptEvent::Key::backspace) engine::TextInput::current().deleteBackward();
                if (event.key == ScriptEvent::Key::back) services.get<engine::BackButton>().press();
                break;
        }
    }
}

// A tap is resolved when it runs, on the scene showing then; the report says where it touched.
void Harness::tap(const ScriptEvent& event) {
    auto& services = context_->services;
    auto& stage = services.get<engine::Stage>();
    auto& journal = services.get<engine::Journal>();
    engine::Node* target =
        findTapTarget(stage.getRunningScene(), event.tag, event.under, stage.getVisibleSize());
    if (target == nullptr && event.hostMayDeliver) return;
    if (target == nullptr) {
        std::string path;
        for (int tag : event.under) path += std::to_string(tag) + " ";
        const std::string why =
            "no visible node has the tag " + std::to_string(event.tag) +
            (path.empty() ? std::string() : " under the tags " + path.substr(0, path.size() - 1));
        std::fprintf(stderr, "tumblix: tap at frame %llu: %s\n", static_cast<unsigned long long>(event.frame),
                     why.c_str());
        journal.record("tap", {{"tag", event.tag}, {"error", why}});
        context_->tapFailed = true;
        return;
    }
    const engine::Vec2 world = nodeCentre(*target);
    const engine::Vec2 screen = stage.convertWorldToScreen(world);
    if (!event.unreported) {
        journal.record(
            "tap",
            {{"tag", event.tag}, {"x", static_cast<double>(screen.x)}, {"y", static_cast<double>(screen.y)}});
    }
    auto& touches = services.get<engine::TouchDispatcher>();
    touches.touchBegan(event.id, world);
    touches.touchEnded(event.id, world);
}

void Harness::afterFrame(std::uint64_t frame) {
    auto& services = context_->services;
    const engine::Scene* scene = services.get<engine::Stage>().getRunningScene();
    if (scene != context_->lastScene) {
        context_->lastScene = scene;
        const std::string name = screenName(scene);
        if (!name.empty()) services.get<engine::Journal>().record("scene", {{"name", name}});
    }
    for (const auto& shot : options_.screenshots) {
        if (shot.frame == frame && !context_->backend->captureScreenshot(shot.path)) {
            std::fprintf(stderr, "tumblix: cannot write the screenshot %s\n", shot.path.c_str());
            context_->captureFailed = true;
        }
    }
    for (const auto& dump : options_.dumps) {
        if (dump.frame != frame) continue;
        const engine::Value tree = scene != nullptr ? dumpNode(*scene) : engine::Value();
        if (!writeTextFile(dump.path, tree.toPrettyJson())) context_->captureFailed = true;
    }
}

bool Harness::finish() {
    bool ok = !context_->captureFailed && !context_->tapFailed;
    // In strict mode a missing or malformed asset fails the run, so a misspelt name cannot pass.
    if (engine::isStrict() && engine::strictProblemCount() > 0) {
        std::fprintf(stderr, "tumblix: strict mode: %d asset problem(s), the last: %s\n",
                     engine::strictProblemCount(), engine::lastStrictProblem().c_str());
        ok = false;
    }
    if (!options_.reportFile.empty()) {
        const auto& services = context_->services;
        const auto frames = services.get<engine::Stage>().getFrameCount();
        ok = writeFileWith(
                 options_.reportFile,
                 [&](std::ostream& out) { services.get<engine::Journal>().writeReport(frames, out); }) &&
             ok;
    }
    return ok;
}

}  // namespace harness
