// What the settings switches and the screens' texts show, from the scene dumps of the game binary:
// each switch shows the face of the value stored (its "on" face on a fresh install, where music,
// sound and notifications are on), and every label lies inside the box it belongs to, at both
// phone widths, with the create-race buttons on their box, each listed guest's name beside its
// picture and the title clear of the settings box.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "game_run.hpp"
#include "harness_report.hpp"

namespace {

using testsupport::collectNodes;
using testsupport::findNode;
using testsupport::ofType;

/// A node's "box" from a dump: its content on screen, in points from the bottom left.
struct Box {
    double x = 0, y = 0, w = 0, h = 0;

    static Box of(const engine::Value& node) {
        const auto& b = node["box"].items();
        if (b.size() != 4) return {};
        return {b[0].asReal(), b[1].asReal(), b[2].asReal(), b[3].asReal()};
    }
    bool empty() const { return w <= 0 || h <= 0; }
    /// Within half a point (the dump rounds to 1/100 and glyph boxes to whole pixels).
    bool holds(const Box& inner) const {
        constexpr double kSlack = 0.5;
        return inner.x >= x - kSlack && inner.y >= y - kSlack && inner.x + inner.w <= x + w + kSlack &&
               inner.y + inner.h <= y + h + kSlack;
    }
    std::string text() const {
        std::ostringstream out;
        out << "[" << x << ", " << y << ", " << w << ", " << h << "]";
        return out.str();
    }
};

/// A screen's box: its picture, and the share of its width the wooden frame round it takes on
/// each side; what is on the box lies on the board inside the frame.
struct Panel {
    const char* frame;
    double border;

