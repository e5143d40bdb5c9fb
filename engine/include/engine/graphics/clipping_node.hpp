#pragma once
// ClippingNode: its children show only where its stencil node draws.
//
// The stencil is any node (a sprite, a draw node...), drawn with the clipping node's transform
// but never shown. With an alpha threshold below 1 only stencil pixels whose alpha is above the
// threshold let the content through (a round picture as stencil makes its content round); at 1
// (the default) every pixel the stencil covers counts. Inverted shows the content outside instead.

#include <string>

#include "engine/core/node.hpp"

namespace engine {

class ClippingNode : public Node {
public:
    static ClippingNode* create();
    /// With `stencil` (retained; may be nullptr: then nothing shows unless inverted).
    static ClippingNode* create(Node* stencil);
    std::string typeName() const override { return "ClippingNode"; }

    void setStencil(Node* stencil);
    void setAlphaThreshold(float threshold) { alphaThreshold_ = threshold; }
    void setInverted(bool inverted) { inverted_ = inverted; }

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void visit(RenderContext& ctx, const AffineTransform& parentTransform) override;

protected:
    ClippingNode() = default;

private:
    RefPtr<Node> stencil_;
    float alphaThreshold_ = 1.0f;
    bool inverted_ = false;
};

}  // namespace engine
