#pragma once
// Where the cells of a table lie along its scrolling axis, and which of them a window of that
// axis shows. Pure arithmetic, shared by the table view and its tests.

#include <cstddef>
#include <utility>
#include <vector>

namespace engine {

class CellLayout {
public:
    /// Cell lengths along the axis, in order from where filling starts (negative ones count as 0).
    void rebuild(std::vector<float> lengths);

    std::size_t count() const { return lengths_.size(); }
    /// Distance from the fill origin to the start of cell i.
    float start(std::size_t i) const { return starts_[i]; }
    float length(std::size_t i) const { return lengths_[i]; }
    /// Sum of all lengths.
    float total() const { return starts_.empty() ? 0.f : starts_.back() + lengths_.back(); }

    /// The cell that holds this distance from the fill origin, clamped to the first and last
    /// cell. Requires count() > 0.
    std::size_t indexAt(float offset) const;

    /// The first and last cell (inclusive) touching the window [from, to) of the axis; an empty
    /// pair (first > last) when no cell does.
    std::pair<std::size_t, std::size_t> visibleRange(float from, float to) const;

private:
    std::vector<float> lengths_;
    std::vector<float> starts_;
};

}  // namespace engine