    Box boardOf(const Box& box) const {
        const double inset = border * box.w;
        return {box.x + inset, box.y + inset, box.w - 2 * inset, box.h - 2 * inset};
    }
};
// The frames' points over the boxes' widths, as the pack draws them.
constexpr Panel kMenuBox{"MenuBox.png", 37.5 / 864.0};
constexpr Panel kSettingsBox{"ButtonBase.png", 27.5 / 640.0};
constexpr Panel kProfileCard{"ProfilePicBase.png", 22.5 / 560.0};

bool isPicture(const engine::Value& node) {
    return (node["type"].asString() == "Sprite" && !node["frame"].asString().empty()) ||
           node["type"].asString() == "MenuItemSprite";
}

/// Every visible label with text lies inside the boxes it belongs to: an edit box's own text in
/// the edit box; a label centred on a picture or button (its caption) in that picture; and any
/// label over the screen's box (`panel`) on the box's `board`. Labels of a list
/// that are scrolled or folded out of its view are not shown, and not checked.
void checkLabelsInTheirBoxes(const engine::Value& node, const Box& panel, const Box& board,
                             std::vector<const engine::Value*>& above) {
    if (!node["visible"].asBool()) return;
    const std::string type = node["type"].asString();
    if (type == "TableView" || type == "ScrollView") {
        if (Box::of(node).empty()) return;  // folded: nothing of it shows
    }
    if (type == "Label" && !node["text"].asString().empty()) {
        EXPECT_NE(node["text"].asString().find_first_not_of('_'), std::string::npos)
            << "an underline of underscores, shown as a row of dashes";
        const Box label = Box::of(node);
        std::ostringstream said;
        said << '"' << node["text"].asString() << "\" " << label.text();
        const std::string text = said.str();
        const double cx = label.x + label.w / 2;
        const double cy = label.y + label.h / 2;
        const auto centredOn = [&](const Box& box) {
            return cx >= box.x && cx <= box.x + box.w && cy >= box.y && cy <= box.y + box.h;
        };
        bool shown = true;
        for (const engine::Value* each : above) {
            const std::string listType = (*each)["type"].asString();
            if ((listType == "TableView" || listType == "ScrollView") && !centredOn(Box::of(*each)))
                shown = false;
        }
        if (!shown) return;  // scrolled away
        if (centredOn(panel)) {
            EXPECT_TRUE(board.holds(label)) << text << " off the board " << board.text();
        }
        for (const engine::Value* each : above) {
            const engine::Value& owner = *each;
            const std::string ownerType = owner["type"].asString();
            const Box box = Box::of(owner);
            if (box.empty() || ownerType == "Scene") continue;
            if (ownerType == "EditBox") {
                if (node["tag"].asInt() == -1 && each == above.back()) {
                    EXPECT_TRUE(box.holds(label)) << text << " outside its edit box " << box.text();
                }
            } else if (isPicture(owner) && owner["frame"].asString().find(".jpeg") == std::string::npos &&
                       centredOn(box)) {
                EXPECT_TRUE(box.holds(label)) << text << " runs out of " << ownerType << " "
                                              << owner["frame"].asString() << " " << box.text();
            }
        }
    }
    above.push_back(&node);
    for (const auto& child : node["children"].items()) checkLabelsInTheirBoxes(child, panel, board, above);
    above.pop_back();
}

/// The frame names shown by a switch (the visible face of the toggle tagged `tag`).
std::vector<std::string> switchFaces(const engine::Value& dump, int tag) {
    const engine::Value* toggle = findNode(dump, [tag](const engine::Value& n) {
        return n["type"].asString() == "MenuItemToggle" && n["tag"].asInt() == tag;
    });
    std::vector<std::string> faces;
    if (toggle == nullptr) return faces;
    for (const auto& face : (*toggle)["children"].items()) {
        if (face["type"].asString() != "MenuItemSprite" || !face["visible"].asBool()) continue;
        for (const auto& sprite : face["children"].items()) {
            if (sprite["visible"].asBool()) faces.push_back(sprite["frame"].asString());
        }
    }
    return faces;
}

class ScreenBoxes : public game_run::RunTest {
protected:
    static std::string tapSwitch(int frame, int tag) {
        return R"({"frame": )" + std::to_string(frame) + R"(, "type": "tap", "tag": )" + std::to_string(tag) +
               R"(, "under": [14]})";
    }
    engine::Value dumpOf(std::vector<std::string> args, int frames) {
        for (const auto& flag : dumpFlag(frames)) args.push_back(flag);
        const auto run = tumblix(args, frames);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return dumpAt(frames);
    }
};

TEST_F(ScreenBoxes, EachSettingsSwitchShowsTheValueStored) {
    preparePlayers();  // the notification switch asks the server for Ann
    struct Case {
        int tag;
        const char* key;
        const char* onFace;
        const char* offFace;
    };
    const Case cases[] = {
        {1, "Music_Value_", "MusicPressed.png", "Music.png"},
        {2, "Sound_Value_", "SoundPressed.png", "Sound.png"},
        {3, "Notification_Value_", "Notification.png", "NotificationPressed.png"},
    };
    // A fresh install: all three on, and shown on.
    const engine::Value fresh = dumpOf(withAnn({"--scene", "settings"}), 20);
    for (const Case& c : cases) EXPECT_EQ(switchFaces(fresh, c.tag), std::vector<std::string>{c.onFace});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // One tap stores off and shows off; a second stores on and shows on.
        for (int taps : {1, 2}) {
            std::filesystem::remove_all(dataDir());  // a fresh install each time
            preparePlayers();
            std::string events = tapSwitch(20, c.tag);
            if (taps == 2) events += ", " + tapSwitch(40, c.tag);
            const engine::Value dump = dumpOf(
                withAnn({"--scene", "settings", "--host", host("true"), "--input", script(events)}), 60);
            const bool on = taps == 2;
            EXPECT_EQ(report()["prefs"][c.key].asReal(), on ? 1.0 : 0.0) << taps << " tap(s)";
            EXPECT_EQ(switchFaces(dump, c.tag), std::vector<std::string>{on ? c.onFace : c.offFace})
                << taps << " tap(s)";
        }
    }
}

