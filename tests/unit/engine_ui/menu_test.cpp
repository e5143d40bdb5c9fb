// Menus: which item a touch presses, how it looks while pressed, when it activates; toggles;
// alignment.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/sprite.hpp"
#include "engine/graphics/sprite_frame.hpp"
#include "engine/graphics/texture_cache.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/menu.hpp"
#include "engine/ui/scroll_view.hpp"
#include "font_fixture.hpp"
#include "ui_world.hpp"

namespace engine {
namespace {

using testing::FontFixture;
using testing::UiWorld;

/// A face of a given size, so items have a touchable area without any picture.
Node* face(float w, float h, const std::string& name) {
    Node* n = Node::create();
    n->setContentSize(Size(w, h));
    // The name is how the tests tell which face of an item is showing.
    n->setName(name);
    return n;
}

/// The visible face of a sprite item.
std::string shownFace(const MenuItemSprite* item) {
    // The first visible child is taken as the face, which works because an item hides the faces
    // that do not apply.
    for (Node* n : item->getChildren()) {
        if (n->isVisible()) return n->getName();
    }
    return "none";
}

// Gives the menu tests a world to touch and one list of activations. Items made by item() append
// their name to it, so its contents tell which items fired, in what order and how often.
class MenuTest : public ::testing::Test {
protected:
    UiWorld world;
    std::vector<std::string> activations;

