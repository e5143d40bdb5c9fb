#pragma once
// Real screens built headless on the real asset pack: a fresh engine context with the pack as
// resource root, the search paths of a 960 × 640 phone frame, the common sprite sheet, and the
// desktop host answering from a script. Strict mode is on, so a misspelt asset name fails the test.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "base/CMLayer.h"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/touch.hpp"
#include "host/desktop_host.hpp"
#include "host/host_script.hpp"
#include "shell/CMHostBridge.h"
#include "shell/CMUtility.h"
#include "shell_context.hpp"

namespace widgets {

/// A screen that does what the game's screens do around the network check: it sends
/// "checkNetwork" and, when the host says the network is down, shows the two-button alert; the
/// alert's "Retry" (104) checks again, "Ignore" (105) gives up.
class ProbeScreen : public CMLayer {
public:
    static ProbeScreen* create() {
        auto* screen = new ProbeScreen();
        return engine::finishCreate(screen, screen->init());
    }
    std::string typeName() const override { return "ProbeScreen"; }

    void onEnter() override {
        CMLayer::onEnter();
        CMHostBridge::addSelector(
            "ProbeScreen", "callForNetworkStatus",
            [this](engine::Node*, const engine::Value& params) {
                if (params["Connection"].asString() == "true") {
                    online = true;
                } else {
                    CMUtility::showCustomAlertWithTwoButton("No Internet Connection!",
                                                            "Check your Internet Connection", this);
                }
            },
            this);
        CMHostBridge::addSelector(
            "ProbeScreen", "callBackToMainLayer",
            [this](engine::Node*, const engine::Value& params) {
                const auto pressed = params["buttonPressedInfo"].asInt();
                pressedButtons.push_back(static_cast<int>(pressed));
                if (pressed == 104) checkNetwork();
                if (pressed == 105) gaveUp = true;
            },
            this);
    }
    void onExit() override {
        CMHostBridge::removeSelectorGroup("ProbeScreen");
        CMLayer::onExit();
    }

    void checkNetwork() {
        ++networkChecks;
        CMHostBridge::sendMessageWithParams("checkNetwork");
    }

    int networkChecks = 0;
    bool online = false;
    bool gaveUp = false;
    std::vector<int> pressedButtons;

private:
    ProbeScreen() = default;
};

class WidgetWorld : public ::testing::Test {
protected:
    explicit WidgetWorld(float frameWidth = 960, float frameHeight = 640) : context(frameWidth, frameHeight) {
        engine::setStrict(true);
        context.files->setResourceRoot(TUMBLIX_ASSET_DIR);
        CMUtility::setSearchPathForiOS();
        CMUtility::addSpriteSheet("commonGraphics");
        engine::resetStrictProblems();
    }
    void TearDown() override { EXPECT_EQ(engine::strictProblemCount(), 0) << engine::lastStrictProblem(); }

    /// The desktop host on this context, answering from `script` (JSON text, may be empty).
    void startHost(const std::string& script) {
        host::HostScript parsed;
        if (!script.empty()) {
            std::string error;
            auto loaded = host::parseHostScript(script, &error);
            ASSERT_TRUE(loaded) << error;
            parsed = *loaded;
        }
        host::DesktopHostConfig config;
        config.identityPath = (context.dir / "identity.json").string();
        desktop = std::make_unique<host::DesktopHost>(context.services, config, parsed);
    }

    /// Runs `screen` in a new scene and lets it enter the stage.
    template <class Screen>
    Screen* show(Screen* screen) {
        auto* scene = engine::Scene::create();
        scene->addChild(screen);
        if (context.stage().getRunningScene() == nullptr) {
            context.stage().runWithScene(scene);
        } else {
            context.stage().replaceScene(scene);
        }
        context.runFrames(1);
        return screen;
    }

    /// A finger put down and lifted at the centre of `node`, as the player presses a button.
    void tapOn(const engine::Node* node) {
        const engine::Size size = node->getContentSize();
        tapAt(node->convertToWorldSpace({size.width / 2, size.height / 2}));
    }
    void tapAt(engine::Vec2 world) {
        auto& touches = engine::TouchDispatcher::current();
        touches.touchBegan(0, world);
        touches.touchEnded(0, world);
    }

    ShellContext context;
    std::unique_ptr<host::DesktopHost> desktop;
};

/// The first node below `root` (depth first, root included) with this tag that `match` accepts.
inline engine::Node* findTagged(
    engine::Node* root, int tag,
    const std::function<bool(engine::Node*)>& match = [](engine::Node*) { return true; }) {
    if (root == nullptr) return nullptr;
    if (root->getTag() == tag && match(root)) return root;
    for (engine::Node* child : root->getChildren()) {
        if (engine::Node* found = findTagged(child, tag, match)) return found;
    }
    return nullptr;
}

/// Children of `parent` with this tag.
inline int countTagged(const engine::Node* parent, int tag) {
    int count = 0;
    for (const engine::Node* child : parent->getChildren()) count += child->getTag() == tag ? 1 : 0;
    return count;
}

}  // namespace widgets
