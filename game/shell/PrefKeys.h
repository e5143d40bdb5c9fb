#pragma once
// The names of the preference keys the shell reads and writes, with the defaults its reads use.
// The store holds the whole persistent state of the game; keys are its external interface (a store
// written by one build is read by the next), so their spelling never changes.

namespace PrefKey {

// Lives and the lives clock.
inline constexpr const char* kLives = "keyForNumberOfLivesUsed";
inline constexpr const char* kWaitingTime = "WaitingTimeForLife";
inline constexpr const char* kGameOverTime = "keyForGameOverTime";
inline constexpr const char* kLifeCounterNeeded = "LifeCounterNeeded";
inline constexpr const char* kVideoCount = "VideoCount";
inline constexpr const char* kVideoOverTime = "VideoOverTime";

// Screen flags.
inline constexpr const char* kGameLayer = "gameLayer";
inline constexpr const char* kWelcomeScreen = "WelcomeScreen";
inline constexpr const char* kWelcomeScreenUpdate = "WelcomeScreenUpdate";
inline constexpr const char* kDisableMenuItemTouch = "DisableMenuItemTouch";
inline constexpr const char* kCompletedFirstRun = "CompletedFirstRun";
inline constexpr const char* kBeginWithGamePlay = "beginWithGamePlay";

// Settings (floats used as switches).
inline constexpr const char* kMusic = "Music_Value_";
inline constexpr const char* kSound = "Sound_Value_";
inline constexpr const char* kNotification = "Notification_Value_";

// User record.
inline constexpr const char* kLogin = "KEY_LOGIN";
inline constexpr const char* kUserId = "KEY_USER_ID";
inline constexpr const char* kFirstName = "KEY_FIRSTNAME";
inline constexpr const char* kEmailId = "KEY_EMAIL_ID";
inline constexpr const char* kUserDeviceToken = "KEY_USER_DEVICE_TOKEN";
inline constexpr const char* kFacebookId = "KEY_FACEBOOK_ID";
inline constexpr const char* kLoginType = "KEY_LOGIN_TYPE";
inline constexpr const char* kUserCountryCode = "KEY_COUNTRY_CODE";
inline constexpr const char* kGuestName = "GuestName";
inline constexpr const char* kGuestAlreadyRegistered = "GuestAlreadyRegistered";
/// A credential: kept encrypted at rest and never logged.
inline constexpr const char* kFacebookToken = "facebooktoken";
/// The game server's token of this login, sent with every request: a credential like the one above.
inline constexpr const char* kLoginToken = "logintoken";

// Device identifiers.
inline constexpr const char* kDeviceToken = "getTokenKey";
inline constexpr const char* kDeviceTokenValue = "DeviceTokenValue";
inline constexpr const char* kCountryCode = "CountryCode";
inline constexpr const char* kAdvertisementId = "advertisement_ID";
inline constexpr const char* kDeviceRegistrationFormat = "keyForDeviceRegistration%d";
inline constexpr const char* kFlagInputFormat = "keyForFlagInput%d";

// Progress.
inline constexpr const char* kLevelUnlockPrefix = "keyForLevelUnlock";
inline constexpr const char* kHighScorePrefix = "kKeyForHighScore_";
inline constexpr const char* kCurrentBall = "CurrentBallKey";
inline constexpr const char* kCurrentUserScore = "CurrentUserScore";
inline constexpr const char* kGameWon = "kKeyForGameWon";
inline constexpr const char* kPlayerLevelStatus = "PlayerLevelStatus";

// Races.
inline constexpr const char* kGameCompletionTime = "keyForGameCompleteionTime";
inline constexpr const char* kOpponentMaxScoreFormat = "OpponentMaxScore_%d";

// Counters and messages.
inline constexpr const char* kShieldTiming = "ShieldTiming";
inline constexpr const char* kGenerateLife = "GenerateLife";
inline constexpr const char* kMessageForMessageBox = "MessageForMessageBox";
inline constexpr const char* kBackgroundMusic = "keyForBackgroundMusic";

}  // namespace PrefKey

namespace PrefDefault {

inline constexpr int kLives = 10;
inline constexpr int kVideoCount = 3;
inline constexpr float kSwitchOn = 1.0f;
inline constexpr int kCurrentBall = 1;
inline constexpr int kShieldTiming = 70;
inline constexpr int kGenerateLife = 3;
inline constexpr const char* kCountryCode = " ";
inline constexpr const char* kMessageForMessageBox =
    "Unable to connect to server, check your internet connection";

}  // namespace PrefDefault
