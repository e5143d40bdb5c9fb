#include "ball_forecast.hpp"

#include <algorithm>
#include <cmath>

namespace harness {
namespace {

using engine::Vec2;

float distanceToPiece(Vec2 q, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float lengthSquared = ab.lengthSquared();
    const float s = lengthSquared > 0.0f ? std::clamp((q - a).dot(ab) / lengthSquared, 0.0f, 1.0f) : 0.0f;
    return q.distance(a + ab * s);
}

Vec2 capped(Vec2 v, float maxSpeed) {
    if (maxSpeed <= 0.0f) return v;
    return {std::clamp(v.x, -maxSpeed, maxSpeed), std::clamp(v.y, -2.0f * maxSpeed, maxSpeed)};
}

Vec2 direction(Vec2 a, Vec2 b) {
    const Vec2 d = b - a;
    const float length = d.length();
    return length > 0.0f ? d / length : Vec2{1.0f, 0.0f};
}

// The box round a ramp's points.
struct Box {
    Vec2 low{1e30f, 1e30f};
    Vec2 high{-1e30f, -1e30f};

    bool near(Vec2 q, float reach) const {
        return q.x >= low.x - reach && q.x <= high.x + reach && q.y >= low.y - reach && q.y <= high.y + reach;
    }
};

Box boxAround(const std::vector<Vec2>& points) {
    Box box;
    for (const Vec2& q : points) {
        box.low = {std::min(box.low.x, q.x), std::min(box.low.y, q.y)};
        box.high = {std::max(box.high.x, q.x), std::max(box.high.y, q.y)};
    }
    return box;
}

// Whether anything touches a solid piece of the ramp at `frame`: a ramp touched by a hazard or a
// pack is taken away at once.
bool rampTouched(const ForecastRamp& ramp, const Box& box, const std::vector<FieldThing>& things, int frame) {
    for (const FieldThing& thing : things) {
        const Vec2 at = thing.atFrame(frame);
        if (!box.near(at, thing.radius + 2.0f)) continue;
        for (std::size_t k = 0; k + 1 < ramp.points.size(); ++k) {
            if (!ramp.solidAt(k, frame)) continue;
            const Vec2 a = ramp.points[k];
            const Vec2 b = ramp.points[k + 1];
            const float reach = thing.radius + 2.0f;
            if (at.x < std::min(a.x, b.x) - reach || at.x > std::max(a.x, b.x) + reach) continue;
            if (distanceToPiece(at, a, b) < reach) return true;
        }
    }
    return false;
}

// The solid piece under x the ball's bottom has just come down onto, if any. A ball beside the
// ramp's box, or with its bottom well above it, cannot land on any piece: most frames in the air
// end there without a look at each piece. The height margin exceeds any rounding of the line's
// height between a piece's end points, so the answer is the one the full scan gives.
int pieceLandedOn(const ForecastRamp& ramp, const Box& box, Vec2 before, Vec2 now, float radius, int frame) {
    if (now.x < box.low.x || now.x > box.high.x || now.y - radius > box.high.y + 2.0f) return -1;
    for (std::size_t k = 0; k + 1 < ramp.points.size(); ++k) {
        const Vec2 a = ramp.points[k];
        const Vec2 b = ramp.points[k + 1];
        if (b.x <= a.x || now.x < a.x || now.x > b.x || !ramp.solidAt(k, frame)) continue;
        const float lineNow = a.y + (b.y - a.y) * (now.x - a.x) / (b.x - a.x);
        const float lineBefore = a.y + (b.y - a.y) * (std::clamp(before.x, a.x, b.x) - a.x) / (b.x - a.x);
        if (now.y - radius <= lineNow + 1.0f && before.y - radius >= lineBefore - 3.0f)
            return static_cast<int>(k);
    }
    return -1;
}

}  // namespace

Forecast forecastBall(const ForecastBall& ball, const ForecastRamp& ramp,
                      const std::vector<FieldThing>& hazards, const std::vector<FieldThing>& packs,
                      int frames) {
    Forecast forecast;
    forecast.lowest = ball.at.y;
    Vec2 p = ball.at;
    Vec2 v = ball.step;
    int piece = -1;      // the piece the ball rolls on, -1 in the air
    float along = 0.0f;  // how far along that piece
    bool rampThere = !ramp.points.empty();
    const Box box = boxAround(ramp.points);
    forecast.path.reserve(static_cast<std::size_t>(std::max(frames, 0)));
    for (int t = 1; t <= frames; ++t) {
        if (rampThere && (rampTouched(ramp, box, hazards, t) || rampTouched(ramp, box, packs, t))) {
            rampThere = false;
            piece = -1;
            forecast.rampLostFrame = t;
        }
        if (piece >= 0) {
            // Rolling: gravity along the piece speeds it up or slows it down; at the end of a piece
            // it goes on to the next one, off the ramp's end it flies.
            Vec2 u = direction(ramp.points[piece], ramp.points[piece + 1]);
            float speed = capped(u * (v.dot(u) - ball.gravity * u.y), ball.maxSpeed).dot(u);
            along += speed;
            while (piece >= 0) {
                const float length = ramp.points[piece].distance(ramp.points[piece + 1]);
                if (along > length) {
                    along -= length;
                    ++piece;
                    if (piece + 1 >= static_cast<int>(ramp.points.size()) || !ramp.solidAt(piece, t)) {
                        piece = -1;
                    }
                } else if (along < 0.0f) {
                    --piece;
                    if (piece < 0 || !ramp.solidAt(piece, t)) {
                        piece = -1;
                    } else {
                        along += ramp.points[piece].distance(ramp.points[piece + 1]);
                    }
                } else {
                    break;
                }
                if (piece < 0) break;
                const Vec2 next = direction(ramp.points[piece], ramp.points[piece + 1]);
                // Over a bend downwards a fast ball leaves the ramp: it cannot be pulled round it
                // harder than gravity pulls.
                const float turn = u.cross(next);
                const float nextLength = ramp.points[piece].distance(ramp.points[piece + 1]);
                if (speed > 0.0f && turn < 0.0f && nextLength > 0.0f &&
                    speed * speed * std::asin(std::min(1.0f, -turn)) / nextLength > ball.gravity * next.x) {
                    piece = -1;
                    break;
                }
                u = next;
            }
            v = u * speed;
            if (piece >= 0) {
                p = ramp.points[piece] + u * along + Vec2{-u.y, u.x} * ball.radius;
            } else {
                p += v;
            }
        } else {
            const Vec2 before = p;
            v = capped({v.x, v.y - ball.gravity}, ball.maxSpeed);
            p += v;
            const int landed = rampThere ? pieceLandedOn(ramp, box, before, p, ball.radius, t) : -1;
            if (landed >= 0) {
                const Vec2 a = ramp.points[landed];
                const Vec2 u = direction(a, ramp.points[landed + 1]);
                if (v.x > 0.0f) v.x += ramp.push;
                if (v.x < 0.0f) v.x -= ramp.push;
                v = u * v.dot(u);
                piece = landed;
                along = std::max(0.0f, (p - a).dot(u));
                p = a + u * along + Vec2{-u.y, u.x} * ball.radius;
            }
        }
        forecast.path.push_back(p);
        forecast.lowest = std::min(forecast.lowest, p.y);
        forecast.end = p;
        if (p.y < ball.floor) {
            forecast.spikesFrame = t;
            return forecast;
        }
        for (const FieldThing& pack : packs) {
            const float reach = ball.radius + pack.radius;
            if (forecast.packFrame < 0 && p.distanceSquared(pack.atFrame(t)) < reach * reach) {
                forecast.packFrame = t;
                forecast.packKind = pack.kind;
            }
        }
        for (const FieldThing& hazard : hazards) {
            const float reach = ball.radius + hazard.radius;
            if (p.distanceSquared(hazard.atFrame(t)) < reach * reach) {
                forecast.hitFrame = t;
                forecast.hitKind = hazard.kind;
                return forecast;
            }
        }
    }
    return forecast;
}

}  // namespace harness