    // The position is relative to the menu the item is later put in. The three faces share the
    // size 40 x 20 and differ by name suffix; without withDisabled the item has no disabled face.
    MenuItemSprite* item(const std::string& name, Vec2 at, bool withDisabled = false) {
        auto* i = MenuItemSprite::create(face(40, 20, name + ".normal"), face(40, 20, name + ".selected"),
                                         withDisabled ? face(40, 20, name + ".disabled") : nullptr,
                                         [this, name](Ref* sender) {
                                             // The name is captured by value because the callback
                                             // runs long after item() has returned. The sender
                                             // must be the activated item itself, which its node
                                             // name confirms.
                                             EXPECT_EQ(static_cast<Node*>(sender)->getName(), name);
                                             activations.push_back(name);
                                         });
        i->setName(name);
        i->setPosition(at);
        return i;
    }
};

TEST_F(MenuTest, PressShowsSelectedAndReleaseInsideActivates) {
    MenuItemSprite* a = item("a", {0, 0});
    Menu* menu = Menu::create({a});
    menu->setPosition(100, 100);  // a covers (80..120, 90..110) in the world
    world.scene->addChild(menu);

    EXPECT_EQ(shownFace(a), "a.normal");
    world.touches().touchBegan(0, {110, 105});
    EXPECT_TRUE(a->isSelected());
    EXPECT_EQ(shownFace(a), "a.selected");
    EXPECT_TRUE(activations.empty()) << "nothing happens on the press itself";
    world.touches().touchEnded(0, {110, 105});
    EXPECT_EQ(shownFace(a), "a.normal");
    EXPECT_EQ(activations, std::vector<std::string>{"a"});

    // Released outside: unselected, no activation.
    world.touches().touchBegan(0, {100, 100});
    // The touch stays claimed by the menu while the finger is away, but no item is under it any
    // more, so the later release finds nothing to activate.
    world.touches().touchMoved(0, {200, 200});
    EXPECT_FALSE(a->isSelected());
    world.touches().touchEnded(0, {200, 200});
    EXPECT_EQ(activations.size(), 1u);

    // A touch that begins beside the item is not claimed at all.
    world.touches().touchBegan(0, {150, 100});
    // The finger slides onto the item, yet nothing is pressed: the menu decides at the start of a
    // touch whether to follow it.
    world.touches().touchMoved(0, {100, 100});
    world.touches().touchEnded(0, {100, 100});
    EXPECT_EQ(activations.size(), 1u);
}

TEST_F(MenuTest, SlidingBetweenItemsSelectsTheOneUnderTheFinger) {
    MenuItemSprite* a = item("a", {0, 0});
    MenuItemSprite* b = item("b", {50, 0});
    Menu* menu = Menu::create({a, b});
    menu->setPosition(0, 0);
    world.scene->addChild(menu);

    // Item a covers x from -20 to 20 and b from 30 to 70, so the move jumps from one to the other.
    // The release activates the item under the finger then, not the one first pressed.
    world.touches().touchBegan(0, {0, 0});
    world.touches().touchMoved(0, {50, 0});
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    world.touches().touchEnded(0, {50, 0});
    EXPECT_EQ(activations, std::vector<std::string>{"b"});
}

TEST_F(MenuTest, DisabledHiddenAndOverlappedItems) {
    MenuItemSprite* a = item("a", {0, 0}, true);
    MenuItemSprite* top = item("top", {10, 0});  // overlaps a, added later: drawn on top
    Menu* menu = Menu::create({a, top});
    menu->setPosition(0, 0);
    world.scene->addChild(menu);

    // At x = 5 both items are hit: a covers -20 to 20 and top covers -10 to 30.
    world.tap({5, 0});
    EXPECT_EQ(activations, std::vector<std::string>{"top"}) << "the topmost item under the touch wins";

    top->setVisible(false);
    // The same point now falls through to a, because a hidden item is skipped when looking for the
    // one touched.
    world.tap({5, 0});
    EXPECT_EQ(activations.back(), "a");

    a->setEnabled(false);
    EXPECT_EQ(shownFace(a), "a.disabled");
    world.tap({5, 0});
    a->activate();  // activation of a disabled item does nothing either
    // The two entries are those of the taps on top and on a; neither the tap nor the direct call
    // added a third.
    EXPECT_EQ(activations.size(), 2u);

    a->setEnabled(true);
    // The item is enabled again first, so it is the menu's own switch that blocks the tap.
    menu->setEnabled(false);
    world.tap({5, 0});
    EXPECT_EQ(activations.size(), 2u) << "a disabled menu claims nothing";
}

TEST_F(MenuTest, SwallowsTouchesItClaimsOnly) {
    int below = 0;
    auto* listener = EventListenerTouchOneByOne::create();
    // This listener accepts a touch anywhere, so the counter shows which touches got past the
    // menu.
    listener->onTouchBegan = [&](Touch*, TouchEvent*) {
        ++below;
        return true;
    };
    Node* under = Node::create();
    world.scene->addChild(under);
    // The listener takes its priority from the place of its node in the scene. The node is added
    // before the menu, so the menu is asked first.
    world.touches().addEventListenerWithSceneGraphPriority(listener, under);
    Menu* menu = Menu::create({item("a", {0, 0})});
    menu->setPosition(100, 100);
    world.scene->addChild(menu);

    world.tap({100, 100});
    EXPECT_EQ(below, 0) << "the press on the item is the menu's alone";
    world.tap({300, 300});
    EXPECT_EQ(below, 1) << "a touch beside the items passes through";
}

TEST_F(MenuTest, CallbackMayRemoveTheMenu) {
    // The pointer is declared ahead of the item because the callback needs the menu and the menu
    // needs the item. Capturing by reference lets the callback see the value assigned afterwards.
    Menu* menu = nullptr;
    auto* a = MenuItemSprite::create(face(40, 20, "n"), nullptr, [&](Ref*) { menu->removeFromParent(); });
    menu = Menu::create({a});
    menu->setPosition(0, 0);
    world.scene->addChild(menu);
    // The menu is taken out of the scene while it is still handling the release, so it has to stay
    // alive until that call is done.
    world.tap({0, 0});
    EXPECT_EQ(world.scene->getChildrenCount(), 0u);
    world.frames(2);  // the pool frees the menu; nothing dangles
}

TEST_F(MenuTest, ItemsScrolledOutOfAWindowCannotBePressed) {
    ScrollView* view = ScrollView::create(Size(100, 100));
    view->setPosition(0, 0);
    Menu* menu = Menu::create({item("inside", {50, 50}), item("outside", {50, 150})});
    menu->setPosition(0, 0);
    // The menu goes into the container, not the view itself, so it belongs to the content that is
    // scrolled and cut off at the window.
    view->getContainer()->addChild(menu);
    world.scene->addChild(view);

    world.tap({50, 50});
    // The item does lie at this point, but the window ends at y = 100, so the touch must not reach
    // it.
    world.tap({50, 150});
    EXPECT_EQ(activations, std::vector<std::string>{"inside"});
}

TEST_F(MenuTest, ToggleCyclesItsSubItemsOnActivation) {
    std::vector<unsigned> seen;
    auto* toggle = MenuItemToggle::create(
        [&](Ref* sender) { seen.push_back(static_cast<MenuItemToggle*>(sender)->getSelectedIndex()); },
        {MenuItemSprite::create(face(30, 30, "off"), nullptr),
         MenuItemSprite::create(face(30, 30, "on"), nullptr),
         MenuItemSprite::create(face(30, 30, "auto"), nullptr)});
    Menu* menu = Menu::create({toggle});
    menu->setPosition(0, 0);
    world.scene->addChild(menu);

    EXPECT_EQ(toggle->getContentSize(), Size(30, 30));
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    // Four taps on three sub-items go round once and one further: 1, 2, 0, 1.
    for (int i = 0; i < 4; ++i) world.tap({0, 0});
    EXPECT_EQ(seen, (std::vector<unsigned>{1, 2, 0, 1})) << "steps on, wrapping, before the callback";
    ASSERT_EQ(toggle->getChildrenCount(), 1u) << "only the selected sub-item is shown";
    EXPECT_EQ(toggle->getChildren()[0], toggle->getSelectedItem());

    toggle->setSelectedIndex(2);
    EXPECT_EQ(toggle->getSelectedIndex(), 2u);
    toggle->setSelectedIndex(7);  // out of range: ignored
    EXPECT_EQ(toggle->getSelectedIndex(), 2u);

    toggle->setEnabled(false);
    world.tap({0, 0});
    // The count is still the four taps, so neither setSelectedIndex nor the tap on the disabled
    // toggle ran the callback.
    EXPECT_EQ(seen.size(), 4u);
    // Disabling the toggle is passed on to the sub-item it shows.
    EXPECT_FALSE(toggle->getSelectedItem()->isEnabled());
}

TEST_F(MenuTest, AlignsItemsAroundTheOrigin) {
    // Both items start away from zero, so the checks prove that aligning writes both coordinates,
    // including the one across the row.
    MenuItemSprite* a = item("a", {7, 7});
    MenuItemSprite* b = item("b", {7, 7});
    b->setScale(2);  // 80 x 40 on screen
    Menu* menu = Menu::create({a, b});

    // The row runs from -65 to 65. Item a takes the first 40, centre -45; after the gap b runs
    // from -15 to 65, centre 25. The scaled width of b counts, not its content width.
    menu->alignItemsHorizontallyWithPadding(10);  // widths 40 + 10 + 80 = 130
    EXPECT_EQ(a->getPosition(), Vec2(-45, 0));
    EXPECT_EQ(b->getPosition(), Vec2(25, 0));

    // The column runs from 35 down to -35. Item a takes the top 20, centre 25; after the gap b
    // runs from 5 to -35, centre -15.
    menu->alignItemsVerticallyWithPadding(10);  // heights 20 + 10 + 40 = 70, first at the top
    EXPECT_EQ(a->getPosition(), Vec2(0, 25));
    EXPECT_EQ(b->getPosition(), Vec2(0, -15));
}

// Items made from pictures and from labels, as the screens make their buttons.
class PictureAndLabelItemTest : public MenuTest {
protected:
    FontFixture files;

