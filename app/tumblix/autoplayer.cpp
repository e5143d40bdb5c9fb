#include "autoplayer.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/node.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/stage.hpp"
#include "engine/core/touch.hpp"
#include "engine/graphics/camera.hpp"
#include "engine/graphics/draw_node.hpp"
#include "engine/ui/label.hpp"
#include "gameplay/CMUserData.h"

namespace harness {
namespace {

// The points of a stroke from `start`: `length` to the right, dipping by `drop` at first and
// bending up by `lift` towards the end; the lift-off repeats the last point, so the final ramp
// ends where the finger left.
std::vector<engine::Vec2> bentStroke(engine::Vec2 start, float length, float drop, float lift, int pieces) {
    std::vector<engine::Vec2> points;
    for (int k = 0; k <= pieces; ++k) {
        const float s = static_cast<float>(k) / static_cast<float>(pieces);
        points.push_back({start.x + length * s, start.y - drop * s + lift * s * s});
    }
    points.push_back(points.back());
    return points;
}

// A ramp through a hazard is taken away at once: no use drawing one.
bool nearAHazard(const std::vector<engine::Vec2>& points, const std::vector<engine::Vec2>& hazards,
                 const std::vector<engine::Size>& sizes) {
    for (const engine::Vec2& q : points) {
        for (std::size_t j = 0; j < hazards.size(); ++j) {
            if (q.distance(hazards[j]) < 0.6f * std::max(sizes[j].width, sizes[j].height)) return true;
        }
    }
    return false;
}

// Captions of the buttons the player presses, most wanted first. "Tap Screen To Begin" is the
// start screen: the whole screen is its button.
const char* const kButtons[] = {"Tap Screen To Begin", "Play Again", "OK", "Continue", "Earn Life", "Ignore"};

constexpr int kButtonLookFrames = 6;  // frames between two looks for a button
constexpr int kButtonPause = 45;      // frames between two button presses
constexpr int kVideoPause = 900;      // frames between two asks for a rewarded video
constexpr int kSettleFrames = 75;     // frames after a run appears before the first stroke
constexpr int kStrokeGap = 24;        // frames between two strokes at least
constexpr int kDodgeGap = 14;         // frames between two strokes when a hazard is coming
constexpr int kThreatFrames = 45;     // how far ahead hazards are watched
constexpr int kLookAheadFrames = 50;  // how far ahead the ball's fall is followed
constexpr int kStuckFrames = 40;      // a ball this long without moving is stuck
// The ball's fall once it is in play: 9.8 m/s² × gravity scale 1.2, in points per frame².
constexpr float kFallPerFrame = 9.8f * 1.2f * 32.0f / 3600.0f;

engine::Size visibleSize() {
    return engine::Stage::current().getVisibleSize();
}

bool shownOnScreen(const engine::Node& node) {
    return node.isVisibleInHierarchy() && node.isRunning();
}

// The first visible label under `node` whose text is `caption`.
const engine::Node* findCaption(const engine::Node& node, const std::string& caption) {
    if (!node.isVisible()) return nullptr;
    if (const auto* label = dynamic_cast<const engine::Label*>(&node)) {
        if (label->getString() == caption) return label;
    }
    for (const engine::Node* child : node.getChildren()) {
        if (const engine::Node* found = findCaption(*child, caption)) return found;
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
    for (const char* caption : kButtons) {
        const engine::Node* label = findCaption(*scene, caption);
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
        } else if (sprite->isAntagonist() && kind != BodyKind::kSpikes) {
            view->hazards.push_back(at);
            view->hazardSizes.push_back(sprite->getContentSize());
            view->hazardKinds.push_back(kind);
        } else if (BodyKind::isPack(kind)) {
            view->packs.push_back(at);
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
        ballVelocity_ = ballVelocity_ * 0.5f + step * 0.5f;
    } else {
        ballVelocity_ = {};
    }
    lastBall_ = view.ball;
    lastBallSeen_ = true;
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
    const std::vector<engine::Vec2> hazardSteps = hazardVelocities(view);
    if (frame_ - lastStrokeFrame_ >= kDodgeGap) {
        if (auto dodge = planDodge(view, hazardSteps)) {
            stroke_ = std::move(dodge);
            lastStrokeFrame_ = frame_;
            ++strokes_;
            continueStroke(&view, touches);
            return;
        }
    }
    if (frame_ - lastStrokeFrame_ < kStrokeGap) return;
    if (auto reach = planReach(view)) {
        stroke_ = std::move(reach);
        lastStrokeFrame_ = frame_;
        ++strokes_;
        continueStroke(&view, touches);
        return;
    }
    if (auto stroke = planRamp(view)) {
        stroke_ = std::move(stroke);
        lastStrokeFrame_ = frame_;
        ++strokes_;
        continueStroke(&view, touches);
    }
}

std::vector<engine::Vec2> Autoplayer::hazardVelocities(const View& view) {
    // Each hazard's motion: from the nearest one seen last frame, when that one was close.
    std::vector<engine::Vec2> steps;
    for (const engine::Vec2& now : view.hazards) {
        engine::Vec2 step;
        float best = 40.0f;
        for (const engine::Vec2& before : lastHazards_) {
            const float d = now.distance(before);
            if (d < best) {
                best = d;
                step = now - before;
            }
        }
        steps.push_back(step);
    }
    lastHazards_ = view.hazards;
    return steps;
}

std::optional<Autoplayer::Stroke> Autoplayer::planDodge(const View& view,
                                                        const std::vector<engine::Vec2>& steps) {
    if (view.hazards.empty()) return std::nullopt;
    const engine::Size size = visibleSize();
    // Follow the ball and every hazard a second ahead; the first near miss is the threat.
    engine::Vec2 p = view.ball;
    engine::Vec2 v = ballVelocity_;
    for (int t = 1; t <= kThreatFrames; ++t) {
        v.y -= kFallPerFrame;
        p += v;
        const float rampY = rampHeightAt(p.x);
        if (rampY >= 0.0f && p.y - view.ballRadius < rampY && view.ball.y > rampY) {
            p.y = rampY + view.ballRadius;  // it rolls along the ramp instead
            v.y = std::max(v.y, 0.0f);
        }
        for (std::size_t i = 0; i < view.hazards.size(); ++i) {
            if (view.hazardKinds[i] == BodyKind::kWind) continue;  // a throw, never a death
            const engine::Vec2 h = view.hazards[i] + steps[i] * static_cast<float>(t);
            const float reach = view.ballRadius +
                                0.5f * std::max(view.hazardSizes[i].width, view.hazardSizes[i].height) +
                                12.0f;
            if (p.distance(h) > reach) continue;
            // Over it: a short, steep jump starting under the ball.
            const engine::Vec2 start{view.ball.x - 0.02f * size.width, view.ball.y - view.ballRadius - 8.0f};
            if (h.y < start.y - 0.25f * size.height) return std::nullopt;  // far below: it passes under
            Stroke stroke;
            stroke.points =
                bentStroke(start, 0.22f * size.width, 0.02f * size.height, 0.3f * size.height, 10);
            if (nearAHazard(stroke.points, view.hazards, view.hazardSizes)) return std::nullopt;
            lastRamp_ = stroke.points;
            return stroke;
        }
    }
    return std::nullopt;
}

std::optional<Autoplayer::Stroke> Autoplayer::planReach(const View& view) {
    const engine::Size size = visibleSize();
    const float vx = ballVelocity_.x;
    if (vx < 2.0f) return std::nullopt;
    for (const engine::Vec2& pack : view.packs) {
        const float dx = pack.x - view.ball.x;
        if (dx < 0.3f * size.width || dx > 0.9f * size.width) continue;
        // Where the ball would pass the pack on its own: below it by more than the ball is wide.
        const float t = dx / vx;
        const float passing = view.ball.y + ballVelocity_.y * t - 0.5f * kFallPerFrame * t * t;
        if (passing > pack.y - view.ballRadius) return std::nullopt;
        // The rise that meets the pack, leaving a short ramp under the ball at its present speed.
        const float speed = ballVelocity_.length();
        const float vy = (pack.y - view.ball.y + 0.5f * kFallPerFrame * t * t) / t;
        if (std::abs(vy) >= speed) return std::nullopt;  // too high for this speed
        const float slope = vy / std::sqrt(speed * speed - vy * vy);
        const float length = 0.2f * size.width;
        const float drop = 0.02f * size.height;
        const float lift = std::clamp((slope * length + drop) / 2.0f, 0.0f, 0.5f * size.height);
        const engine::Vec2 start{view.ball.x - 0.02f * size.width, view.ball.y - view.ballRadius - 8.0f};
        if (start.y - 0.05f * size.height < 0.16f * size.height) return std::nullopt;
        Stroke stroke;
        stroke.points = bentStroke(start, length, drop, lift, 10);
        if (nearAHazard(stroke.points, view.hazards, view.hazardSizes)) return std::nullopt;
        lastRamp_ = stroke.points;
        return stroke;
    }
    return std::nullopt;
}

float Autoplayer::rampHeightAt(float x) const {
    for (std::size_t i = 1; i < lastRamp_.size(); ++i) {
        const engine::Vec2 a = lastRamp_[i - 1];
        const engine::Vec2 b = lastRamp_[i];
        if (x >= a.x && x <= b.x && b.x > a.x) return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
    }
    return -1.0f;
}

std::optional<Autoplayer::Stroke> Autoplayer::planRamp(const View& view) {
    const engine::Size size = visibleSize();
    const float dangerY = 0.32f * size.height;
    const float floorY = 0.16f * size.height;

    // Follow the ball's fall; stop where it would meet the last ramp drawn.
    engine::Vec2 p = view.ball;
    engine::Vec2 v = ballVelocity_;
    int landing = -1;
    for (int t = 1; t <= kLookAheadFrames; ++t) {
        v.y -= kFallPerFrame;
        p += v;
        const float rampY = rampHeightAt(p.x);
        if (rampY >= 0.0f && p.y - view.ballRadius <= rampY + 2.0f && view.ball.y > rampY)
            return std::nullopt;
        if (p.y < dangerY) {
            landing = t;
            break;
        }
    }
    if (landing < 0) return std::nullopt;

    // Catch the ball a little before it gets low: where it will be in about a dozen frames, or
    // where it crosses the danger line if that comes first.
    const int catchFrame = std::clamp(landing - 4, 6, 16);
    p = view.ball;
    v = ballVelocity_;
    for (int t = 1; t <= catchFrame; ++t) {
        v.y -= kFallPerFrame;
        p += v;
    }
    std::uniform_real_distribution<float> jitter(-1.0f, 1.0f);
    const float length = (0.34f + 0.04f * jitter(random_)) * size.width;
    const float drop = (0.14f + 0.02f * jitter(random_)) * size.height;  // slope at the start
    float lift = (0.2f + 0.02f * jitter(random_)) * size.height;         // bend towards the end
    engine::Vec2 start{p.x - 0.08f * size.width, p.y - view.ballRadius - 0.03f * size.height};
    // Not far behind the ball: a ball that drops straight down lands on the ramp's first part.
    start.x = std::max(start.x, view.ball.x - 0.1f * size.width);
    // A pack ahead is worth a steeper or flatter end: the ball leaves the ramp towards it.
    for (const engine::Vec2& pack : view.packs) {
        if (pack.x < start.x + 0.3f * size.width || pack.x > start.x + 1.3f * size.width) continue;
        lift = std::clamp(0.2f * size.height + 0.6f * (pack.y - start.y), 0.12f * size.height,
                          0.45f * size.height);
        break;
    }
    const float dip = drop * drop / (4.0f * lift);
    if (start.y - dip < floorY) start.y = floorY + dip;
    // A ramp drawn through a hazard is taken away at once: lower it, else give up this time.
    auto crossesHazard = [&](float y0) {
        for (std::size_t i = 0; i < view.hazards.size(); ++i) {
            const engine::Vec2 h = view.hazards[i];
            const float reach = std::max(view.hazardSizes[i].width, view.hazardSizes[i].height) * 0.6f;
            for (int k = 0; k <= 12; ++k) {
                const float s = static_cast<float>(k) / 12.0f;
                const engine::Vec2 q{start.x + length * s, y0 + lift * s * s - drop * s};
                if (q.distance(h) < reach) return true;
            }
        }
        return false;
    };
    if (crossesHazard(start.y)) {
        const float lower = std::max(floorY + dip, start.y - 0.12f * size.height);
        if (crossesHazard(lower)) return std::nullopt;
        start.y = lower;
    }

    Stroke stroke;
    constexpr int kPoints = 12;
    for (int k = 0; k <= kPoints; ++k) {
        const float s = static_cast<float>(k) / kPoints;
        stroke.points.push_back({start.x + length * s, start.y + lift * s * s - drop * s});
    }
    // The lift-off repeats the last point: the final ramp ends where the finger left.
    stroke.points.push_back(stroke.points.back());
    lastRamp_ = stroke.points;
    return stroke;
}

}  // namespace harness
