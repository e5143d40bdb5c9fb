// The generator itself: a second run writes exactly the bytes of the build's run (the pack and
// the contact sheet), says how many files and bytes it wrote and how long it took, and keeps
// the pack within a few tens of megabytes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "pack_files.hpp"
#include "run_process.hpp"

namespace packtest {
namespace {

namespace fs = std::filesystem;

/// Runs the generator with `args`, its output caught in `scratch`.
testsupport::ProcessResult runGenerator(const std::vector<std::string>& args, const fs::path& scratch) {
    const std::string program = (fs::path(TUMBLIX_BINARY_DIR) / "tools" / "assetgen" / "assetgen").string();
    return testsupport::runProcess(program, args, scratch);
}

// One run of the generator (seconds of CPU), checked for everything at once: CTest runs each
// case in its own process, so a second case would run the generator again.
TEST(Generation, SecondRunWritesTheBuildsBytesAndReportsWhatItWrote) {
    const fs::path dir = fs::temp_directory_path() / ("assetgen_again_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const testsupport::TempDir scratch;
    const testsupport::ProcessResult run = runGenerator(
        {"--out", (dir / "pack").string(), "--contact-sheet", (dir / "contact-sheet.png").string()},
        scratch.path());
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

    std::vector<std::string> differing;
    std::size_t files = 0;
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir / "pack")) {
        if (!entry.is_regular_file()) continue;
        ++files;
        bytes += entry.file_size();
        const fs::path relative = fs::relative(entry.path(), dir / "pack");
        const fs::path built = packRoot() / relative;
        if (!fs::exists(built)) {
            differing.push_back(relative.string() + " (not in the build's pack)");
        } else if (readBytes(entry.path()) != readBytes(built)) {
            differing.push_back(relative.string());
        }
    }
    EXPECT_GT(files, 200u);
    EXPECT_TRUE(differing.empty()) << differing.size() << " files differ between two runs, first "
                                   << (differing.empty() ? "" : differing.front());

    const fs::path builtSheet = fs::path(TUMBLIX_BINARY_DIR) / "contact-sheet.png";
    EXPECT_TRUE(fs::exists(builtSheet)) << "the build writes a contact sheet at " << builtSheet;
    const auto sheet = readBytes(dir / "contact-sheet.png");
    const auto size = pngSize(sheet);
    EXPECT_TRUE(size && size->first * size->second > 1000 * 1000)
        << "a contact sheet with room for every frame";
    if (fs::exists(builtSheet)) {
        EXPECT_EQ(sheet, readBytes(builtSheet)) << "the contact sheet differs between runs";
    }

    // The line the build prints: files, size and time.
    const std::regex summary(R"(assetgen: (\d+) files, ([0-9.]+) MiB in ([0-9.]+) s)");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(run.out, match, summary)) << run.out;
    EXPECT_EQ(std::stoul(match[1].str()), files);
    EXPECT_NEAR(std::stod(match[2].str()), static_cast<double>(bytes) / (1024.0 * 1024.0), 0.1);
    EXPECT_LT(bytes, 64u * 1024 * 1024) << "a pack of a few tens of megabytes at most";
    fs::remove_all(dir);
}

TEST(GeneratorArguments, RefusesUnknownAndIncompleteArguments) {
    const testsupport::TempDir scratch;
    const std::vector<std::vector<std::string>> cases = {
        {}, {"--out"}, {"--bogus", "x"}, {"--out", "/tmp/x", "--contact-sheet"}};
    for (const auto& args : cases) {
        std::string shown;
        for (const auto& arg : args) shown += " " + arg;
        EXPECT_EQ(runGenerator(args, scratch.path()).exitCode, 2) << "assetgen" << shown;
    }
}

}  // namespace
}  // namespace packtest
