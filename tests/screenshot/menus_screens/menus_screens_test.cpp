// What each screen of a fresh install's first launch shows, from its screenshot: the splash, the
// login boxes, the welcome menu with the lives, the first and last help pages, the ball selection
// with the chosen ball large, the loading bar filling from the left, and then the run.

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "engine/services/image.hpp"
#include "menus_script.hpp"

namespace {

using menus_flow::FirstLaunch;

struct Rgb {
    int r, g, b;
};

class MenusScreens : public menus_flow::Launches {
protected:
    std::string shot(int frame) const { return dir.file("shot_" + std::to_string(frame) + ".png"); }
    static Rgb at(const engine::Image& image, int x, int y) {
        const auto& px = image.pixels();
        const std::size_t i = (static_cast<std::size_t>(y) * image.width() + x) * 4;
        return {px[i], px[i + 1], px[i + 2]};
    }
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
    static bool green(Rgb c) { return c.g > c.r + 30 && c.g > c.b + 30; }
    static bool orange(Rgb c) { return c.r > 180 && c.r > c.g + 30 && c.g > c.b; }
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

    // The first login box: Facebook above, guest below, both on the box in the middle.
    const engine::Image login = load(FirstLaunch::kLoginShown + 5);
    const Rgb facebook = at(login, 568, 250);
    EXPECT_GT(facebook.b, facebook.r + 30) << "the blue Facebook button";
    const Rgb box = at(login, 568, 320);
    EXPECT_GT(box.r, 230) << "the cream box between the buttons";
    EXPECT_GT(at(login, 20, 20).r, 200) << "the orange sunburst around the box";

    // The guest box: the typed name in a white field, the green Login button, the back button.
    const engine::Image guest = load(FirstLaunch::kGuestBox);
    EXPECT_TRUE(green(at(guest, 480, 400))) << "Login";
    EXPECT_TRUE(green(at(guest, 90, 62))) << "back";
    int dark = 0;
    for (int x = 430; x < 520; ++x) dark += at(guest, x, 320).r < 90 ? 1 : 0;
    EXPECT_GT(dark, 5) << "the black letters of \"Alice\" in the field";

    // The welcome menu: the five orange buttons stacked in the middle, the heart bottom left.
    const engine::Image welcome = load(FirstLaunch::kWelcome);
    for (int y : {264, 339, 415, 491, 567}) EXPECT_TRUE(orange(at(welcome, 445, y))) << "button at " << y;
    const Rgb heart = at(welcome, 100, 535);
    EXPECT_TRUE(heart.r > 200 && heart.g < 150) << "the red heart of the lives";

    // The help pages: the first, then the sixth after five swipes.
    EXPECT_LT(differenceFrom(load(FirstLaunch::kHelpFirstPage), "iPhone5/helpScreen_1.jpeg", 0, 520), 3.0);
    EXPECT_LT(differenceFrom(load(FirstLaunch::kHelpLastPage), "iPhone5/helpScreen_6.jpeg", 0, 520), 3.0);

    // The ball selection: ball 1 large in the middle of the box, the green Play tab below.
    const engine::Image balls = load(FirstLaunch::kBalls);
    EXPECT_TRUE(orange(at(balls, 600, 300))) << "the orange star ball, large";
    EXPECT_TRUE(green(at(balls, 520, 588))) << "Play";

    // Loading: the bar fills from its left end; its right end is still empty.
    const engine::Image loading = load(FirstLaunch::kLoading);
    const Rgb left = at(loading, 456, 537);
    const Rgb right = at(loading, 680, 537);
    EXPECT_GT(left.r + left.g, right.r + right.g + 150) << "filled on the left only";

    // Then the run: the level's sky fills the top, where the box was.
    const engine::Image run = load(FirstLaunch::kLoading + 3);
    for (const auto& [x, y] : {std::pair{500, 150}, std::pair{300, 200}, std::pair{700, 250}}) {
        const Rgb sky = at(run, x, y);
        EXPECT_GT(sky.b, sky.r + 40) << "sky at " << x << ", " << y;
    }
}

}  // namespace
