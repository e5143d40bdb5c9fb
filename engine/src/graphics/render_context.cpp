// Recording of draw commands for one camera pass.

#include "engine/graphics/render_context.hpp"

#include <algorithm>
#include <cassert>

#include "engine/core/node.hpp"

namespace engine {

// Records triangles, clips and stencils as commands in a tree of lists, with vertices and indices
// pooled for the whole pass. A pass runs from beginPass() through the add, push and pop calls to
// endPass(), which sorts each list. stack_ holds the indices of the open lists, with root list 0
// at the bottom, and new commands go to the list on top. A clip or stencil command sits in its
// parent's list and names the lists of its contents, so pushes and pops must balance.
RenderContext::RenderContext() {
    lists_.resize(1);
    stack_.reserve(8);
    stack_.push_back(0);
}

bool RenderContext::isDrawnByCamera(const Node& node) const {
    return ignoreMask_ || (node.getCameraMask() & cameraFlag_) != 0;
}

// Empties just the lists the last pass used and keeps them for reuse. The sequence restarts at 0,
// and ignoreMask_ falls back to false, so it has to be set again after this call when wanted.
void RenderContext::beginPass(const Camera* camera, std::uint16_t cameraFlag) {
    camera_ = camera;
    cameraFlag_ = cameraFlag;
    vertices_.clear();
    indices_.clear();
    for (std::size_t i = 0; i < listsUsed_; ++i) lists_[i].clear();
    listsUsed_ = 1;
    stack_.clear();
    stack_.push_back(0);
    sequence_ = 0;
    drawCount_ = 0;
    ignoreMask_ = false;
}

void RenderContext::endPass() {
    assert(stack_.size() == 1 && "a clip or stencil push was not popped");
    // std::sort is not stable, so the sequence number breaks ties and keeps equal z values in
    // recording order. Sorting stays within a list: a global z cannot lift a command out of its
    // clip or stencil group.
    auto byZ = [](const Command& a, const Command& b) {
        return a.globalZ < b.globalZ || (a.globalZ == b.globalZ && a.sequence < b.sequence);
    };
    for (std::size_t i = 0; i < listsUsed_; ++i) {
        auto& list = lists_[i];
        // The usual frame has every global z equal: already in order, nothing to sort.
        if (!std::is_sorted(list.begin(), list.end(), byZ)) std::sort(list.begin(), list.end(), byZ);
    }
}

// Returns an index, not a reference, because growing lists_ may move the lists already there.
std::uint32_t RenderContext::openList() {
    if (listsUsed_ == lists_.size()) lists_.emplace_back();
    lists_[listsUsed_].clear();
    return static_cast<std::uint32_t>(listsUsed_++);
}

RenderContext::Command RenderContext::nextCommand(CommandKind kind, float globalZ) {
    Command c;
    c.globalZ = globalZ;
    c.sequence = sequence_++;
    c.kind = kind;
    return c;
}

void RenderContext::addTriangles(Texture* texture, const BlendFunc& blend, std::span<const Vertex> vertices,
                                 std::span<const std::uint32_t> indices, float globalZ) {
    if (vertices.empty() || indices.size() < 3) return;
    // Callers number vertices from 0 within their own batch; base shifts those numbers into the
    // shared pool. With 10 vertices already recorded, index 2 is stored as 12.
    const auto base = static_cast<std::uint32_t>(vertices_.size());
    vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
    const auto first = static_cast<std::uint32_t>(indices_.size());
    // Drops an incomplete triangle at the end: 7 indices give 6 usable ones.
    const std::size_t usable = indices.size() - indices.size() % 3;
    for (std::size_t i = 0; i < usable; ++i) indices_.push_back(base + indices[i]);
    Command c = nextCommand(CommandKind::triangles, globalZ);
    c.texture = texture;
    c.blend = blend;
    c.firstIndex = first;
    c.indexCount = static_cast<std::uint32_t>(usable);
    currentList().push_back(c);
    ++drawCount_;
}

void RenderContext::addQuad(Texture* texture, const BlendFunc& blend, const Vertex (&quad)[4],
                            float globalZ) {
    // The quad's corners run bottom-left, bottom-right, top-left, top-right, and the two triangles
    // share the diagonal from 1 to 2.
    static constexpr std::uint32_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};
    addTriangles(texture, blend, std::span<const Vertex>(quad, 4), kQuadIndices, globalZ);
}

void RenderContext::addSolidRect(const Rect& r, const AffineTransform& t, const Color4B& color, float globalZ,
                                 const BlendFunc& blend) {
    // All four corners are transformed separately, so a rotated or skewed rectangle keeps its
    // shape. The quad has no texture, which is why its texture coordinates stay zero.
    const Vertex quad[4] = {
        {t.apply({r.getMinX(), r.getMinY()}), color, {}},
        {t.apply({r.getMaxX(), r.getMinY()}), color, {}},
        {t.apply({r.getMinX(), r.getMaxY()}), color, {}},
        {t.apply({r.getMaxX(), r.getMaxY()}), color, {}},
    };
    addQuad(nullptr, blend, quad, globalZ);
}

void RenderContext::pushClipRect(const Rect& worldRect, float globalZ) {
    Command c = nextCommand(CommandKind::clipRect, globalZ);
    c.clip = worldRect;
    const std::uint32_t list = openList();
    c.group = list;
    // currentList() is looked up after openList(), since a reference taken earlier could dangle
    // once lists_ grows. The new list is pushed last so that the clip command itself lands in the
    // parent.
    currentList().push_back(c);
    stack_.push_back(list);
}

void RenderContext::popClipRect() {
    assert(stack_.size() > 1 && "popClipRect without pushClipRect");
    stack_.pop_back();
}

void RenderContext::pushStencil(float globalZ, float alphaThreshold, bool inverted) {
    Command c = nextCommand(CommandKind::stencil, globalZ);
    c.alphaThreshold = alphaThreshold;
    c.inverted = inverted;
    // Two lists are opened: shapes drawn first go to the stencil list, and those after
    // beginStencilContent() to the content list. Both are pushed with the stencil on top, so one
    // pop switches over and popStencil() takes off the other.
    const std::uint32_t stencil = openList();
    const std::uint32_t content = openList();
    c.stencilGroup = stencil;
    c.group = content;
    currentList().push_back(c);
    stack_.push_back(content);  // entered by beginStencilContent()
    stack_.push_back(stencil);
}

void RenderContext::beginStencilContent() {
    assert(stack_.size() > 2 && "beginStencilContent without pushStencil");
    stack_.pop_back();
}

void RenderContext::popStencil() {
    assert(stack_.size() > 1 && "popStencil without pushStencil");
    stack_.pop_back();
}

}  // namespace engine