    // Writes an opaque white picture, four bytes per pixel, and returns its path. The cast comes
    // first so that the byte count is multiplied in size_t, not int.
    std::string picture(const std::string& name, int w, int h) {
        Image(w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4, 255))
            .writePng(files.path(name));
        return files.path(name);
    }
    static std::string shownPicture(const MenuItemSprite* item) {
        for (Node* n : item->getChildren()) {
            // The cast holds for items whose faces are sprites, as picture items have. The name is
            // the file path for a face loaded from a file and the frame name for one taken from
            // the frame cache.
            if (n->isVisible()) return static_cast<Sprite*>(n)->getSpriteFrameName();
        }
        return "none";
    }
};

TEST_F(PictureAndLabelItemTest, ImageItemsShowTheirPressedPictureFromFilesOrFrames) {
    // The pressed picture is larger than the normal one, so the size check below can tell which of
    // them the item uses.
    const std::string up = picture("up.png", 40, 20), down = picture("down.png", 44, 22);
    Texture* texture = TextureCache::current().addImage(up);
    ASSERT_TRUE(texture);
    // Both frames are cut from the one 40 x 20 texture, the upper and the lower 10 rows. They are
    // registered before the item is created because the item finds them by name.
    SpriteFrameCache::current().addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, 30, 10)),
                                               "b.up");
    SpriteFrameCache::current().addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 10, 30, 10)),
                                               "b.down");

    MenuItemImage* fromFiles =
        MenuItemImage::create(up, down, [this](Ref*) { activations.push_back("files"); });
    MenuItemImage* fromFrames = MenuItemImage::createWithSpriteFrameNames(
        "b.up", "b.down", [this](Ref*) { activations.push_back("frames"); });
    ASSERT_TRUE(fromFiles && fromFrames);
    EXPECT_EQ(fromFiles->getContentSize(), Size(40, 20)) << "the normal picture gives the size";
    EXPECT_EQ(fromFrames->getContentSize(), Size(30, 10));
    fromFiles->setPosition(0, 30);
    fromFrames->setPosition(0, -30);
    Menu* menu = Menu::create({fromFiles, fromFrames});
    menu->setPosition(100, 100);
    world.scene->addChild(menu);

    struct Case {
        MenuItemImage* item;
        Vec2 at;
        std::string normal, pressed, activation;
    };
    // The touch points are the menu position plus the item offsets: 100 + 30 = 130 and 100 - 30 =
    // 70.
    const Case cases[] = {{fromFiles, {100, 130}, up, down, "files"},
                          {fromFrames, {100, 70}, "b.up", "b.down", "frames"}};
    // Both kinds of item go through the same steps: normal face, press, pressed face, release,
    // normal face again and one activation.
    for (const Case& c : cases) {
        EXPECT_EQ(shownPicture(c.item), c.normal);
        world.touches().touchBegan(0, c.at);
        EXPECT_EQ(shownPicture(c.item), c.pressed);
        world.touches().touchEnded(0, c.at);
        EXPECT_EQ(shownPicture(c.item), c.normal);
        EXPECT_EQ(activations.back(), c.activation);
    }

    MenuItemImage* broken = MenuItemImage::create(files.path("absent.png"), down);
    ASSERT_NE(broken, nullptr) << "a missing picture leaves a usable item";
    // The pressed picture exists, so the absent normal one is the one problem reported.
    EXPECT_EQ(strictProblemCount(), 1);
    EXPECT_NE(lastStrictProblem().find("absent.png"), std::string::npos) << lastStrictProblem();
    resetStrictProblems();
}

