/*
 * Keeps a vector of points whose index methods accept out-of-range values: reads clamp, inserts
 * append, removals and replacements do nothing. Both factories fill the array before finishCreate
 * hands it out.
 */
#include "gameplay/PointArray.h"

PointArray* PointArray::create(std::size_t capacity) {
    auto* array = new PointArray();
    array->points_.reserve(capacity);
    return engine::finishCreate(array, true);
}

PointArray* PointArray::create(const std::vector<engine::Vec2>& points) {
    auto* array = new PointArray();
    array->points_ = points;
    return engine::finishCreate(array, true);
}

void PointArray::insertControlPoint(const engine::Vec2& point, std::size_t index) {
    // An index equal to the count appends too, so an empty array takes any index.
    if (index >= points_.size()) {
        points_.push_back(point);
        return;
    }
    points_.insert(points_.begin() + static_cast<std::ptrdiff_t>(index), point);
}

engine::Vec2 PointArray::getControlPointAtIndex(long index) const {
    if (points_.empty()) return {};
    // Tested before the cast below, since -1 as a std::size_t is huge and would give the last
    // point.
    if (index < 0) return points_.front();
    if (static_cast<std::size_t>(index) >= points_.size()) return points_.back();
    return points_[static_cast<std::size_t>(index)];
}

void PointArray::removeControlPointAtIndex(std::size_t index) {
    if (index < points_.size()) points_.erase(points_.begin() + static_cast<std::ptrdiff_t>(index));
}

void PointArray::replaceControlPoint(const engine::Vec2& point, std::size_t index) {
    if (index < points_.size()) points_[index] = point;
}
