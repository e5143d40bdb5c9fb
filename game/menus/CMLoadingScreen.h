#pragma once
// CMLoadingScreen: the first scene of a launch. It shows the splash for three seconds, then hands
// over to the welcome screen when the stored user is logged in, else to the login screen.

#include "base/CMLayer.h"

namespace engine {
class Scene;
}

class CMLoadingScreen : public CMLayer {
public:
    static constexpr float kSplashSeconds = 3.0f;

    static CMLoadingScreen* create();
    /// A new scene holding a new loading screen (autoreleased).
    static engine::Scene* createScene();
    std::string typeName() const override { return "CMLoadingScreen"; }

    void onEnter() override;
    /// Reloads the user record and replaces the scene with the welcome or the login screen.
    void loadTexture();

private:
    CMLoadingScreen() = default;
};
