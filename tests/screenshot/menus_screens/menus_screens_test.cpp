// What each screen of a fresh install's first launch shows, from its screenshot: the splash, the
// login boxes, the welcome menu with the lives, the first and last help pages, the ball selection
// with the chosen ball large, the loading bar filling from the left, and then the run. The
// pictures are checked for what they show, not for the art's colours: a button stands apart from
// the box it sits on, buttons of one art look alike, the box shows the pack's box, text is darker
// than its field, the bar's filled part is brighter than its empty part. A recolour of the art
// is not a fault.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "engine/services/image.hpp"
#include "menus_script.hpp"
#include "pack_art.hpp"

namespace {

using menus_flow::FirstLaunch;

using testsupport::colourDistance;
using testsupport::Rgb;

// Colours this far apart (in their most different channel) are told apart at a glance; this
// close, they are the same art.
constexpr int kApart = 40;
constexpr int kAlike = 30;

class MenusScreens : public menus_flow::Launches {
protected:
    std::string shot(int frame) const { return dir.file("shot_" + std::to_string(frame) + ".png"); }
    static Rgb at(const engine::Image& image, int x, int y) { return testsupport::pixelAt(image, x, y); }
    /// Mean difference per channel between the screenshot and a picture of the pack drawn full
    /// screen, over the rows from `top` to `bottom` (buttons elsewhere stay out of the sum).
    static double differenceFrom(const engine::Image& image, const std::string& packFile, int top,
                                 int bottom) {
        const auto picture = engine::Image::load(std::string(TUMBLIX_ASSET_DIR) + "/" + packFile);
        EXPECT_TRUE(picture) << packFile;
        if (!picture || picture->width() != image.width()) return 255;
        const int offset = (picture->height() - image.height()) / 2;
        double sum = 0;
        long count = 0;
        for (int y = top; y < bottom; y += 3) {
            for (int x = 0; x < image.width(); x += 3) {
                const Rgb a = at(image, x, y);
                const Rgb b = at(*picture, x, y + offset);
                sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
                count += 3;
            }
        }
        return sum / static_cast<double>(count);
    }
};

TEST_F(MenusScreens, EachScreenOfTheFirstLaunchShowsWhatItMust) {
    std::vector<std::string> args = {"--input",
                                     menus_flow::firstLaunchScript().write(dir.file("input.json"))};
    for (int frame : {FirstLaunch::kSplash, FirstLaunch::kLoginShown + 5, FirstLaunch::kGuestBox,
                      FirstLaunch::kWelcome, FirstLaunch::kHelpFirstPage, FirstLaunch::kHelpLastPage,
                      FirstLaunch::kBalls, FirstLaunch::kLoading, FirstLaunch::kLoading + 3}) {
        args.insert(args.end(), {"--screenshot", std::to_string(frame) + ":" + shot(frame)});
    }
    const auto result = launch("shots", FirstLaunch::kLoading + 3, args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    auto load = [&](int frame) {
        auto image = engine::Image::load(shot(frame));
        EXPECT_TRUE(image) << frame;
        return image ? *image : engine::Image();
    };

    // The splash is the loading picture, whole.
    EXPECT_LT(differenceFrom(load(FirstLaunch::kSplash), "iPhone5/LoadingScreen.jpeg", 0, 640), 3.0);

    // The first login box: Facebook above, guest below, both on the box in the middle, which
    // shows the pack's box and stands apart from the backdrop around it.
    const engine::Image login = load(FirstLaunch::kLoginShown + 5);
    const auto boxArt = testsupport::packFrame("iPhoneHD/CommonGraphics/commonGraphics.plist", "MenuBox.png");
    ASSERT_TRUE(boxArt);
    const Rgb box = at(login, 568, 320);
    EXPECT_LE(colourDistance(box, testsupport::dominantColour(*boxArt)), kAlike)
        << "the box between the buttons";
    EXPECT_GT(colourDistance(at(login, 568, 250), box), kApart) << "the Facebook button on the box";
    EXPECT_GT(colourDistance(at(login, 20, 20), box), kApart) << "the backdrop around the box";

    // The guest box: the typed name in a light field, the Login button on the box and the back
    // button on the backdrop, both of the same button art.
    const engine::Image guest = load(FirstLaunch::kGuestBox);
    const Rgb loginButton = at(guest, 480, 400);
    const Rgb back = at(guest, 90, 62);
    EXPECT_LE(colourDistance(loginButton, back), kAlike) << "Login and back";
    EXPECT_GT(colourDistance(loginButton, at(guest, 568, 200)), kApart) << "Login on the box";
    EXPECT_GT(colourDistance(back, at(guest, 20, 20)), kApart) << "back on the backdrop";
    int field = 0;
    for (int x = 430; x < 700; ++x) field = std::max(field, at(guest, x, 320).brightness());
    int dark = 0;
    for (int x = 430; x < 520; ++x) dark += at(guest, x, 320).brightness() < field - 300 ? 1 : 0;
    EXPECT_GT(dark, 5) << "the letters of \"Alice\", darker than their field";

    // The welcome menu: five buttons of one art stacked in the middle, apart from the backdrop
    // above them; the heart bottom left, apart from the backdrop and ground around it.
    const engine::Image welcome = load(FirstLaunch::kWelcome);
    const Rgb firstButton = at(welcome, 445, 264);
    for (int y : {264, 339, 415, 491, 567}) {
        EXPECT_LE(colourDistance(at(welcome, 445, y), firstButton), kAlike) << "button at " << y;
        EXPECT_GT(colourDistance(at(welcome, 445, y), at(welcome, 445, 210)), kApart) << "button at " << y;
    }
    const Rgb heart = at(welcome, 100, 535);
    EXPECT_GT(colourDistance(heart, at(welcome, 100, 490)), kApart) << "the heart of the lives";
    EXPECT_GT(colourDistance(heart, at(welcome, 100, 610)), kApart) << "the heart of the lives";

    // The help pages: the first, then the sixth after five swipes.
    EXPECT_LT(differenceFrom(load(FirstLaunch::kHelpFirstPage), "iPhone5/helpScreen_1.jpeg", 0, 520), 3.0);
    EXPECT_LT(differenceFrom(load(FirstLaunch::kHelpLastPage), "iPhone5/helpScreen_6.jpeg", 0, 520), 3.0);

    // The ball selection: ball 1 large in the middle of the box, apart from the box; the Play
    // tab below, of the same button art as the guest box's Login.
    const engine::Image balls = load(FirstLaunch::kBalls);
    EXPECT_GT(colourDistance(at(balls, 600, 300), box), kApart) << "the star ball, large, on the box";
    EXPECT_LE(colourDistance(at(balls, 520, 588), loginButton), kAlike) << "Play";

    // Loading: the bar fills from its left end; its right end is still empty, and the filled
    // part is the brighter one.
    const engine::Image loading = load(FirstLaunch::kLoading);
    const Rgb left = at(loading, 456, 537);
    const Rgb right = at(loading, 680, 537);
    EXPECT_GT(left.brightness(), right.brightness() + 150) << "filled on the left only";

    // Then the run: the level's scenery fills the top, where the box was.
    const engine::Image run = load(FirstLaunch::kLoading + 3);
    for (const auto& [x, y] : {std::pair{500, 150}, std::pair{300, 200}, std::pair{700, 250}}) {
        EXPECT_GT(colourDistance(at(run, x, y), at(loading, x, y)), kApart) << "at " << x << ", " << y;
    }
}

}  // namespace
