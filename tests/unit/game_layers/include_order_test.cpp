// The folders of game/ stand in one order, lowest first, and a folder's sources include only its
// own headers and those of folders below it. docs/DESIGN.md draws the order; this suite holds the
// tree to it, so a screen that starts including a screen above it fails here instead of closing a
// circle between two folders.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Lowest first: each folder may include the folders before it.
const std::vector<std::string> kOrder = {"replay",   "shell",    "online", "base", "run",
                                         "overlays", "gameplay", "races",  "menus"};

struct Finding {
    std::string file;
    int line;
    std::string from;
    std::string to;
};

int rankOf(const std::string& folder) {
    const auto it = std::find(kOrder.begin(), kOrder.end(), folder);
    return it == kOrder.end() ? -1 : static_cast<int>(it - kOrder.begin());
}

// Every include of a header in a folder of `root` that stands above (or beside, unknown to the
// order) the including file's own folder.
std::vector<Finding> upwardIncludes(const fs::path& root) {
    static const std::regex include(R"(^\s*#\s*include\s*"([A-Za-z_]+)/[^"]+")");
    std::vector<Finding> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const auto ext = entry.path().extension();
        if (ext != ".h" && ext != ".cpp" && ext != ".hpp") continue;
        const std::string from = fs::relative(entry.path(), root).begin()->string();
        std::ifstream in(entry.path());
        std::string text;
        for (int line = 1; std::getline(in, text); ++line) {
            std::smatch match;
            if (!std::regex_search(text, match, include)) continue;
            const std::string to = match[1];
            if (to == from || !fs::is_directory(root / to)) continue;  // engine/ and its like
            const int fromRank = rankOf(from);
            const int toRank = rankOf(to);
            if (fromRank < 0 || toRank < 0 || toRank > fromRank) {
                found.push_back({fs::relative(entry.path(), root).string(), line, from, to});
            }
        }
    }
    std::sort(found.begin(), found.end(), [](const Finding& a, const Finding& b) {
        return a.file < b.file || (a.file == b.file && a.line < b.line);
    });
    return found;
}

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

class IncludeOrderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root_ =
            fs::temp_directory_path() /
            ("include-order-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(IncludeOrderFixture, FindsIncludesOfHigherOrUnknownFoldersOnly) {
    write(root_ / "shell/Low.h", "#include \"shell/Other.h\"\n#include \"engine/core/node.hpp\"\n");
    write(root_ / "base/Widget.cpp", "#include \"shell/Low.h\"\n#include \"online/Client.h\"\n");
    write(root_ / "gameplay/Run.cpp", "#include \"base/Widget.h\"\n  #  include \"menus/Screen.h\"\n");
    write(root_ / "base/Peek.h",
          "// #include \"races/Lobby.h\" is only a comment\n#include \"races/Lobby.h\"\n");
    write(root_ / "extra/New.cpp", "#include \"shell/Low.h\"\n");
    write(root_ / "shell/Reach.cpp", "#include \"extra/New.h\"\n");
    for (const char* folder : {"online", "menus", "races"}) fs::create_directories(root_ / folder);

    const auto found = upwardIncludes(root_);
    std::vector<std::string> seen;
    for (const auto& f : found) seen.push_back(f.file + ":" + std::to_string(f.line) + " " + f.to);
    const std::vector<std::string> expected = {
        "base/Peek.h:2 races",       // a screen folder above the base
        "extra/New.cpp:1 shell",     // a folder the order does not know
        "gameplay/Run.cpp:2 menus",  // spacing inside the directive changes nothing
        "shell/Reach.cpp:1 extra",   // nor may a known folder include an unknown one
    };
    EXPECT_EQ(seen, expected);
}

TEST(IncludeOrder, EveryFolderOfTheGameHasItsPlace) {
    const fs::path root = fs::path(TUMBLIX_SOURCE_DIR) / "game";
    std::vector<std::string> unplaced;
    for (const auto& entry : fs::directory_iterator(root)) {
        if (entry.is_directory() && rankOf(entry.path().filename().string()) < 0)
            unplaced.push_back(entry.path().filename().string());
    }
    EXPECT_TRUE(unplaced.empty()) << "folders of game/ missing from the order: " << unplaced.front();
    for (const auto& folder : kOrder) EXPECT_TRUE(fs::is_directory(root / folder)) << folder;
}

TEST(IncludeOrder, NoFolderOfTheGameIncludesOneAboveIt) {
    std::string report;
    for (const auto& f : upwardIncludes(fs::path(TUMBLIX_SOURCE_DIR) / "game")) {
        report += "\n  " + f.file + ":" + std::to_string(f.line) + " includes " + f.to + "/";
    }
    EXPECT_TRUE(report.empty()) << "includes against the order "
                                << "shell < online < base < run < overlays < "
                                << "gameplay < races < menus:" << report;
}

}  // namespace
