#include "races/CMProfilePicLayer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/graphics/draw_node.hpp"
#include "engine/graphics/layer_color.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/menu.hpp"
#include "engine/ui/menu_item.hpp"
#include "races/RaceNavigation.h"
#include "races/RaceRules.h"
#include "shell/CMUtility.h"

namespace {

// Orange marks the two statistic headings; cream is for their values and for the texts placed on
// the picture.
constexpr engine::Color3B kCream{255, 247, 222};
constexpr engine::Color3B kOrange{255, 135, 57};
constexpr engine::Vec2 kMiddle{0.5f, 0.5f};
// The picture at its frame's own size: the card's frame, scaled up as a picture frame, would cover
// the whole screen.
constexpr float kPictureScale = 1.0f;
// The texts on the picture keep the size they have on a picture scaled 2.5.
constexpr float kOnPicture = 2.5f / kPictureScale;

// The card's wooden frame takes this share of its width on each side, with a little room: its
// texts stay on the board inside.
constexpr float kCardFrame = 0.05f;

// A label that reaches over the card's frame at a side shrinks, about its anchor, until it fits
// on the board (a long rank, a long caption at the larger layouts' scale); one over the top edge
// moves down.
void keepOnBoard(engine::Label& label, const engine::Node& card) {
    const engine::Size cs = card.getContentSize();
    const float left = card.convertToWorldSpace({kCardFrame * cs.width, 0.0f}).x;
    const float right = card.convertToWorldSpace({(1.0f - kCardFrame) * cs.width, 0.0f}).x;
    const engine::Size ls = label.getContentSize();
    const float anchorX = label.convertToWorldSpace({label.getAnchorPoint().x * ls.width, 0.0f}).x;
    const float minX = label.convertToWorldSpace({0.0f, 0.0f}).x;
    const float maxX = label.convertToWorldSpace({ls.width, 0.0f}).x;
    float fit = 1.0f;
    if (minX < left && anchorX > left) fit = std::min(fit, (anchorX - left) / (anchorX - minX));
    if (maxX > right && anchorX < right) fit = std::min(fit, (right - anchorX) / (maxX - anchorX));
    if (fit < 1.0f) label.setScale(label.getScale() * fit);
    // One that reaches over the top edge (the title under it) moves down onto the board.
    const float top = card.convertToWorldSpace({0.0f, cs.height - kCardFrame * cs.width}).y;
    const float over = label.convertToWorldSpace({0.0f, ls.height}).y - top;
    if (over > 0.0f && label.getParent() != nullptr) {
        const engine::Node& parent = *label.getParent();
        const engine::Vec2 at = parent.convertToWorldSpace(label.getPosition());
        label.setPosition(parent.convertToNodeSpace({at.x, at.y - over}));
    }
}

// One solid rule under a caption, as wide as the caption's five underscores would be: the font's
// underscores set side by side show as a row of dashes, each with its own outline.
void underline(CMLayer& layer, const engine::Label& caption, engine::Node& card) {
    engine::Label* underscores =
        layer.createLabelWithBMFont("_____", {0.0f, 0.0f}, 0, nullptr, 0.6f, engine::Color3B::WHITE, kMiddle);
    const float width = underscores->getContentSize().width * underscores->getScaleX();
    const engine::Rect box = caption.getBoundingBox();
    const float y = box.getMinY();
    const float half = std::max(1.0f, 0.06f * box.size.height);
    auto* rule = engine::DrawNode::create();
    const engine::Vec2 from{box.getMidX() - width / 2, y};
    const engine::Vec2 to{box.getMidX() + width / 2, y};
    rule->drawSegment(from, to, 1.8f * half, engine::Color4F(0.25f, 0.25f, 0.29f, 1.0f));
    rule->drawSegment(from, to, half, engine::Color4F(1.0f, 1.0f, 1.0f, 1.0f));
    card.addChild(rule);
}

void keepLabelsOnBoard(engine::Node& node, const engine::Node& card) {
    for (engine::Node* child : node.getChildren()) {
        if (auto* label = dynamic_cast<engine::Label*>(child)) keepOnBoard(*label, card);
        keepLabelsOnBoard(*child, card);
    }
}

}  // namespace

CMProfilePicLayer* CMProfilePicLayer::create() {
    auto* layer = new CMProfilePicLayer();
    return engine::finishCreate(layer, layer->init());
}

void CMProfilePicLayer::initWithProfileLayer(CMProfileData* profile) {
    // Holds the record until the first entry; one passed after that is not drawn, as built_ is set
    // by then.
    profile_ = profile;
}

void CMProfilePicLayer::onEnter() {
    CMLayer::onEnter();
    // The layer can enter the stage again, and without this check a second card would be stacked
    // on the first.
    if (!built_) buildCard();
}