TEST_F(ScreenBoxes, EveryLabelLiesInsideItsBoxAtBothPhoneWidths) {
    preparePlayers();  // Ann, for her name in settings, her card and the guests to race
    // Play as guest, the name box, a name far wider than the box.
    std::string typeLongName = game_run::tapAt(10, 1133);
    typeLongName.append(", ").append(game_run::tapAt(15, 1136));
    typeLongName.append(R"(, {"frame": 17, "type": "text", "text": "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"})");
    for (const char* size : {"1136x640", "960x640"}) {
        SCOPED_TRACE(size);
        struct Shot {
            const char* what;
            Panel panel;  // the screen's box
            std::vector<std::string> args;
            int frames;
        };
        const Shot shots[] = {
            {"settings", kSettingsBox, withAnn({"--scene", "settings"}), 20},
            {"the first login box", kMenuBox, {"--scene", "login"}, 20},
            {"the guest box with a long name typed",
             kMenuBox,
             {"--scene", "login", "--input",
              write("login.json", std::string("[").append(typeLongName).append("]"))},
             30},
            {"create race", kMenuBox, withAnn({"--scene", "create-race:1", "--host", host("true")}), 30},
            {"the profile card", kProfileCard,
             withAnn({"--scene", "settings", "--host", host("true"), "--input",
                      write("card.json", std::string("[").append(game_run::tapAt(10, 8)).append("]"))}),
             40},
        };
        for (const Shot& shot : shots) {
            SCOPED_TRACE(shot.what);
            std::vector<std::string> args = shot.args;
            args.insert(args.end(), {"--size", size});
            const engine::Value dump = dumpOf(args, shot.frames);
            ASSERT_TRUE(dump.isObject());
            const engine::Value* panel = findNode(
                dump, [&shot](const engine::Value& n) { return n["frame"].asString() == shot.panel.frame; });
            ASSERT_NE(panel, nullptr) << shot.panel.frame << " not shown";
            std::vector<const engine::Value*> above;
            checkLabelsInTheirBoxes(dump, Box::of(*panel), shot.panel.boardOf(Box::of(*panel)), above);
        }
        // Create race: OK and Cancel near the box's sides, on its board, not over its frame.
        const engine::Value create =
            dumpOf(withAnn({"--scene", "create-race:1", "--host", host("true"), "--size", size}), 30);
        const engine::Value* menuBox =
            findNode(create, [](const engine::Value& n) { return n["frame"].asString() == kMenuBox.frame; });
        ASSERT_NE(menuBox, nullptr);
        for (int tag : {6171, 6172}) {
            const engine::Value* button = findNode(create, [tag](const engine::Value& n) {
                return n["type"].asString() == "MenuItemSprite" && n["tag"].asInt() == tag;
            });
            ASSERT_NE(button, nullptr) << tag;
            EXPECT_TRUE(kMenuBox.boardOf(Box::of(*menuBox)).holds(Box::of(*button)))
                << tag << " " << Box::of(*button).text() << " over the frame of " << Box::of(*menuBox).text();
        }
        // The list of guests to race, opened: each row's name stands beside its picture, not on it.
        const engine::Value list = dumpOf(
            withAnn({"--scene", "create-race:1", "--host", host("true"), "--size", size, "--input",
                     write("list.json", std::string("[").append(game_run::tapAt(20, 6174)).append("]"))}),
            60);
        std::vector<const engine::Value*> rows;
        collectNodes(
            list, [](const engine::Value& n) { return n["frame"].asString() == "FriendList.png"; }, rows);
        int named = 0;
        for (const engine::Value* row : rows) {
            const engine::Value* picture = findNode(
                *row, [](const engine::Value& n) { return n["frame"].asString() == "profilePic.png"; });
            const engine::Value* name = findNode(*row, ofType("Label"));
            if (picture == nullptr || name == nullptr || (*name)["text"].asString().empty()) continue;
            ++named;
            const Box face = Box::of(*picture);
            const Box text = Box::of(*name);
            EXPECT_GE(text.x, face.x + face.w) << (*name)["text"].asString() << " on its picture";
            EXPECT_TRUE(Box::of(*row).holds(text)) << (*name)["text"].asString() << " out of its row";
        }
        EXPECT_GT(named, 0) << "no guest listed";
        // The settings box stays clear of the title's letters, which fill the middle of the
        // picture from a quarter of its height up.
        const engine::Value settings = dumpOf({"--scene", "settings", "--size", size}, 20);
        const auto tagged = [&](int tag) {
            const engine::Value* node = findNode(settings, [tag](const engine::Value& n) {
                return n["type"].asString() == "Sprite" && n["tag"].asInt() == tag;
            });
            return node != nullptr ? Box::of(*node) : Box{};
        };
        const Box title = tagged(2);
        const Box base = tagged(13);
        ASSERT_FALSE(title.empty());
        ASSERT_FALSE(base.empty());
        EXPECT_LE(base.y + base.h, title.y + 0.25 * title.h + 0.5) << "the box reaches into the title";
        EXPECT_GT(base.y + base.h, title.y) << "the box keeps its size where it fits";
    }
}

