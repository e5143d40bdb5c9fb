#pragma once
// The menu screens built headless on the real asset pack (the widgets' world: a 960 × 640 phone,
// strict mode), with what their tests look at: the screen on stage, the run journal, the scene
// changes the screens ask for, and taps on their buttons.

#include <string>
#include <vector>

#include "engine/core/journal.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/stage.hpp"
#include "engine/services/host_bridge.hpp"
#include "engine/services/preferences.hpp"
#include "engine/ui/menu_item.hpp"
#include "online/ServerListener.h"
#include "shell/CMHostBridge.h"
#include "shell/User.h"
#include "widget_world.hpp"

namespace menus_test {

using widgets::findTagged;

class MenuWorld : public widgets::WidgetWorld {
protected:
    MenuWorld() { ServerListener::purgeInstance(); }
    ~MenuWorld() override { ServerListener::purgeInstance(); }

    /// Runs `scene` (a screen's createScene) and lets it enter the stage.
    void showScene(engine::Scene* scene) {
        ASSERT_NE(scene, nullptr);
        if (context.stage().getRunningScene() == nullptr) {
            context.stage().runWithScene(scene);
        } else {
            context.stage().replaceScene(scene);
        }
        context.runFrames(1);
    }
    template <class Screen>
    Screen* screen() {
        engine::Scene* scene = context.stage().getRunningScene();
        if (scene == nullptr || scene->getChildren().empty()) return nullptr;
        for (engine::Node* child : scene->getChildren()) {
            if (auto* found = dynamic_cast<Screen*>(child)) return found;
        }
        return nullptr;
    }
    /// The class of the screen on stage.
    std::string onStage() {
        engine::Scene* scene = context.stage().getRunningScene();
        if (scene == nullptr || scene->getChildren().empty()) return "<none>";
        for (engine::Node* child : scene->getChildren()) {
            if (child->typeName() != "SharedNode") return child->typeName();
        }
        return "<none>";
    }
    /// The menu item with this tag below `root`.
    engine::MenuItem* item(engine::Node* root, int tag) {
        return dynamic_cast<engine::MenuItem*>(findTagged(
            root, tag, [](engine::Node* n) { return dynamic_cast<engine::MenuItem*>(n) != nullptr; }));
    }
    void press(engine::Node* root, int tag) {
        engine::MenuItem* button = item(root, tag);
        ASSERT_NE(button, nullptr) << "no button " << tag;
        tapOn(button);
    }
    std::vector<engine::Value> events(const std::string& type) { return context.journal->eventsOfType(type); }
    /// Request kinds sent so far, in order.
    std::vector<long long> requestKinds() {
        std::vector<long long> kinds;
        for (const auto& event : events("request")) kinds.push_back(event["kind"].asInt());
        return kinds;
    }
    int soundsPlayed(const std::string& name) {
        int count = 0;
        for (const auto& event : events("sound")) count += event["name"].asString() == name;
        return count;
    }
    /// A selector call from the host, as the desktop host makes it; it runs at the next frame.
    void hostCalls(const std::string& name, const engine::Value& params) {
        CMHostBridge::shared().route({name, params});
        context.runFrames(1);
    }
    void logIn(int userId, UserLogin type, const std::string& name = "Ann") {
        User::shared()->setUserDetails(LoginStatus::LoggedIn, userId, type, name, "", "", "", "");
    }
};

}  // namespace menus_test
