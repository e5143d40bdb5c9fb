/*
 * Moves a strip of pages by shifting the whole layer, so the pages keep fixed places inside it. A
 * touch passes through touchBegan, touchMoved and touchEnded, which measure from startX_ and the
 * current page's resting place. moveToPage sets turning_ for the length of its slide, and the
 * touch handlers stand back meanwhile.
 */
#include "menus/PageScrollLayer.h"

#include "engine/core/action_ease.hpp"
#include "engine/core/action_instant.hpp"
#include "engine/core/action_interval.hpp"
#include "shell/CMUtility.h"

PageScrollLayer* PageScrollLayer::create(const std::vector<engine::Layer*>& pages, float widthFactor,
                                         CMHelpScreen* owner) {
    auto* layer = new PageScrollLayer();
    return engine::finishCreate(layer, layer->initWithPages(pages, widthFactor, owner));
}

bool PageScrollLayer::initWithPages(const std::vector<engine::Layer*>& pages, float widthFactor,
                                    CMHelpScreen* owner) {
    // With no pages there is no valid current page, so creation fails.
    if (!engine::Layer::init() || pages.empty()) return false;
    owner_ = owner;
    width_ = widthFactor * CMUtility::getVisibleSize().width;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        pages[i]->setPosition(static_cast<float>(i) * width_, 0);
        addChild(pages[i]);
        pages_.push_back(pages[i]);
    }
    // Not swallowing: the pages' buttons, drawn above the layer, claim their own touches first.
    listener_ =
        engine::RefPtr<engine::EventListenerTouchOneByOne>(engine::EventListenerTouchOneByOne::create());
    listener_->onTouchBegan = [this](engine::Touch* t, engine::TouchEvent*) { return touchBegan(t); };
    listener_->onTouchMoved = [this](engine::Touch* t, engine::TouchEvent*) { touchMoved(t); };
    listener_->onTouchEnded = [this](engine::Touch* t, engine::TouchEvent*) { touchEnded(t); };
    // A cancelled touch settles like a released one; otherwise the strip would stay where the
    // finger left it.
    listener_->onTouchCancelled = [this](engine::Touch* t, engine::TouchEvent*) { touchEnded(t); };
    // Must follow the loop, since launchPage checks n against the pages already stored.
    launchPage(1);
    return true;
}

void PageScrollLayer::onEnter() {
    engine::Layer::onEnter();
    // Entering the stage again must not register the same listener twice.
    if (!listener_->isRegistered()) {
        engine::TouchDispatcher::current().addEventListenerWithSceneGraphPriority(listener_.get(), this);
    }
}

int PageScrollLayer::pageAfterSwipe(int current, int pageCount, float distance, float pageWidth) {
    // With a page width of 600 the limit is 100: a distance of -101 on page 1 of 3 gives page 2,
    // while -100 stays on page 1.
    if (distance < -pageWidth / 6 && current < pageCount) return current + 1;
    if (distance > pageWidth / 6 && current > 1) return current - 1;
    return current;
}

void PageScrollLayer::launchPage(int n) {
    if (n < 1 || n > pageCount()) return;
    stopAllActions();
    current_ = n;
    setPositionX(restingX(n));
}

void PageScrollLayer::moveToPage(int n) {
    if (n < 1 || n > pageCount()) return;
    stopAllActions();
    current_ = n;
    turning_ = true;
    // The callback runs last in the sequence, so touches are accepted again only once the page is
    // at rest.
    runAction(engine::Sequence::create({engine::MoveTo::create(kTurnSeconds, {restingX(n), getPositionY()}),
                                        engine::CallFunc::create([this] { turning_ = false; })}));
}

void PageScrollLayer::moveToNextPage() {
    moveToPage(current_ + 1);
}

void PageScrollLayer::moveToPreviousPage() {
    moveToPage(current_ - 1);
}

void PageScrollLayer::setLayerTouchEnabled(bool enabled) {
    touchEnabled_ = enabled;
}

bool PageScrollLayer::touchBegan(engine::Touch* touch) {
    // Disabling touches affects new ones only; a swipe already under way is still followed to its
    // end.
    if (!touchEnabled_ || turning_) return false;
    startX_ = touch->getLocation().x;
    return true;
}

void PageScrollLayer::touchMoved(engine::Touch* touch) {
    if (turning_) return;
    // Computed from the resting place, so moves do not add up errors. On page 2 with width 600, a
    // finger 50 to the left gives -650.
    setPositionX(restingX(current_) + (touch->getLocation().x - startX_));
}

void PageScrollLayer::touchEnded(engine::Touch* touch) {
    if (turning_) return;
    const int next = pageAfterSwipe(current_, pageCount(), touch->getLocation().x - startX_, width_);
    if (next != current_) {
        moveToPage(next);
        return;
    }
    stopAllActions();
    runAction(engine::EaseBounceInOut::create(
        engine::MoveTo::create(kBounceSeconds, {restingX(current_), getPositionY()})));
}