TEST_F(PictureAndLabelItemTest, LabelItemGrowsWhilePressedAndGreysWhenDisabled) {
    Label* text = Label::createWithBMFont(files.path("demo.fnt"), "AV");
    ASSERT_TRUE(text && text->hasFont());
    MenuItemLabel* item = MenuItemLabel::create(text, [this, text](Ref* sender) {
        // The sender is the item, not the label. Its label is compared by pointer, so an equal
        // text on another label would not pass.
        activations.push_back(static_cast<MenuItemLabel*>(sender)->getLabel() == text ? "label" : "other");
    });
    EXPECT_EQ(item->getContentSize(), text->getContentSize());
    Menu* menu = Menu::create({item});
    menu->setPosition(100, 100);
    world.scene->addChild(menu);

    world.touches().touchBegan(0, {100, 100});
    // The zoom is applied to the label inside the item.
    EXPECT_FLOAT_EQ(text->getScale(), MenuItemLabel::kSelectedZoom);
    world.touches().touchEnded(0, {100, 100});
    EXPECT_FLOAT_EQ(text->getScale(), 1.0f);
    EXPECT_EQ(activations, std::vector<std::string>{"label"});

    text->setString("AVAV");
    // The text is changed on the label directly, so the item is asked to take over the new size.
    item->updateSize();
    EXPECT_EQ(item->getContentSize(), text->getContentSize()) << "the item follows its text";

    item->setEnabled(false);
    EXPECT_EQ(text->getColor(), Color3B(126, 126, 126));
    world.tap({100, 100});
    EXPECT_EQ(activations.size(), 1u);
    item->setEnabled(true);
    // Enabling brings back the white the label had before it was greyed.
    EXPECT_EQ(text->getColor(), Color3B::WHITE);
}

}  // namespace
}  // namespace engine
