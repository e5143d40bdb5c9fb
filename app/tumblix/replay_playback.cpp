/*
 * Turns a decoded replay into what a harness needs to play its run again: the scene flag, the
 * header for the next run, the script of touches, taps and application events, and the last frame.
 * After the playback, differenceBetween sets the replay against the recording the playback made of
 * itself. Script frames and the last frame carry the same shift, kFirstRunFrame, so both stay on
 * the harness's count. presetRunOf acts on the next run to begin, so it has to be called before
 * that run is built.
 */
#include "replay_playback.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/services/files.hpp"
#include "gameplay/CMGameLayer.h"
#include "overlays/CMHudLayer.h"
#include "overlays/CMPauseLayer.h"
#include "replay/ReplayCodec.h"

namespace harness {
namespace {

using Kind = Replay::EventKind;

// The run is built in harness frame 1, its frame 0.
constexpr std::uint64_t kFirstRunFrame = 1;

// Called for the four touch kinds only, so the default stands for touchCancelled.
ScriptEvent::Type touchTypeOf(Kind kind) {
    switch (kind) {
        case Kind::touchBegan:
            return ScriptEvent::Type::began;
        case Kind::touchMoved:
            return ScriptEvent::Type::moved;
        case Kind::touchEnded:
            return ScriptEvent::Type::ended;
        default:
            return ScriptEvent::Type::cancelled;
    }
}

// The run that was recorded reported no such taps, so these are marked unreported to keep the two
// reports comparable.
ScriptEvent tapOn(int tag, std::vector<int> under = {}) {
    ScriptEvent event;
    event.type = ScriptEvent::Type::tap;
    event.tag = tag;
    event.under = std::move(under);
    event.unreported = true;
    return event;
}

// The script event an event of the replay is fed as, or nullopt for an answer the host or the
// server gives again.
std::optional<ScriptEvent> scriptEventOf(const Replay::Event& recorded) {
    ScriptEvent event;
    switch (recorded.kind) {
        case Kind::touchBegan:
        case Kind::touchMoved:
        case Kind::touchEnded:
        case Kind::touchCancelled:
            // The id tells fingers apart, so it is kept as recorded. inPoints keeps the
            // coordinates from being read as pixels.
            event.type = touchTypeOf(recorded.kind);
            event.id = recorded.id;
            event.x = recorded.x;
            event.y = recorded.y;
            event.inPoints = true;
            break;
        case Kind::pause:
            // The tap asks for the button under the HUD's node, so another node with the same tag
            // elsewhere in the scene does not match.
            event = tapOn(CMHudLayer::kPauseButtonTag, {CMGameLayer::kHudTag});
            break;
        case Kind::resume:
            event = tapOn(CMPauseLayer::kContinueTag);
            break;
        case Kind::tap:
            // A tap on a node of the run (the start screen, the pause menu); an alert's button
            // comes from the host, which presses it again.
            event = tapOn(recorded.id);
            // When the alert is the host's there is no node with this tag, and that must not count
            // as a fault of the script.
            event.hostMayDeliver = true;
            break;
        case Kind::background:
            event.type = ScriptEvent::Type::background;
            break;
        case Kind::foreground:
            event.type = ScriptEvent::Type::foreground;
            break;
        // Feeding these as well would deliver each answer twice.
        case Kind::network:
        case Kind::answerOk:
        case Kind::answerFailed:
            return std::nullopt;
    }
    // Set after the switch because tapOn returns a whole new event, which would overwrite a frame
    // set earlier. Run frame 0 becomes harness frame 1, run frame 299 becomes 300.
    event.frame = recorded.frame + kFirstRunFrame;
    return event;
}

// Gives frame, kind and id but not the coordinates, so two touches that differ only in their
// points read alike in the message.
std::string describe(const Replay::Event& e) {
    char text[96];
    std::snprintf(text, sizeof text, "frame %u kind %d id %d", static_cast<unsigned>(e.frame),
                  static_cast<int>(e.kind), static_cast<int>(e.id));
    return text;
}

}  // namespace

std::optional<Replay> loadReplay(const std::string& path, std::string* error) {
    // Binary mode, as a translated line ending would change the replay's bytes.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read the replay " + path;
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    char chunk[65536];
    // The last chunk is usually short: read() then fails though bytes have arrived, and gcount()
    // keeps them from being dropped. The next pass reads nothing and ends the loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
        // One byte past the limit is enough for the decoder to refuse the file as too large.
        if (bytes.size() > ReplayCodec::kMaxFileBytes) break;
    }
    std::string why;
    auto replay = ReplayCodec::decode(bytes, &why);
    // The decoder knows only the bytes, so the path is put in front of its reason here.
    if (!replay) *error = path + ": " + why;
    return replay;
}

