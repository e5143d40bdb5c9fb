#pragma once
// Cameras: which part of the world is shown, and which nodes.
//
// Every scene is drawn by its default camera (flag 1, depth 0) showing the design resolution from
// the origin. More cameras are nodes added to the scene: an orthographic camera shows a view of
// a given size whose bottom-left corner is the camera's world position, stretched over the whole
// frame. A node is drawn by each camera whose flag is in the node's camera mask. Cameras draw in
// ascending depth; the default camera has depth 0, and an added camera of the same depth draws
// after it (added cameras among themselves keep scene order). So with the default depth of -1
// an added camera's content lies beneath the default camera's.

#include <cstdint>
#include <string>

#include "engine/core/node.hpp"

namespace engine {

/// Camera flags: one bit each, combined into node camera masks.
enum class CameraFlag : std::uint16_t {
    DEFAULT = 1,
    USER1 = 1 << 1,
    USER2 = 1 << 2,
    USER3 = 1 << 3,
    USER4 = 1 << 4,
    USER5 = 1 << 5,
    USER6 = 1 << 6,
    USER7 = 1 << 7,
    USER8 = 1 << 8,
};

class Camera : public Node {
public:
    /// An autoreleased orthographic camera showing `width` × `height` points. The near and far
    /// planes are kept for completeness; 2-D drawing does not clip by depth.
    static Camera* createOrthographic(float width, float height, float nearPlane, float farPlane);
    /// An orthographic camera of the stage's visible size.
    static Camera* create();
    std::string typeName() const override { return "Camera"; }

    void setCameraFlag(CameraFlag flag) { flag_ = static_cast<std::uint16_t>(flag); }
    void setCameraFlag(std::uint16_t flag) { flag_ = flag; }
    std::uint16_t getCameraFlag() const { return flag_; }
    int getDepth() const { return depth_; }

    /// The size of the world area shown, in points.
    Size getViewSize() const { return viewSize_; }
    void setViewSize(const Size& size) { viewSize_ = size; }
    /// The world point shown at the frame's bottom-left corner.
    Vec2 getViewOrigin() const;

    /// Cameras draw nothing themselves.
    void draw(RenderContext& ctx, const AffineTransform& transform) override;

protected:
    Camera() = default;

private:
    std::uint16_t flag_ = static_cast<std::uint16_t>(CameraFlag::DEFAULT);
    int depth_ = -1;
    Size viewSize_;
    float near_ = -1024.0f;
    float far_ = 1024.0f;
};

}  // namespace engine
