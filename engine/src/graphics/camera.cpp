// Cameras.

#include "engine/graphics/camera.hpp"

#include "engine/core/services.hpp"
#include "engine/core/stage.hpp"

namespace engine {

Camera* Camera::createOrthographic(float width, float height, float nearPlane, float farPlane) {
    auto* camera = new Camera();
    camera->viewSize_ = {width, height};
    camera->near_ = nearPlane;
    camera->far_ = farPlane;
    return finishCreate(camera, camera->init());
}

// Takes the visible size of the current Stage, or the default frame size when there are no
// Services or no Stage yet. The size is read once here, so this camera does not follow later
// changes.
Camera* Camera::create() {
    Size size = Stage::kDefaultFrameSize;
    if (Services::hasCurrent()) {
        if (auto* stage = Services::current().tryGet<Stage>()) size = stage->getVisibleSize();
    }
    return createOrthographic(size.width, size.height, -1024.0f, 1024.0f);
}

// Maps the camera's local origin through its whole parent chain into world space.
Vec2 Camera::getViewOrigin() const {
    return getNodeToWorldTransform().apply(Vec2{0.0f, 0.0f});
}

void Camera::draw(RenderContext&, const AffineTransform&) {}

}  // namespace engine