bool saveReplay(const std::string& path, const Replay& replay, std::string* error) {
    // Absolute: a relative path names a file in the working directory, not in the data directory.
    std::error_code ignored;
    const std::string target = std::filesystem::absolute(path, ignored).string();
    // encode runs before anything is written, and the caller's own path, not the absolute one,
    // goes into the error.
    if (engine::Files::ofCurrentContext().writeAll(target, ReplayCodec::encode(replay))) return true;
    *error = "cannot write the replay " + path;
    return false;
}

// Must stay in step with the forms the scene catalog parses. Ball 3 gives "game:3" in single play,
// "race:3:12" in a race of type 12, and "race:3:12:7" when the game id is 7. A game id of 0 means
// no game at the server, and the catalog refuses a written 0, so it is left out.
std::string sceneOf(const Replay& replay) {
    const Replay::Header& h = replay.header;
    char scene[80];
    if (h.raceType == Replay::kSinglePlay) {
        std::snprintf(scene, sizeof scene, "game:%d", static_cast<int>(h.ball));
    } else if (h.gameId == 0) {
        std::snprintf(scene, sizeof scene, "race:%d:%d", static_cast<int>(h.ball),
                      static_cast<int>(h.raceType));
    } else {
        std::snprintf(scene, sizeof scene, "race:%d:%d:%lld", static_cast<int>(h.ball),
                      static_cast<int>(h.raceType), static_cast<long long>(h.gameId));
    }
    return scene;
}

std::vector<ScriptEvent> scriptOf(const Replay& replay) {
    std::vector<ScriptEvent> script;
    for (const Replay::Event& recorded : replay.events) {
        // Events without a script form are skipped, so the script can be shorter than the replay's
        // list.
        if (auto event = scriptEventOf(recorded)) script.push_back(std::move(*event));
    }
    // Stable, because events of one frame must be fed in the order they were recorded: a touch
    // that begins and ends within a frame would otherwise end first.
    std::stable_sort(script.begin(), script.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return script;
}

// A run whose outcome says 600 frames ends on harness frame 601.
std::uint64_t lastFrameOf(const Replay& replay) {
    return replay.outcome.frames + kFirstRunFrame;
}

void presetRunOf(const Replay& replay) {
    CMGameLayer::playNextRunFrom(replay.header);
}

// Checks go from cause to effect: a different header can change the events, and a different event
// the outcome, so the first mismatch found is the most telling one.
std::string differenceBetween(const Replay& recorded, const Replay& played) {
    if (!(played.header == recorded.header)) return "the run began otherwise (its header differs)";
    // Only the shared part is compared by index; a surplus on either side is reported after it.
    // With 5 events recorded and 6 played, the first five equal, the message gives the two counts.
    const std::size_t common = std::min(recorded.events.size(), played.events.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (!(played.events[i] == recorded.events[i])) {
            return "event " + std::to_string(i) + " differs: recorded " + describe(recorded.events[i]) +
                   ", played " + describe(played.events[i]);
        }
    }
    if (recorded.events.size() != played.events.size()) {
        return "the run received " + std::to_string(played.events.size()) + " events, the replay holds " +
               std::to_string(recorded.events.size());
    }
    // Reached only when header and events are equal, so here the same input led to another result.
    if (!(played.outcome == recorded.outcome)) {
        return "the run ended otherwise: score " + std::to_string(played.outcome.score) + " at frame " +
               std::to_string(played.outcome.frames) + " (" +
               std::string(Replay::nameOf(played.outcome.end)) + "), recorded score " +
               std::to_string(recorded.outcome.score) + " at frame " +
               std::to_string(recorded.outcome.frames) + " (" +
               std::string(Replay::nameOf(recorded.outcome.end)) + ")";
    }
    return {};
}

}  // namespace harness