void CMProfilePicLayer::buildCard() {
    built_ = true;
    engine::RefPtr<CMProfileData> profile = std::move(profile_);
    if (!profile) return;
    const engine::Size visible = CMUtility::getVisibleSize();
    const engine::Vec2 centre{visible.width / 2, visible.height / 2};

    engine::LayerColor* backdrop =
        engine::LayerColor::create(engine::Color4B(0, 0, 0, 100), visible.width, visible.height);
    addChild(backdrop, 0, kBackdropTag);
    std::vector<engine::MenuItem*> items;
    if (engine::Sprite* catcherFace = engine::Sprite::create("welcomeBg.jpeg")) {
        const engine::Size c = catcherFace->getContentSize();
        if (c.width > 0 && c.height > 0)
            catcherFace->setScale(visible.width / c.width, visible.height / c.height);
        engine::MenuItemSprite* catcher = engine::MenuItemSprite::create(catcherFace, nullptr);
        catcher->setPosition(centre);
        items.push_back(catcher);
    }
    engine::Sprite* cardFace = engine::Sprite::createWithSpriteFrameName("ProfilePicBase.png");
    if (cardFace == nullptr) return;
    engine::MenuItemSprite* card = engine::MenuItemSprite::create(cardFace, nullptr);
    card->setPosition(centre);
    items.push_back(card);
    engine::Menu* menu = engine::Menu::createWithArray(items);
    menu->setPosition(0, 0);
    backdrop->addChild(menu);
    const engine::Size cs = card->getContentSize();

    engine::Sprite* picture = CMUtility::addFaceBookProfilePic("profilePic.png", profile->getUserFacebookId(),
                                                               {0.05f * cs.width, 0.85f * cs.height}, card,
                                                               kPictureScale, engine::Color3B::WHITE);
    createLabelWithBMFont("Player Profile", {0.5f * cs.width, 0.96f * cs.height}, 0, card, 0.5f,
                          engine::Color3B::WHITE, {0.5f, 1.0f});
    if (picture != nullptr) {
        picture->setAnchorPoint({0.0f, 1.0f});
        const engine::Size p = picture->getContentSize();
        const engine::Vec2 at = picture->getPosition();
        const race_rules::ResultName name = race_rules::profileName(profile->getUserName(), CMUtility::isPad);
        // Beside the picture, on its right: placed from the picture's own left edge plus the
        // card's margin, the name and title would stand on the face itself.
        const float nameX = (CMUtility::isPad ? 1.1f : 1.0f) * p.width + at.x / kPictureScale;
        engine::Label* nameLabel =
            createLabelWithBMFont(name.text, {nameX, 0.75f * p.height}, kNameTag, picture,
                                  kOnPicture * name.scale, kCream, {0.0f, 0.5f});
        const engine::Size n = nameLabel->getContentSize();
        if (engine::Sprite* flag =
                CMUtility::getCountryFlag(profile->getcountryCode(), {1.1f * n.width, 0.5f * n.height},
                                          {0.0f, 0.5f}, 2.0f / kOnPicture)) {
            nameLabel->addChild(flag);
        }
        CMUtility::setPlayerLevelStatus(profile->getmaxScore());
        createLabelWithBMFont(CMUtility::getPlayerLevelStatus(), {nameX, 0.45f * p.height}, kLevelTag,
                              picture, kOnPicture * 0.22f, kCream, {0.0f, 0.5f});
        char text[96];
        std::snprintf(text, sizeof text, "Best: %d", profile->getmaxScore());
        createLabelWithBMFont(text, {0.5f * p.width, -0.1f * p.height}, kBestTag, picture, kOnPicture * 0.22f,
                              kCream, {0.5f, 1.0f});
        const std::string rank = CMUtility::setStringFormat(std::atoi(profile->getuserRank().c_str()));
        const std::string users = CMUtility::setStringFormat(std::atoi(profile->gettotalUsers().c_str()));
        createLabelWithBMFont("Rank: " + rank + " of " + users, {0.0f, -0.4f * p.height}, kRankTag, picture,
                              kOnPicture * 0.22f, kCream, {0.0f, 1.0f});
    }

    const float x = 0.8f * cs.width;
    engine::Label* race = createLabelWithBMFont("Race", {x, 0.635f * cs.height}, 0, card, 0.6f,
                                                engine::Color3B::WHITE, kMiddle);
    underline(*this, *race, *card);
    createLabelWithBMFont("Win Percentage", {x, 0.48f * cs.height}, 0, card, 0.5f, kOrange, kMiddle);
    char text[64];
    std::snprintf(text, sizeof text, "%d%%",
                  race_rules::winPercentage(profile->getgameWon(), profile->gettotalGames()));
    createLabelWithBMFont(text, {x, 0.4f * cs.height}, kWinPercentageTag, card, 0.45f, kCream, kMiddle);
    createLabelWithBMFont("Race Record", {x, 0.27f * cs.height}, 0, card, 0.5f, kOrange, kMiddle);
    std::snprintf(text, sizeof text, "%d - %d", profile->getgameWon(),
                  profile->gettotalGames() - profile->getgameWon());
    createLabelWithBMFont(text, {x, 0.19f * cs.height}, kRaceRecordTag, card, 0.45f, kCream, kMiddle);

    keepLabelsOnBoard(*card, *card);

    if (engine::MenuItemSprite* close = createMenuItemSprite(
            "Close.png", "Close.png", {0.95f * cs.width, 0.93f * cs.height}, kCloseTag,
            [this](engine::Ref* sender) { menuCallBack(sender); }, card)) {
        close->setScale(0.7f);
        addBackItem(close);
        setBackModal(true);
    }
}

void CMProfilePicLayer::menuCallBack(engine::Ref* sender) {
    auto* item = dynamic_cast<engine::Node*>(sender);
    // The sender sits inside the layer being removed, so the removal is handed to race_navigation
    // instead of being done within the item's own callback.
    if (item != nullptr && item->getTag() == kCloseTag) race_navigation::removeLater(this);
}
