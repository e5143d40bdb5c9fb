#include "engine/ui/cell_layout.hpp"

#include <algorithm>
#include <cassert>

namespace engine {

void CellLayout::rebuild(std::vector<float> lengths) {
    lengths_ = std::move(lengths);
    starts_.resize(lengths_.size());
    float at = 0;
    for (std::size_t i = 0; i < lengths_.size(); ++i) {
        lengths_[i] = std::max(0.f, lengths_[i]);  // a negative size is an empty cell
        starts_[i] = at;
        at += lengths_[i];
    }
}

std::size_t CellLayout::indexAt(float offset) const {
    assert(!lengths_.empty() && "indexAt on a layout without cells");
    // Last cell whose start is at or before the offset.
    auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
    if (it == starts_.begin()) return 0;
    return static_cast<std::size_t>(it - starts_.begin()) - 1;
}

std::pair<std::size_t, std::size_t> CellLayout::visibleRange(float from, float to) const {
    if (lengths_.empty() || to <= 0 || from >= total() || to <= from) return {1, 0};
    std::size_t first = indexAt(std::max(from, 0.f));
    // A cell that ends exactly where the window starts is not shown.
    while (first + 1 < count() && start(first) + length(first) <= from) ++first;
    std::size_t last = indexAt(to);
    while (last > first && start(last) >= to) --last;
    return {first, last};
}

}  // namespace engine
