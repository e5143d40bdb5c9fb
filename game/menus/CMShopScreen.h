#pragma once
// CMShopScreen: free lives. "Earn Life" shows a rewarded video (three an hour) that gives a life
// when watched; Facebook players may also invite their friends.

#include "base/CMLayer.h"
#include "engine/core/value.hpp"

namespace engine {
class Scene;
}

class CMShopScreen : public CMLayer {
public:
    static constexpr int kBackgroundTag = 0;
    static constexpr int kBaseTag = 21;
    static constexpr int kFreeTabTag = 24;
    static constexpr int kInviteTag = 33;
    static constexpr int kEarnLifeTag = 34;
    static constexpr int kCloseTag = 35;

    static CMShopScreen* create();
    /// A new scene holding a new shop screen (autoreleased).
    static engine::Scene* createScene();
    bool init() override;
    std::string typeName() const override { return "CMShopScreen"; }
    void onEnter() override;
    void onExit() override;

    void menuCallBack(engine::Ref* sender);
    int pendingTag() const { return pending_; }

private:
    CMShopScreen() = default;
    void addTabButton(engine::Node* tab, const char* caption, const char* icon, int tag, float height);
    void callForNetworkStatus(const engine::Value& params);

    int pending_ = 0;
};
