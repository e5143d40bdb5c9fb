#pragma once
// PointArray: the ordered list of 2-D points that strokes, simplified strokes and sampled curves
// travel in. Reading an index before the start gives the first point and one past the end gives
// the last point: the spline code reads its neighbours that way at both ends of a stroke.
//
// Reference counted like every engine object; the game layer keeps the arrays the spline makes
// (its point-array keep list) until the next stroke begins.

#include <cstddef>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/core/types.hpp"

class PointArray : public engine::Ref {
public:
    /// An autoreleased, empty array with room for `capacity` points.
    static PointArray* create(std::size_t capacity = 0);
    /// An autoreleased copy of `points`.
    static PointArray* create(const std::vector<engine::Vec2>& points);

    void addControlPoint(const engine::Vec2& point) { points_.push_back(point); }
    /// Inserts before `index`; an index past the end appends.
    void insertControlPoint(const engine::Vec2& point, std::size_t index);
    /// The point at `index`, clamped to the array (the first point below 0, the last past the
    /// end). An empty array gives (0, 0).
    engine::Vec2 getControlPointAtIndex(long index) const;
    /// Removes the point at `index`; an index outside the array removes nothing.
    void removeControlPointAtIndex(std::size_t index);
    void replaceControlPoint(const engine::Vec2& point, std::size_t index);

    std::size_t count() const { return points_.size(); }
    bool empty() const { return points_.empty(); }
    const std::vector<engine::Vec2>& points() const { return points_; }
    /// An autoreleased copy.
    PointArray* clone() const { return create(points_); }

private:
    PointArray() = default;
    std::vector<engine::Vec2> points_;
};
