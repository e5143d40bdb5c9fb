/*
 * Checks how file names become full paths, how files are written and read back, and how paths and
 * names are taken apart. The lookup and write tests build real folders in a TempDir and compare
 * results with paths or raw bytes obtained through the test helpers, so a mistake in Files is not
 * hidden by Files itself. Two tests change state of the whole process, the working folder and the
 * environment; they put it back themselves, because later tests run in the same process.
 */
#include "engine/services/files.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "test_support.hpp"

namespace {

using engine::Files;
using services_test::readBytes;
using services_test::TempDir;
using services_test::writeBytes;

/// A resource root with the same name in several folders, to see which one wins.
struct ResourceTree {
    TempDir root;
    ResourceTree() {
        // The last entry is a folder with a picture's name, so a lookup that only asked whether a
        // path exists could take it for the file in fonts.
        for (const char* dir : {"iPad/Background", "common", "fonts", "shadow.png"}) {
            std::filesystem::create_directories(root.file(dir));
        }
        // Each file holds its own text, so the copies of bg.png can be told apart by content as
        // well as by path.
        writeBytes(root.file("iPad/Background/bg.png"), "ipad");
        writeBytes(root.file("common/bg.png"), "common");
        writeBytes(root.file("common/only-common.plist"), "plist");
        writeBytes(root.file("at-root.txt"), "root");
        writeBytes(root.file("fonts/shadow.png"), "font-dir file");
    }
};

TEST(Files, ResolvesThroughSearchPathsInOrder) {
    ResourceTree tree;
    TempDir elsewhere;
    writeBytes(elsewhere.file("absolute.ogg"), "abs");
    Files files;
    files.setResourceRoot(tree.root.path());
    // Relative entries are taken below the resource root, while the last one is absolute and lies
    // outside it.
    files.setSearchPaths({"iPad/Background", "common", "shadow.png", "fonts", elsewhere.path()});

    struct Case {
        const char* name;
        std::optional<std::string> expected;  // path below the root; nullopt: not found
    };
    const std::vector<Case> cases = {
        {"bg.png", "iPad/Background/bg.png"},
        {"only-common.plist", "common/only-common.plist"},
        {"at-root.txt", "at-root.txt"},
        {"shadow.png", "fonts/shadow.png"},  // a folder of that name earlier in the list does not count
        {"missing.png", std::nullopt},
        {"", std::nullopt},
    };
    // Both branches also check exists(), which must agree with whether fullPathFor gives an empty
    // string.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string full = files.fullPathFor(c.name);
        if (c.expected) {
            EXPECT_EQ(full, tree.root.file(*c.expected));
            EXPECT_TRUE(files.exists(c.name));
        } else {
            EXPECT_EQ(full, "");
            EXPECT_FALSE(files.exists(c.name));
        }
    }
    EXPECT_EQ(files.fullPathFor("absolute.ogg"), elsewhere.file("absolute.ogg")) << "absolute search path";
    EXPECT_EQ(files.fullPathFor(elsewhere.file("absolute.ogg")), elsewhere.file("absolute.ogg"))
        << "absolute name";

    // "common" is already second in the list; with true it goes ahead of iPad/Background, so the
    // same name now finds the other copy.
    files.addSearchPath("common", true);
    EXPECT_EQ(files.fullPathFor("bg.png"), tree.root.file("common/bg.png"));
    // An empty list leaves just the root itself: at-root.txt is still found, but bg.png lies only
    // in subfolders and is not.
    files.setSearchPaths({});
    EXPECT_EQ(files.fullPathFor("bg.png"), "");
    EXPECT_EQ(files.readText("at-root.txt"), "root");
    EXPECT_FALSE(files.readAll("bg.png").has_value());
}

