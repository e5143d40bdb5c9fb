#pragma once
// CMFBProfilePicture: downloads one player's profile picture from the picture endpoint and keeps it
// as an RGB PNG in the writable directory, named after the Facebook id ("<id>.png"), where the
// picture helpers of CMUtility find it. Nothing waits for a download: screens show a placeholder
// until the file exists.
//
// The id comes from outside (the server's answers) and becomes both a file name and a URL path, so
// only ids of letters, digits, '_' and '-' (at most 64) are fetched; any other id is never
// downloaded and keeps showing the placeholder.

#include <string>

#include "engine/core/ref.hpp"

namespace engine {
class HttpClient;
struct HttpResponse;
}  // namespace engine

class CMFBProfilePicture : public engine::Ref {
public:
    /// The preference holding the picture endpoint's base URL; when absent or empty the game
    /// server's base URL is used (the reference server serves the same paths).
    static constexpr const char* kPictureBaseURLKey = "ProfilePictureBaseURL";
    static constexpr int kPictureSide = 210;
    static constexpr std::size_t kMaxIdLength = 64;
    /// A picture answer is refused past this many bytes, or with a side longer than
    /// kMaxSourceSide (an avatar, not a poster); it is stored shrunk to fit kPictureSide.
    static constexpr std::size_t kMaxPictureBytes = 4 * 1024 * 1024;
    static constexpr int kMaxSourceSide = 1024;

    /// A new downloader on every call (autoreleased); it stays alive until its completion has run.
    static CMFBProfilePicture* shared();

    /// True for a non-empty id of at most kMaxIdLength letters, digits, '_' and '-'.
    static bool isValidFacebookId(const std::string& facebookId);
    static std::string getPictureBaseURL();
    static void setPictureBaseURL(const std::string& url);

    /// Sends the picture request at once (beside the server queue); an id that is not valid starts
    /// nothing. Returns at once.
    void downloadImage(std::string facebookId);
    /// The completion. The picture was decoded, shrunk and written (RGB PNG under the writable
    /// directory) on the HTTP client's worker, off the main loop; this logs a picture refused.
    /// Any failure leaves no file.
    void onImageDownLoaded(engine::HttpClient* client, const engine::HttpResponse* response);

    CMFBProfilePicture() = default;
};
