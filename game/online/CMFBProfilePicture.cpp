/*
 * Fetches a profile picture in one request and splits the work between two callbacks.
 * downloadImage checks the id, builds the URL and the target path, and sends the request;
 * storePicture then decodes, shrinks and writes the picture on the worker, and onImageDownLoaded
 * runs last to log a failure. The callbacks share only the response: storePicture reports its own
 * errors by clearing succeeded and filling in error, so network and picture failures reach the
 * completion in the same form.
 */
#include "online/CMFBProfilePicture.h"

#include <cstdio>

#include "engine/core/log.hpp"
#include "engine/core/services.hpp"
#include "engine/services/files.hpp"
#include "engine/services/http_client.hpp"
#include "engine/services/image.hpp"
#include "engine/services/preferences.hpp"
#include "online/ServerListener.h"
#include "shell/CMUtility.h"

namespace {

constexpr const char* kTag = "CMFBProfilePicture";

// The ranges are spelled out, so letters mean ASCII letters whatever the locale. Leaving out '/',
// '.', '%' and '?' keeps an id from adding a path segment, an extension or a query to the file
// name and URL built from it.
bool isIdCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// On the HTTP worker: decodes the answer (refusing a poster-sized one from its header alone),
// shrinks it to the size the game shows and writes it. A failure turns the answer into one.
void storePicture(engine::HttpResponse& answer, const std::string& target) {
    if (!answer.succeeded) return;
    auto fail = [&answer](const std::string& why) {
        answer.succeeded = false;
        answer.error = why;
    };
    // The tag names the file; it was built from a checked id, and is checked again as a file name.
    if (!engine::Files::isPlainFileName(answer.tag)) return fail("not a plain file name");
    const auto image = engine::Image::decode(answer.body, CMFBProfilePicture::kMaxSourceSide);
    // The encoded bytes are no longer needed once decoded, so they are dropped before scaling
    // needs memory of its own.
    answer.body.clear();
    if (!image || image->empty()) {
        return fail("not a whole picture of at most " + std::to_string(CMFBProfilePicture::kMaxSourceSide) +
                    " pixels a side");
    }
    const auto side = CMFBProfilePicture::kPictureSide;
    if (!image->scaledToFit(side, side).writePng(target, engine::PngChannels::rgb))
        fail("cannot write " + target);
}

}  // namespace

// autorelease gives up the creating reference, so a caller that keeps the pointer for later must
// retain it. downloadImage takes a reference of its own for the request.
CMFBProfilePicture* CMFBProfilePicture::shared() {
    auto* downloader = new CMFBProfilePicture();
    downloader->autorelease();
    return downloader;
}

bool CMFBProfilePicture::isValidFacebookId(const std::string& facebookId) {
    if (facebookId.empty() || facebookId.size() > kMaxIdLength) return false;
    for (const char c : facebookId) {
        if (!isIdCharacter(c)) return false;
    }
    return true;
}

std::string CMFBProfilePicture::getPictureBaseURL() {
    std::string url;
    if (engine::Services::hasCurrent()) {
        if (auto* prefs = engine::Services::current().tryGet<engine::Preferences>()) {
            url = prefs->getString(kPictureBaseURLKey);
        }
    }
    // Returns without trimming because getServerBaseURL has already removed trailing slashes; only
    // the preference's value still needs it.
    if (url.empty()) return ServerListener::getServerBaseURL();
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

void CMFBProfilePicture::setPictureBaseURL(const std::string& url) {
    engine::Services::current().get<engine::Preferences>().setString(kPictureBaseURLKey, url);
}

void CMFBProfilePicture::downloadImage(std::string facebookId) {
    if (!isValidFacebookId(facebookId)) {
        engine::log(engine::LogLevel::warning, kTag, "refusing to fetch a picture for a malformed id");
        return;
    }
    engine::HttpClient* http =
        engine::Services::hasCurrent() ? engine::Services::current().tryGet<engine::HttpClient>() : nullptr;
    if (http == nullptr) {
        engine::log(engine::LogLevel::error, kTag,
                    "no HTTP client in the engine context; picture not fetched");
        return;
    }
    // The longest path fits: a 64-character id, two three-digit sides and 36 fixed characters make
    // 106, plus the terminator.
    char path[160];
    std::snprintf(path, sizeof path, "/%s/picture?type=normal&height=%d&width=%d", facebookId.c_str(),
                  kPictureSide, kPictureSide);
    engine::HttpRequest request;
    request.url = getPictureBaseURL() + path;
    request.method = engine::HttpMethod::get;
    request.tag = facebookId + ".png";
    request.maxBodyBytes = kMaxPictureBytes;
    // The target path is worked out here and captured by value, so the worker needs neither
    // CMUtility nor this object.
    request.onWorker = [target = CMUtility::getDefaultPathToSavePic() +
                                 request.tag](engine::HttpResponse& answer) { storePicture(answer, target); };
    // The request holds this downloader until its completion has run.
    engine::RefPtr<CMFBProfilePicture> self(this);
    request.completion = [self, http](const engine::HttpResponse& response) {
        self->onImageDownLoaded(http, &response);
    };
    http->sendImmediate(std::move(request));
}

void CMFBProfilePicture::onImageDownLoaded(engine::HttpClient* /*client*/,
                                           const engine::HttpResponse* response) {
    // Success needs no work here: the worker wrote the file before the completion ran.
    if (response == nullptr || response->succeeded) return;
    engine::log(engine::LogLevel::warning, kTag, "picture %s not saved: %s", response->tag.c_str(),
                response->error.c_str());
}
