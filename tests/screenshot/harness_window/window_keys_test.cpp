// The game in a real window under Xvfb, as a player presses its keys: F12 saves a screenshot into
// the data folder's screenshots/ folder and the game prints where, wherever it was started from.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "child_process.hpp"
#include "engine/services/image.hpp"
#include "run_process.hpp"

namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::runProcess;
using testsupport::TempDir;

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr const char* kXdotool = "/usr/bin/xdotool";

// An X server of its own on a free display, asked to end cleanly (so it leaves no lock file).
class VirtualDisplay {
public:
    VirtualDisplay()
        : server_(kXvfb, {"-displayfd", "1", "-screen", "0", "1280x720x24", "-nolisten", "tcp"}) {
        const std::string number = server_.line(std::chrono::seconds(20));
        if (!number.empty()) name_ = ":" + number;
    }
    ~VirtualDisplay() {
        server_.signal(SIGTERM);
        server_.waitExit(std::chrono::seconds(10));
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    /// ":N", or empty when the server did not start.
    const std::string& name() const { return name_; }

private:
    ChildProcess server_;
    std::string name_;
};

TEST(WindowKeys, F12SavesIntoTheDataFoldersScreenshotsAndSaysWhere) {
    ASSERT_TRUE(std::filesystem::exists(kXvfb) && std::filesystem::exists(kXdotool))
        << "Xvfb and xdotool come with scripts/bootstrap test";
    TempDir scratch;
    const auto data = scratch.path() / "data";
    const auto startedIn = scratch.path() / "started-in";
    std::filesystem::create_directories(startedIn);

    const VirtualDisplay xvfb;
    const std::string& display = xvfb.name();
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";

    // Under the sanitizer build the leak check is off for this one process: the display's GL
    // driver, which SDL loads for a real window and unloads at exit, leaves allocations behind that
    // the checker can no longer name or suppress. The game's own paths are leak-checked headless.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string noLeakCheck =
        "ASAN_OPTIONS=" + std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0";
    ChildProcess game("/usr/bin/env",
                      {"-C", startedIn.string(), "-u", "SDL_VIDEODRIVER", "DISPLAY=" + display, noLeakCheck,
                       TUMBLIX_APP, "--data-dir", data.string(), "--frames", "36000"});
    const std::vector<testsupport::EnvChange> onDisplay = {{"DISPLAY", display.c_str()}};
    const auto found =
        runProcess("/usr/bin/timeout", {"20", kXdotool, "search", "--sync", "--name", "Tumblix Vortan"},
                   scratch.path(), onDisplay);
    const std::string window = found.out.substr(0, found.out.find('\n'));
    ASSERT_FALSE(window.empty()) << "no game window appeared: " << found.err;

    // A press may come before the first frame is drawn; the game then says on standard error that
    // nothing was saved, and the key is pressed again.
    std::string saved;
    for (int press = 0; press < 20 && saved.empty(); ++press) {
        runProcess(kXdotool, {"key", "--window", window, "F12"}, scratch.path(), onDisplay);
        const std::string line = game.line(3s);
        const std::string prefix = "tumblix: screenshot saved to ";
        if (line.rfind(prefix, 0) == 0) saved = line.substr(prefix.size());
    }
    game.signal(SIGTERM);  // a window's close: the run ends as a player closing it ends it
    EXPECT_EQ(game.waitExit(20s), 0);

    ASSERT_FALSE(saved.empty()) << "the game printed no screenshot path";
    const std::filesystem::path shot(saved);
    EXPECT_EQ(shot.parent_path(), data / "screenshots");
    EXPECT_EQ(shot.extension(), ".png");
    const auto image = engine::Image::load(saved);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width(), 1136);
    EXPECT_EQ(image->height(), 640);
    std::set<std::uint32_t> colours;  // the loading screen's art, not an empty frame
    const auto& pixels = image->pixels();
    for (std::size_t i = 0; i + 3 < pixels.size() && colours.size() < 64; i += 4 * 997) {
        colours.insert(std::uint32_t{pixels[i]} << 16 | std::uint32_t{pixels[i + 1]} << 8 | pixels[i + 2]);
    }
    EXPECT_GE(colours.size(), 16u);
    EXPECT_TRUE(std::filesystem::is_empty(startedIn)) << "nothing lands where the game was started";
}

}  // namespace
