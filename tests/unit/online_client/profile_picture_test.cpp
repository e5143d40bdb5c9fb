// Profile pictures: a download that saves an RGB PNG under the id, failures that leave no file, and
// ids that never start a download.

#include <filesystem>

#include "engine/services/image.hpp"
#include "hostile_http_server.hpp"
#include "jpeg_bytes.hpp"
#include "loopback.hpp"
#include "online/CMFBProfilePicture.h"
#include "online_fixture.hpp"

namespace online_test {
namespace {

// Downloads pictures from loopback servers into the test's own directory and judges the outcome by
// whether a PNG named after the id is there and what it holds. The download helper starts a
// request and settles it, so a check may follow at once. Without a picture address of its own the
// downloader uses the server's base address, and the tests steer requests by setting one or the
// other. Refusals are tried at the id, before any request, and at the answer, for its status, size
// or content.
class ProfilePictures : public OnlineTest {
protected:
    std::string pictureFile(const std::string& id) const { return (dir_ / (id + ".png")).string(); }

    /// A small picture with an alpha channel, as a PNG the endpoint might send.
    static std::string samplePng() {
        std::vector<std::uint8_t> rgba;
        for (int i = 0; i < 4 * 3; ++i) {
            // With 12 pixels the red runs from 0 to 220 and fits a byte. It differs in each pixel,
            // so a shifted or scaled value would show.
            const std::uint8_t px[4] = {static_cast<std::uint8_t>(i * 20), 100, 200, 128};
            rgba.insert(rgba.end(), px, px + 4);
        }
        const auto png = engine::Image(4, 3, rgba).encodePng();
        return std::string(png.begin(), png.end());
    }

    void download(const std::string& id) {
        CMFBProfilePicture::shared()->downloadImage(id);
        settle();
    }
};

TEST_F(ProfilePictures, ADownloadSavesAnRgbPngUnderTheId) {
    server_.script("/fb_77-x/picture", Answer{200, samplePng(), "image/png"});
    download("fb_77-x");
    const auto seen = server_.seen();
    // Fatal, because the request is read by index below.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path, "/fb_77-x/picture");
    EXPECT_EQ(seen[0].query, "height=210&type=normal&width=210");  // parameters as the server sorted them
    const auto saved = engine::Image::load(pictureFile("fb_77-x"));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->width(), 4);
    EXPECT_EQ(saved->height(), 3);
    EXPECT_FALSE(saved->hasAlpha());
    // pixels() holds four bytes a pixel even without alpha, so 4 × 5 is where pixel 5 starts.
    // Multiplying by the alpha of 128 would have left about 50 there.
    EXPECT_EQ(saved->pixels()[4 * 5], 100);  // the colour values are kept (pixel 5's red is 5 × 20)
}

TEST_F(ProfilePictures, TheEndpointIsItsOwnSetting) {
    ScriptedServer pictures;
    pictures.script("/p1/picture", Answer{200, samplePng(), "image/png"});
    // The address ends in a slash, which must not be doubled in the path, or the scripted
    // /p1/picture would not be the one asked for.
    CMFBProfilePicture::setPictureBaseURL(pictures.url() + "/");
    download("p1");
    EXPECT_TRUE(server_.seen().empty());
    EXPECT_EQ(pictures.seen().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(pictureFile("p1")));
}

TEST_F(ProfilePictures, FailuresLeaveNoFile) {
    // A picture whose bytes end early would decode with its lower part grey, and a stored picture
    // is never fetched again: it is refused like any other that does not decode.
    const auto jpeg = testsupport::encodeJpeg(testsupport::speckledPicture(210, 210));
    const std::string cutShort(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2));
    const auto png = testsupport::speckledPicture(210, 210).encodePng();
    const std::string pngCutShort(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
    server_.script("/e404/picture", Answer{404, "not found", "text/plain"});
    server_.script("/junk/picture", Answer{200, "these bytes are no picture", "image/png"});
    server_.script("/empty/picture", Answer{200, "", "image/png"});
    server_.script("/cutjpeg/picture", Answer{200, cutShort, "image/jpeg"});
    server_.script("/cutpng/picture", Answer{200, pngCutShort, "image/png"});
    for (const char* id : {"e404", "junk", "empty", "cutjpeg", "cutpng"}) download(id);
    ServerListener::setServerBaseURL(testsupport::refusedUrl());
    download("refused");
    for (const char* id : {"e404", "junk", "empty", "cutjpeg", "cutpng", "refused"}) {
        EXPECT_FALSE(std::filesystem::exists(pictureFile(id))) << id;
    }
    // Nothing else appeared in the writable directory either (no temporary leftovers).
    for (const auto& item : std::filesystem::directory_iterator(dir_)) {
        EXPECT_EQ(item.path().filename().string().rfind("prefs.db", 0), 0u) << item.path();
    }
}

TEST_F(ProfilePictures, APosterSizedOrFloodingAnswerIsRefusedAndALargeAvatarStoredShrunk) {
    using Behaviour = testsupport::HostileHttpServer::Behaviour;
    ASSERT_LT(testsupport::HostileHttpServer::blackPng(16384, 16384).size(), 4u * 1024 * 1024)
        << "the poster is refused for its size in pixels, not in bytes";
    for (const auto behaviour : {Behaviour::giantPicture, Behaviour::endlessChunked}) {
        testsupport::HostileHttpServer hostile(behaviour);
        CMFBProfilePicture::setPictureBaseURL(hostile.url());
        download("hostile");
        EXPECT_FALSE(std::filesystem::exists(pictureFile("hostile")));
    }
    // 1,000 px a side is within an avatar's limit; it is stored at the size the game shows.
    const auto large = testsupport::HostileHttpServer::blackPng(1000, 800);
    server_.script("/big/picture", Answer{200, std::string(large.begin(), large.end()), "image/png"});
    CMFBProfilePicture::setPictureBaseURL("");
    download("big");
    const auto saved = engine::Image::load(pictureFile("big"));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->width(), 210);
    EXPECT_EQ(saved->height(), 168);
}

TEST_F(ProfilePictures, HostileIdsNeverDownload) {
    // The string with a NUL inside is given its length of 3, as it would otherwise end after the
    // first letter. The run of 65 is one over the longest id accepted, and the last entry is a
    // letter outside ASCII.
    const std::string hostile[] = {"",
                                   "../prefs",
                                   "a/b",
                                   "a b",
                                   "id?x=1",
                                   "id%2F",
                                   "a.b",
                                   "..",
                                   std::string(65, 'a'),
                                   std::string("a\0b", 3),
                                   "\xc3\xa9"};
    for (const std::string& id : hostile) {
        EXPECT_FALSE(CMFBProfilePicture::isValidFacebookId(id)) << id;
        // Called although the id is invalid, to show that downloadImage makes the check itself and
        // does not rely on its callers.
        CMFBProfilePicture::shared()->downloadImage(id);
    }
    // Gives a wrongly started download the time to reach the server before its list is found
    // empty.
    settle();
    EXPECT_TRUE(server_.seen().empty());
    // The accepted side of the same rule: exactly 64 characters pass, and so do letters of both
    // cases, digits, underscore and hyphen.
    EXPECT_TRUE(CMFBProfilePicture::isValidFacebookId(std::string(64, 'a')));
    EXPECT_TRUE(CMFBProfilePicture::isValidFacebookId("Az09_-"));
}

}  // namespace
}  // namespace online_test
