#pragma once
// CMHelpScreen: six illustrated help pages, swiped through or turned with back and forward. Shown
// from "How To Play" and once before the very first game or race; leaving it (close, back on the
// first page, forward on the last) goes on to that first game or race the first time, and back to
// the welcome screen afterwards.

#include "base/CMLayer.h"

namespace engine {
class Scene;
}
class PageScrollLayer;

class CMHelpScreen : public CMLayer {
public:
    static constexpr int kPageCount = 6;
    static constexpr int kBackTag = 6;
    static constexpr int kForwardTag = 7;
    static constexpr int kCloseTag = 8;

    static CMHelpScreen* create();
    /// A new scene holding a new help screen (autoreleased).
    static engine::Scene* createScene();
    bool init() override;
    std::string typeName() const override { return "CMHelpScreen"; }
    void onEnter() override;
    void onExit() override;

    void menuCallBack(engine::Ref* sender);
    /// Leaves the help screen for the welcome screen, or on the first run for the ball selection
    /// (single play) or the race lobby.
    void replaceScene();

    PageScrollLayer* pages() const { return pages_; }

private:
    CMHelpScreen() = default;
    engine::Layer* buildPage(int n);

    PageScrollLayer* pages_ = nullptr;  // child
};