TEST(Files, WritesWholeFilesAtomicallyInTheWritableDirectory) {
    TempDir data;
    Files files;
    // Neither level exists yet, so setWritableDir has to create both.
    const std::string dir = data.file("nested/data");
    ASSERT_TRUE(files.setWritableDir(dir));
    EXPECT_EQ(files.writableDir(), dir + "/");
    EXPECT_TRUE(std::filesystem::is_directory(dir));

    // A bare name lands in the writable directory, whereas the full path used below is taken as it
    // stands and replaces the same file.
    EXPECT_TRUE(files.writeText("1234.png", "first"));
    EXPECT_EQ(readBytes(dir + "/1234.png"), "first");
    // Zero bytes in the middle and at the end would be lost if the data were handled as a C
    // string.
    const std::vector<std::uint8_t> binary = {0, 1, 2, 255, 0};
    EXPECT_TRUE(files.writeAll(dir + "/1234.png", binary));
    EXPECT_EQ(files.readAll(dir + "/1234.png"), binary);

    // A write does not create a missing parent folder; it fails and leaves nothing behind.
    EXPECT_FALSE(files.writeText(dir + "/no-such-folder/x.png", "lost"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/no-such-folder"));
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++count;
    EXPECT_EQ(count, 1u) << "no temporary file may be left behind";
}

// A relative data folder (--data-dir d) names a folder below the working folder once: a path built
// from writableDir() and written through writeAll lands there, not in d/d/, and stays the same
// place when the working folder changes later.
TEST(Files, ARelativeWritableDirectoryIsTheFolderBelowTheWorkingFolder) {
    TempDir work;
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(work.path());
    Files files;
    // The "." in the middle must be gone from the stored path, which is expected to be absolute
    // and to end in d/sub/.
    const bool set = files.setWritableDir("d/./sub");
    const std::string dir = files.writableDir();
    const bool wrote = files.writeText(dir + "table.plist", "levels");
    std::filesystem::current_path("/");
    const bool wroteAfterMove = files.writeText(dir + "later.txt", "later");
    // The working folder is restored before the first assertion, since a failing ASSERT returns at
    // once and would leave later tests running in "/". That is why results are kept in variables
    // until here.
    std::filesystem::current_path(saved);

    ASSERT_TRUE(set);
    EXPECT_EQ(dir, work.file("d/sub/"));
    EXPECT_TRUE(wrote);
    EXPECT_TRUE(wroteAfterMove);
    EXPECT_EQ(readBytes(work.file("d/sub/table.plist")), "levels");
    EXPECT_EQ(readBytes(work.file("d/sub/later.txt")), "later");
    EXPECT_FALSE(std::filesystem::exists(work.file("d/sub/d")));
}

TEST(Files, DefaultWritableDirFollowsTheUsersDataHome) {
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    // The value is copied because setenv may invalidate the pointer from getenv; afterwards the
    // pointer only tells whether the variable was set.
    const std::string saved = savedXdg != nullptr ? savedXdg : "";
    ::setenv("XDG_DATA_HOME", "/srv/xdg", 1);
    EXPECT_EQ(Files::defaultWritableDir("tumblix"), "/srv/xdg/tumblix/");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    ::setenv("HOME", std::getenv("HOME") != nullptr ? std::getenv("HOME") : "/root", 1);
    // A relative XDG_DATA_HOME is ignored, so the path falls back to .local/share under HOME.
    EXPECT_EQ(Files::defaultWritableDir("tumblix"),
              std::string(std::getenv("HOME")) + "/.local/share/tumblix/");
    // A variable that was unset is removed again instead of being left as an empty string.
    if (savedXdg != nullptr)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

TEST(Files, PlainFileNames) {
    // Only the exact names "." and ".." are refused, so "..hidden" passes. The last name is given
    // its length because the constructor would otherwise stop at the zero byte and test the
    // acceptable name "a".
    const std::vector<std::pair<std::string, bool>> cases = {
        {"100004512345.png", true},
        {"name with spaces", true},
        {"..hidden", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../x", false},
        {"a/b", false},
        {"a\\b", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& [name, plain] : cases) EXPECT_EQ(Files::isPlainFileName(name), plain) << name;
}

TEST(Files, FolderAndFileNameOfAPath) {
    struct Case {
        std::string path, folder, name;
    };
    const Case cases[] = {
        {"/pack/iPad/sheet.plist", "/pack/iPad/", "sheet.plist"},
        {"fonts/Level.fnt", "fonts/", "Level.fnt"},
        {"plain.png", "", "plain.png"},
        {"/", "/", ""},
        {"dir/", "dir/", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Files::folderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(Files::fileNameOf(c.path), c.name) << c.path;
        // Joining the two parts must give back the path unchanged, so the slash belongs to the
        // folder and no separator is added: "dir/" splits into "dir/" and "".
        EXPECT_EQ(Files::folderOf(c.path) + Files::fileNameOf(c.path), c.path) << "the parts make the path";
    }
}

}  // namespace
