#include "autoplayer.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/stage.hpp"
#include "engine/core/touch.hpp"
#include "engine/core/types.hpp"
#include "engine/graphics/camera.hpp"
#include "engine/graphics/draw_node.hpp"
#include "engine/graphics/progress_timer.hpp"
#include "engine/ui/label.hpp"
#include "gameplay/CMBallClass.h"
#include "gameplay/CMCameraLayer.h"
#include "gameplay/CMGameLayer.h"
#include "gameplay/CMUserData.h"
#include "overlays/CMHudLayer.h"
#include "run/RunRules.h"

namespace harness {
namespace {

// Uniform in [−1, 1) from one draw, written out rather than left to std::uniform_real_distribution,
// whose output the standard leaves to each library: the same seed must play the same strokes with
// any of them. It is the arithmetic libstdc++ uses, so seeds keep the strokes they had.
float jitter(std::mt19937& random) {
    float unit = static_cast<float>(random()) / 4294967296.0f;
    if (unit >= 1.0f) unit = std::nextafter(1.0f, 0.0f);  // the float division can round up to 1
    return unit * 2.0f - 1.0f;
}

// Captions of the buttons the player presses, most wanted first. "Tap Screen To Begin" is the
// start screen: the whole screen is its button.
const char* const kButtons[] = {"Tap Screen To Begin", "Play Again", "OK", "Continue", "Earn Life", "Ignore"};

constexpr int kButtonLookFrames = 6;      // frames between two looks for a button
constexpr int kButtonPause = 45;          // frames between two button presses
constexpr int kVideoPause = 900;          // frames between two asks for a rewarded video
constexpr int kSettleFrames = 75;         // frames after a run appears before the first stroke
constexpr int kStrokeGap = 20;            // frames between two strokes at least
constexpr int kDodgeGap = 12;             // frames between two strokes when a hazard is coming
constexpr int kChoiceGap = 3;             // frames between two weighings of every stroke
constexpr int kStuckFrames = 40;          // a ball this long without moving is stuck
constexpr int kForecastFrames = 64;       // how far ahead the forecast follows the ball
constexpr std::size_t kCatchFrames = 24;  // how far ahead a fall or a low pass is worth a stroke
constexpr int kShieldSafeFrames = 560;    // the shield flickers from 600 frames and goes at 840
constexpr int kStrokePieces = 8;
// Points kept clear round a hazard (and counted as reached round a pack), for what the forecast
// misses of the real world.
constexpr float kReachMargin = 14.0f;
constexpr double kBetterBy = 15.0;  // a stroke must be this much better than none to be drawn
// When to catch the ball (frames from now), how long the ramp (screen widths), and the angle
// it throws the ball at (degrees above the level).
constexpr int kCatchAt[] = {3, 8, 14, 20};
constexpr float kLengths[] = {0.16f, 0.26f, 0.36f};
constexpr float kExitDegrees[] = {-25.0f, 0.0f, 15.0f, 30.0f, 45.0f, 60.0f};
// Heights, as fractions of the screen's: the spikes' top, where a ball is low, where it is safe,
// and the lowest a stroke is drawn.
constexpr float kSpikesLine = 0.07f;
constexpr float kLowLine = 0.25f;
constexpr float kSafeLine = 0.32f;
constexpr float kLowestStroke = 0.1f;
constexpr float kFramesPerSecond = static_cast<float>(engine::kFramesPerSecond);
// What a body falling at `gravityScale` times the world's gravity gains in speed each frame, in
// points per frame².
constexpr float fallPerFrame(float gravityScale) {
    return -CMCameraLayer::kGravityY * gravityScale * CMCameraLayer::kPointsPerMetre /
           (kFramesPerSecond * kFramesPerSecond);
}
// The ball once it is in play, the ball under the shield (scale 2), and an asteroid (the world's
// gravity as it is).
constexpr float kFallPerFrame = fallPerFrame(RunRules::kPlayGravityScale);
constexpr float kShieldFallPerFrame = fallPerFrame(RunRules::kShieldGravityScale);
constexpr float kAsteroidFallPerFrame = fallPerFrame(1.0f);
// The push a landing on a ramp gives, in points per frame per point of screen width (about
// 0.0003 of the width times the first balls' speed factor, in metres per second).
constexpr float kRampPush = 0.0003f * 2.1f * CMCameraLayer::kPointsPerMetre / kFramesPerSecond;

engine::Size visibleSize() {
    return engine::Stage::current().getVisibleSize();
}

bool shownOnScreen(const engine::Node& node) {
    return node.isVisibleInHierarchy() && node.isRunning();
}

// The visible labels under `node` in the order a depth-first walk meets them (a hidden node hides
// its whole branch). One walk serves every caption looked for.
void collectLabels(const engine::Node& node, std::vector<const engine::Label*>& out) {
    if (!node.isVisible()) return;
    if (const auto* label = dynamic_cast<const engine::Label*>(&node)) out.push_back(label);
    for (const engine::Node* child : node.getChildren()) collectLabels(*child, out);
}

// The first of `labels` whose text is `caption`.
const engine::Node* findCaption(const std::vector<const engine::Label*>& labels, std::string_view caption) {
    for (const engine::Label* label : labels) {
        if (label->getString() == caption) return label;
    }
    return nullptr;
}

engine::Camera* findWorldCamera(engine::Node& node) {
    if (auto* camera = dynamic_cast<engine::Camera*>(&node)) return camera;
    for (engine::Node* child : node.getChildren()) {
        if (engine::Camera* found = findWorldCamera(*child)) return found;
    }
    return nullptr;
}

// The pictures of the play field: the visible sprites beside the world camera.
void collectField(const engine::Node& field, std::vector<const CMUserData*>& out) {
    for (const engine::Node* child : field.getChildren()) {
        if (const auto* sprite = dynamic_cast<const CMUserData*>(child)) {
            if (sprite->isVisible()) out.push_back(sprite);
        }
    }
}

// The health bar's fill in percent, as the HUD shows it; 100 when no bar is on show.
float healthShown(const engine::Node& node) {
    if (!node.isVisible()) return 100.0f;
    if (const auto* bar = dynamic_cast<const engine::ProgressTimer*>(&node)) {
        if (bar->getTag() == CMHudLayer::kProgressTimerTag) return bar->getPercentage();
    }
    for (const engine::Node* child : node.getChildren()) {
        const float found = healthShown(*child);
        if (found < 100.0f) return found;
    }
    return 100.0f;
}

// Whether a drawn stroke is on show: a visible draw node with something drawn, beside the world
// layer that holds the camera.
bool strokeShown(const engine::Camera& camera) {
    const engine::Node* world = camera.getParent();
    const engine::Node* run = world != nullptr ? world->getParent() : nullptr;
    if (run == nullptr) return false;
    for (const engine::Node* child : run->getChildren()) {
        const auto* strokes = dynamic_cast<const engine::DrawNode*>(child);
        if (strokes != nullptr && strokes->getTriangleCount() > 0) return true;
    }
    return false;
}

engine::Vec2 clampToScreen(engine::Vec2 point) {
    const engine::Size size = visibleSize();
    return {std::clamp(point.x, 1.0f, size.width - 1.0f), std::clamp(point.y, 1.0f, size.height - 1.0f)};
}

}  // namespace

Autoplayer::Autoplayer(std::uint64_t seed)
    : random_(static_cast<std::mt19937::result_type>(seed * 2654435761u + 1)) {}

void Autoplayer::beforeFrame(engine::Scene* scene, engine::TouchDispatcher& touches) {
    ++frame_;
    if (scene == nullptr) return;
    View view;
    const bool field = seeField(scene, &view);
    // A glance at the health bar now and then: ink is health.
    if (field && frame_ % kButtonLookFrames == 0) health_ = healthShown(*scene);
    if (stroke_) {
        continueStroke(field ? &view : nullptr, touches);
        return;
    }
    if (pressButton(scene, touches)) return;
    if (field) playField(view, touches);
}

bool Autoplayer::pressButton(engine::Scene* scene, engine::TouchDispatcher& touches) {
    if (frame_ - lastButtonFrame_ < kButtonPause && lastButtonFrame_ != 0) return false;
    // A glance at the buttons a few times a second is as quick as a person reacts.
    if (frame_ % kButtonLookFrames != 0) return false;
    std::vector<const engine::Label*> labels;
    collectLabels(*scene, labels);
    for (const char* caption : kButtons) {
        const engine::Node* label = findCaption(labels, caption);
        if (label == nullptr || !shownOnScreen(*label)) continue;
        // Videos come three an hour: ask now and then, not at every chance.
        const bool video = std::string(caption) == "Earn Life";
        if (video && lastVideoFrame_ != 0 && frame_ - lastVideoFrame_ < kVideoPause) continue;
        if (video) lastVideoFrame_ = frame_;
        const engine::Size size = label->getContentSize();
        tap(label->convertToWorldSpace({size.width / 2.0f, size.height / 2.0f}));
        lastButtonFrame_ = frame_;
        sameRun_ = false;  // whatever comes next is a fresh look at the field
        continueStroke(nullptr, touches);
        return true;
    }
    return false;
}

bool Autoplayer::seeField(engine::Scene* scene, View* view) {
    // The camera seen last frame, while it is still on show; else a look for the new one. It is
    // held, so a new run's camera can never be taken for the old one.
    const bool stillShown = camera_ && camera_->isRunning() && camera_->getScene() == scene;
    if (!stillShown || !sameRun_) {
        engine::Camera* found = findWorldCamera(*scene);
        if (found != camera_.get() || !sameRun_) {
            fieldSince_ = frame_;
            lastBallSeen_ = false;
            lastRamp_.clear();
            lastHazards_.clear();
            lastPacks_.clear();
            topSpeed_ = 0;
            shieldSince_ = 0;
        }
        camera_ = found;
        sameRun_ = true;
    }
    const engine::Camera* camera = camera_.get();
    if (camera == nullptr) return false;
    view->cameraOrigin = camera->getViewOrigin();
    std::vector<const CMUserData*> sprites;
    if (camera->getParent() != nullptr) collectField(*camera->getParent(), sprites);
    // A ramp the player drew and no longer sees (a hazard took it away) holds nothing up. While
    // the stroke is still being drawn its ramp may not be on show yet: the touch that began it
    // retired the one before, and the first move that makes the new one comes after this look.
    if (!lastRamp_.empty() && !stroke_ && !strokeShown(*camera)) lastRamp_.clear();
    for (const CMUserData* sprite : sprites) {
        const int kind = sprite->getKind();
        const engine::Vec2 at = sprite->convertToWorldSpaceAR({0.0f, 0.0f});
        if (BodyKind::isBall(kind) && sprite->getTag() == 1) {
            view->ball = at;
            view->ballSeen = true;
            view->ballRadius = sprite->getContentSize().width / 2.0f;
            const engine::Node* shield = sprite->getChildByTag(CMGameLayer::kShieldSpriteTag);
            view->shielded = shield != nullptr && shield->isVisible();
        } else if (sprite->isAntagonist() && kind != BodyKind::kSpikes) {
            view->hazards.push_back({at, sprite->getContentSize(), kind, sprite->getTag()});
        } else if (BodyKind::isPack(kind)) {
            view->packs.push_back({at, sprite->getContentSize(), kind, sprite->getTag()});
        }
    }
    return true;
}

void Autoplayer::tap(engine::Vec2 screenPoint) {
    Stroke stroke;
    stroke.points = {screenPoint, screenPoint};
    stroke.screenPoints = true;
    stroke_ = stroke;
    ++taps_;
}

void Autoplayer::continueStroke(const View* view, engine::TouchDispatcher& touches) {
    if (!stroke_) return;
    Stroke& stroke = *stroke_;
    engine::Vec2 point = stroke.points[stroke.next];
    if (!stroke.screenPoints) {
        if (view == nullptr) {  // the field went away mid-stroke: let go
            touches.touchCancelled(kTouchId, {0.0f, 0.0f});
            stroke_.reset();
            return;
        }
        point = clampToScreen(point - view->cameraOrigin);
    }
    if (stroke.next == 0) {
        touches.touchBegan(kTouchId, point);
    } else if (stroke.next + 1 < stroke.points.size()) {
        touches.touchMoved(kTouchId, point);
    } else {
        touches.touchEnded(kTouchId, point);
    }
    if (++stroke.next >= stroke.points.size()) stroke_.reset();
}

void Autoplayer::playField(const View& view, engine::TouchDispatcher& touches) {
    if (!view.ballSeen) {
        lastBallSeen_ = false;
        return;
    }
    if (lastBallSeen_) {
        const engine::Vec2 step = view.ball - lastBall_;
        ballVelocity_ = step;
        topSpeed_ = std::max(topSpeed_, std::abs(step.x));
    } else {
        ballVelocity_ = {};
    }
    lastBall_ = view.ball;
    lastBallSeen_ = true;
    if (!view.shielded) shieldSince_ = 0;
    if (view.shielded && shieldSince_ == 0) shieldSince_ = frame_;
    const std::vector<FieldThing> hazards = track(view.hazards, lastHazards_);
    const std::vector<FieldThing> packs = track(view.packs, lastPacks_);
    if (frame_ - fieldSince_ < kSettleFrames) return;

    // A ball that has stopped sits on a ramp that will blink and go: a tap clears it at once.
    if (ballVelocity_.length() < 0.05f) {
        if (++stillFrames_ >= kStuckFrames) {
            stillFrames_ = 0;
            lastRamp_.clear();
            tap(clampToScreen(view.ball - view.cameraOrigin +
                              engine::Vec2{0.0f, 0.2f * visibleSize().height}));
            continueStroke(&view, touches);
        }
        return;
    }
    stillFrames_ = 0;

    // What happens if the player does nothing: the ball goes on over the ramp it has.
    const ForecastBall ball = ballNow(view);
    ForecastRamp ramp;
    ramp.points = lastRamp_;
    ramp.push = kRampPush * visibleSize().width;
    const Forecast idle = forecastBall(ball, ramp, hazards, packs, kForecastFrames);
    const engine::Size size = visibleSize();
    const bool threat = idle.hitFrame > 0 && idle.hitKind != BodyKind::kWind;
    const bool falling = idle.spikesFrame > 0 && static_cast<std::size_t>(idle.spikesFrame) <= kCatchFrames;
    bool low = false;
    for (std::size_t t = 0; t < idle.path.size() && t < kCatchFrames; ++t)
        low = low || idle.path[t].y < kLowLine * size.height;
    bool packAhead = false;
    for (const FieldThing& pack : packs) {
        const float ahead = pack.at.x - view.ball.x;
        packAhead = packAhead || (ahead > 0.15f * size.width && ahead < size.width && idle.packFrame < 0);
    }
    const bool windAhead = idle.hitFrame > 0 && idle.hitKind == BodyKind::kWind;  // a throw back left
    if (!threat && !windAhead && !falling && !low && !packAhead) return;
    const std::uint64_t gap = threat ? kDodgeGap : kStrokeGap;
    if (frame_ - lastStrokeFrame_ < gap || frame_ - lastChoiceFrame_ < kChoiceGap) return;
    lastChoiceFrame_ = frame_;
    const Choice best = bestChoice(view, hazards, packs);
    const double stay = valueOf(idle, view, 0.0f);
    if (best.points.empty() || best.value <= stay + kBetterBy) return;
    draw(view, best.points, touches);
}

void Autoplayer::draw(const View& view, const std::vector<engine::Vec2>& points,
                      engine::TouchDispatcher& touches) {
    // The touch begins at the first point and moves through it first: the ramp starts there.
    Stroke stroke;
    stroke.points.push_back(points.front());
    stroke.points.insert(stroke.points.end(), points.begin(), points.end());
    // The lift-off repeats the last point, so the final ramp ends where the finger left.
    stroke.points.push_back(points.back());
    stroke_ = std::move(stroke);
    lastRamp_ = points;
    lastStrokeFrame_ = frame_;
    ++strokes_;
    continueStroke(&view, touches);
}

std::vector<FieldThing> Autoplayer::track(const std::vector<Seen>& seen,
                                          std::map<int, engine::Vec2>& before) const {
    std::vector<FieldThing> things;
    std::map<int, engine::Vec2> now;
    for (const Seen& s : seen) {
        FieldThing thing;
        thing.at = s.at;
        thing.kind = s.kind;
        thing.radius = 0.45f * std::max(s.size.width, s.size.height) + kReachMargin;
        if (auto it = before.find(s.tag); it != before.end() && it->second.distance(s.at) < 60.0f) {
            thing.step = s.at - it->second;
        }
        // Asteroids fall; everything else flies or hovers on its course.
        if (s.kind == BodyKind::kAsteroid) thing.fall = kAsteroidFallPerFrame;
        now[s.tag] = s.at;
        things.push_back(thing);
    }
    before = std::move(now);
    return things;
}

ForecastBall Autoplayer::ballNow(const View& view) const {
    ForecastBall ball;
    ball.at = view.ball;
    ball.step = ballVelocity_;
    ball.radius = view.ballRadius;
    // The shield makes the ball heavier and lifts the speed cap for most of its time.
    ball.gravity = view.shielded ? kShieldFallPerFrame : kFallPerFrame;
    ball.maxSpeed = view.shielded ? 0.0f : std::max(topSpeed_, 4.0f);
    ball.floor = view.shielded ? -1e9f : kSpikesLine * visibleSize().height + view.ballRadius;
    return ball;
}

double Autoplayer::valueOf(const Forecast& forecast, const View& view, float ink) const {
    const engine::Size size = visibleSize();
    // While the shield holds (not in its last seconds) hazards cannot hurt.
    const bool safe = view.shielded && frame_ - shieldSince_ < kShieldSafeFrames;
    double value = 0;
    if (forecast.hitFrame > 0 && !safe) {
        const double cost = forecast.hitKind == BodyKind::kWind ? 300.0 : 3000.0;
        value -= cost - 10.0 * forecast.hitFrame;
    }
    if (forecast.spikesFrame > 0) value -= 2000.0 - 12.0 * forecast.spikesFrame;
    value += 100.0 * (forecast.end.x - view.ball.x) / size.width;
    float low = view.ball.y;
    for (std::size_t t = 0; t < forecast.path.size() && t < kCatchFrames; ++t)
        low = std::min(low, forecast.path[t].y);
    value -= 0.6 * std::max(0.0f, kSafeLine * size.height - low);
    // Far above the view a ball falls back fast and hard to catch.
    value -= 0.2 * std::max(0.0f, forecast.end.y - 1.2f * size.height);
    // Ink is dear when the bar is low, and a health pack then worth much.
    const double spent = 1.0 - std::clamp(health_, 0.0f, 100.0f) / 100.0;
    if (forecast.packFrame > 0) {
        value += forecast.packKind == BodyKind::kHealthPack ? 40.0 + 400.0 * spent : 400.0;
    }
    if (!view.shielded) value -= (100.0 + 600.0 * spent * spent) * ink / size.width;
    return value;
}

bool Autoplayer::drawable(const View& view, const std::vector<engine::Vec2>& points) const {
    const engine::Size size = visibleSize();
    for (std::size_t k = 0; k < points.size(); ++k) {
        // The view follows the ball across while the stroke is drawn, a point a frame.
        const engine::Vec2 screen =
            points[k] - view.cameraOrigin - engine::Vec2{ballVelocity_.x * static_cast<float>(k + 1), 0.0f};
        if (screen.x < 4.0f || screen.x > size.width - 4.0f) return false;
        if (screen.y < 4.0f || screen.y > size.height - 4.0f) return false;
        if (points[k].y < kLowestStroke * size.height) return false;
    }
    return true;
}

Autoplayer::Choice Autoplayer::bestChoice(const View& view, const std::vector<FieldThing>& hazards,
                                          const std::vector<FieldThing>& packs) {
    const engine::Size size = visibleSize();
    const ForecastBall ball = ballNow(view);
    Choice best;
    best.value = -1e9;
    const float stretch = 1.0f + 0.05f * jitter(random_);
    for (const int catchFrame : kCatchAt) {
        // Where the ball will be, with the ramp gone, when this stroke catches it.
        engine::Vec2 p = ball.at;
        engine::Vec2 v = ball.step;
        for (int t = 0; t < catchFrame; ++t) {
            v.y -= ball.gravity;
            if (ball.maxSpeed > 0.0f) v.y = std::max(v.y, -2.0f * ball.maxSpeed);
            p += v;
        }
        const float entry = v.x > 0.5f ? std::clamp(v.y / v.x, -1.5f, 0.2f) : -1.5f;
        const engine::Vec2 start{p.x - 0.03f * size.width, p.y - view.ballRadius - 6.0f};
        for (const float length : kLengths) {
            for (const float exitDegrees : kExitDegrees) {
                const float span = length * size.width * stretch;
                const float bend = (std::tan(engine::degreesToRadians(exitDegrees)) - entry) / 2.0f;
                std::vector<engine::Vec2> points;
                for (int k = 0; k <= kStrokePieces; ++k) {
                    const float s = static_cast<float>(k) / kStrokePieces;
                    points.push_back({start.x + span * s, start.y + span * (entry * s + bend * s * s)});
                }
                if (!drawable(view, points)) continue;
                ForecastRamp ramp;
                ramp.points = points;
                ramp.push = kRampPush * size.width;
                // Touch began, then one point a frame: piece k is solid once its end is drawn.
                for (int k = 0; k < kStrokePieces; ++k) ramp.solidFrom.push_back(k + 3);
                const double value =
                    valueOf(forecastBall(ball, ramp, hazards, packs, kForecastFrames), view, span);
                if (value > best.value) {
                    best.value = value;
                    best.points = std::move(points);
                }
            }
        }
    }
    return best;
}

}  // namespace harness