// The chosen ball grows over its own place on the carousel and stops short of the balls beside it,
// at rest where the screen opens (ball 1 beside ball 2) and after the carousel was flung along.
TEST_F(ScreenBoxes, TheChosenBallLeavesItsNeighboursInView) {
    // A square picture's side from the box of its turned content.
    const auto radiusOf = [](const engine::Value& node) {
        const double turn = node["rotation"].asReal() * 3.14159265358979 / 180.0;
        return Box::of(node).w / (std::abs(std::cos(turn)) + std::abs(std::sin(turn))) / 2.0;
    };
    const auto centreOf = [](const engine::Value& node) {
        const Box box = Box::of(node);
        return std::pair{box.x + box.w / 2, box.y + box.h / 2};
    };
    const std::string fling = R"({"frame": 20, "type": "began", "x": 800, "y": 325},
        {"frame": 22, "type": "moved", "x": 760, "y": 325}, {"frame": 24, "type": "moved", "x": 720, "y": 325},
        {"frame": 26, "type": "moved", "x": 690, "y": 325}, {"frame": 28, "type": "ended", "x": 660, "y": 325})";
    for (const std::string size : {"1136x640", "960x640"}) {
        for (const bool flung : {false, true}) {
            std::vector<std::string> args = {"--scene", "balls:1", "--size", size};
            if (flung) args.insert(args.end(), {"--input", script(fling)});
            const engine::Value dump = dumpOf(args, 150);
            const engine::Value* large = findNode(dump, [](const engine::Value& n) {
                return n["type"].asString() == "Sprite" && n["visible"].asBool() && n["tag"].asInt() > 1000 &&
                       n["tag"].asInt() <= 1010;
            });
            ASSERT_NE(large, nullptr) << size << (flung ? " flung" : " at rest") << ": no ball chosen";
            const engine::Value* table =
                findNode(dump, [](const engine::Value& n) { return n["type"].asString() == "TableView"; });
            ASSERT_NE(table, nullptr);
            const int chosen = (*large)["tag"].asInt() - 1000;
            std::vector<const engine::Value*> carousel;
            collectNodes(
                *table,
                [](const engine::Value& n) {
                    return n["type"].asString() == "Sprite" && n["visible"].asBool() &&
                           !n["frame"].asString().empty() && n["tag"].asInt() >= 1 && n["tag"].asInt() <= 10;
                },
                carousel);
            int beside = 0;
            for (const engine::Value* ball : carousel) {
                if (std::abs((*ball)["tag"].asInt() - chosen) != 1) continue;
                ++beside;
                const auto [x1, y1] = centreOf(*large);
                const auto [x2, y2] = centreOf(*ball);
                EXPECT_GE(std::hypot(x1 - x2, y1 - y2) + 0.5, radiusOf(*large) + radiusOf(*ball))
                    << size << (flung ? " flung" : " at rest") << ": ball " << chosen << " covers ball "
                    << (*ball)["tag"].asInt();
            }
            EXPECT_GT(beside, 0) << size << ": no neighbour in view";
            EXPECT_GT(radiusOf(*large), 1.5 * radiusOf(*findNode(*table,
                                                                 [chosen](const engine::Value& n) {
                                                                     return n["type"].asString() ==
                                                                                "Sprite" &&
                                                                            n["tag"].asInt() == chosen;
                                                                 })))
                << size << ": the chosen ball still grows";
        }
    }
}

}  // namespace
