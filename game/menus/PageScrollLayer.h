#pragma once
// PageScrollLayer: a row of full-width pages that the finger swipes through.
//
// Page i (0-based) sits at x = i × width and the layer at x = (1 − current) × width, current
// counted from 1. While the finger moves the pages follow it; on release a swipe of more than a
// sixth of the page width (strictly) turns to the neighbouring page in its direction, anything
// shorter (or a swipe past the first or last page) slides back with a bounce. A page turn takes
// half a second, during which the layer ignores touches.

#include <string>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/touch.hpp"

class CMHelpScreen;

class PageScrollLayer : public engine::Layer {
public:
    static constexpr float kTurnSeconds = 0.5f;
    static constexpr float kBounceSeconds = 0.1f;

    /// The pages in order (retained as children), the page width as a fraction of the window's,
    /// and the screen that owns the layer (not retained).
    static PageScrollLayer* create(const std::vector<engine::Layer*>& pages, float widthFactor,
                                   CMHelpScreen* owner);
    std::string typeName() const override { return "PageScrollLayer"; }
    void onEnter() override;

    /// Shows page n (1-based) at once.
    void launchPage(int n);
    /// Slides to page n over half a second.
    void moveToPage(int n);
    void moveToNextPage();
    void moveToPreviousPage();
    void setLayerTouchEnabled(bool enabled);
    bool isLayerTouchEnabled() const { return touchEnabled_; }

    int currentPage() const { return current_; }
    int pageCount() const { return static_cast<int>(pages_.size()); }
    float pageWidth() const { return width_; }

    /// The swipe rule: the page a release `distance` points from the touch's start leads to.
    static int pageAfterSwipe(int current, int pageCount, float distance, float pageWidth);

private:
    PageScrollLayer() = default;
    bool initWithPages(const std::vector<engine::Layer*>& pages, float widthFactor, CMHelpScreen* owner);
    float restingX(int page) const { return (1.0f - static_cast<float>(page)) * width_; }
    bool touchBegan(engine::Touch* touch);
    void touchMoved(engine::Touch* touch);
    void touchEnded(engine::Touch* touch);

    std::vector<engine::Layer*> pages_;  // children
    CMHelpScreen* owner_ = nullptr;
    float width_ = 0;
    int current_ = 1;
    float startX_ = 0;
    bool touchEnabled_ = true;
    bool turning_ = false;
    engine::RefPtr<engine::EventListenerTouchOneByOne> listener_;
};
