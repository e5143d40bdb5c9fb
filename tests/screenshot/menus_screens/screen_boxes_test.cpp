// What the settings switches and the screens' texts show, from the scene dumps of the game binary:
// each switch shows the face of the value stored (its "on" face on a fresh install, where music,
// sound and notifications are on), and every label lies inside the box it belongs to, at both
// phone widths, with the title clear of the settings box.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "game_run.hpp"
#include "harness_report.hpp"

namespace {

using testsupport::collectNodes;
using testsupport::findNode;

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

/// Every visible label with text, with the box it belongs to: an edit box's own text inside the
/// edit box, any other label inside the nearest picture (a sprite with a frame) it is drawn on.
void checkLabelsInTheirBoxes(const engine::Value& node, std::vector<const engine::Value*>& above) {
    if (!node["visible"].asBool()) return;
    if (node["type"].asString() == "Label" && !node["text"].asString().empty()) {
        const engine::Value* owner = nullptr;
        if (!above.empty() && (*above.back())["type"].asString() == "EditBox" && node["tag"].asInt() == -1) {
            owner = above.back();
        } else {
            for (auto it = above.rbegin(); it != above.rend() && owner == nullptr; ++it) {
                if ((**it)["type"].asString() == "Sprite" && !(**it)["frame"].asString().empty()) owner = *it;
            }
        }
        if (owner == nullptr) {
            ADD_FAILURE() << "\"" << node["text"].asString() << "\" is on no box";
        } else {
            EXPECT_TRUE(Box::of(*owner).holds(Box::of(node)))
                << "\"" << node["text"].asString() << "\" " << Box::of(node).text() << " outside "
                << (*owner)["type"].asString() << " " << (*owner)["frame"].asString() << " "
                << Box::of(*owner).text();
        }
    }
    above.push_back(&node);
    for (const auto& child : node["children"].items()) checkLabelsInTheirBoxes(child, above);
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
    // Play as guest, the name box, a name far wider than the box.
    std::string typeLongName = game_run::tapAt(10, 1133);
    typeLongName.append(", ").append(game_run::tapAt(15, 1136));
    typeLongName.append(R"(, {"frame": 17, "type": "text", "text": "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"})");
    for (const char* size : {"1136x640", "960x640"}) {
        SCOPED_TRACE(size);
        struct Shot {
            const char* what;
            std::vector<std::string> args;
            int frames;
        };
        const Shot shots[] = {
            {"settings", {"--scene", "settings"}, 20},
            {"the first login box", {"--scene", "login"}, 20},
            {"the guest box with a long name typed",
             {"--scene", "login", "--input", script(typeLongName)},
             30},
        };
        for (const Shot& shot : shots) {
            SCOPED_TRACE(shot.what);
            std::vector<std::string> args = shot.args;
            args.insert(args.end(), {"--size", size});
            const engine::Value dump = dumpOf(args, shot.frames);
            ASSERT_TRUE(dump.isObject());
            std::vector<const engine::Value*> above;
            checkLabelsInTheirBoxes(dump, above);
            std::filesystem::remove_all(dataDir());
        }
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
        std::filesystem::remove_all(dataDir());
    }
}

}  // namespace
