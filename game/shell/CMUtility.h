#pragma once
// CMUtility: the static helpers and game-wide data every part of the game uses — the preference
// accessors, screen metrics and resource search paths, sprite sheets, sounds, animations and
// particle effects, the small numeric rules of the game, number formatting, profile-picture
// sprites and country flags, and the entry points of alerts and the waiting overlay.
//
// Everything reaches the engine through the current engine context (engine::Services::current()),
// so a test builds a fresh context and the helpers work on it.

#include <string>
#include <vector>

#include "engine/core/types.hpp"

namespace engine {
class Audio;
class ClippingNode;
class Node;
class ParticleSystem;
class Sprite;
}  // namespace engine

/// The layout and resource search paths chosen for a frame size.
struct SearchPathChoice {
    std::string folder;
    bool isPad = false;
    bool isiPhone5 = false;
    float designWidth = 0;
    float designHeight = 0;
    std::vector<std::string> paths;
};

/// The three race types: they set the course length and name the race ("Short", "Medium", "Long").
enum RaceType : int { kRaceShort = 11, kRaceMedium = 12, kRaceLong = 13 };

class CMUtility {
public:
    /// The balls a player can unlock and play, numbered from 1.
    static constexpr int kBallCount = 10;

    // Game-wide data.
    static bool isPad;
    static bool isiPhone5;
    static bool isAndroid;
    static int gameType;  ///< 0 single play, 1 race
    static int raceType;  ///< a RaceType
    static int ballSelectForGamePlay;
    static int ballsCountUnlockedByUser;
    static int levelBallUnlock;
    static float ballSpeedDumping;
    static float radiusForDrawNode;
    static engine::Color4F drawnodeColor;
    static int badge;
    static bool isGamePlayRunning;
    static float DeviceNotificationStatus;
    static engine::Audio* soundEngine;

    // Lives and the lives clock.
    static void setNumberOflives(int lives);
    static int getNumberOfLives();
    /// Stores the current time point under "keyForGameOverTime".
    static void setGameOverTime();
    static std::string getGameOverTime();
    /// Seconds from the stored time point to now (an empty or non-numeric point reads as 0).
    static double getTimeDifference();
    /// The decimal text of the engine clock in whole seconds.
    static std::string getCurrentTime();
    static int getWaitingTimeForLives();
    /// May a rewarded video be offered now (three an hour); says so in a message box when not.
    static bool adColonyCountValue();
    /// Credit for a finished rewarded video: music back on, one life.
    static void afterAdcolony();

    // Settings.
    static void setMusicValue(float value);
    static float getMusicValue();
    static void setSoundValue(float value);
    static float getSoundValue();
    static void setNotificationValue(float value);
    static float getNotificationValue();

    // Progress (ball keys and the high score are per user).
    static void setHighScoreScore(int score, int userId);
    static int getHighScoreScore(int userId);
    /// Balls 1..ball get `flag`, the others up to 10 are cleared, for the current user.
    static void setBallUnlocked(int ball, bool flag);
    static bool getBallUnlocked(int ball);
    /// The number of leading unlocked balls of the current user (0 to 10).
    static int getLastBallUnlocked();
    /// Logout: the user ends with balls 1 and 2 unlocked.
    static void resetUserDefaults(bool flag);
    static void setCurrentBallUsed(int ball);
    static int getCurrentBallUsed();
    static void setUserScore(int score);
    static int getUserScore();
    static void setGameWon(int count);
    static int getGameWon();
    /// Stores the rank title of a score.
    static void setPlayerLevelStatus(int score);
    static std::string getPlayerLevelStatus();
    /// The rank title of a score: "Beginner", "Amateur", "Skilled", "Pro" or "Legend".
    static std::string playerLevelTitle(int score);

    // Races.
    static void setGameCompletionTime(int seconds);
    static int getGameCompletionTime();
    static void setOpponentMaxScore(int score, int opponentId);
    static int getOpponentMaxScore(int opponentId);

    // Device.
    static void setDeviceToken(const std::string& token);
    static std::string getDeviceToken();
    /// The access token is a secret of the store: encrypted at rest, never logged.
    static void setFacebookToken(const std::string& token);
    static std::string getFacebookToken();
    /// The game server's login token, a secret of the store like the access token.
    static void setLoginToken(const std::string& token);
    static std::string getLoginToken();
    static void setCountryCode(const std::string& code);
    static std::string getCountryCode();
    static void setDeviceAdvertisementID(const std::string& id);
    static std::string getDeviceAdvertisementID();
    static void setDeviceTokenRegistered(int userId, int value);
    static bool isDeviceTokenRegistered(int userId);
    static void setCountryFlagRegistered(int userId, int value);
    static bool isCountryFlagRegistered(int userId);

    // Flags and counters.
    static void setWelcomeScreen(bool running);
    static bool getWelcomeScreen();
    static void setShieldPowertiming(int distance);
    static int getShieldPower();
    static void addMessageForMessageScreen(const std::string& message);
    static std::string getMessageForMessageScreen();
    static void setBatchCount(int count);
    static int getBatchCount();

    // Screen and resources.
    static engine::Size getVisibleSize();
    static float getScaleFactor();
    /// The layout for a frame of width × height pixels (pure; setSearchPathForiOS applies it).
    static SearchPathChoice chooseSearchPaths(float width, float height);
    /// Chooses layout, design resolution and resource search paths from the display's frame size.
    static void setSearchPathForiOS();
    static void addSpriteSheet(const std::string& name);
    static void removeSpriteSheet(const std::string& name);
    /// Copies the game's own file of that name into place when none exists at `name` (a relative
    /// name is taken under the writable directory); returns where the file is: the game's own
    /// file when no copy can be written.
    static std::string getFilePathForLevelData(const std::string& name);
    static std::string getDefaultPathToSavePic();
    static int getDeviceType();

    // Sound.
    /// Plays the effect once when the sound setting is exactly 1.0.
    static void playSound(const std::string& file);
    static void preloadEffect(const std::string& file);
    static void unloadEffect(const std::string& file);

    // Animation and effects.
    /// Runs the frame animation prefix0.png .. prefix<frameCount>.png on the node, `delay` seconds a
    /// frame, once or forever; the action carries `tag`.
    static void playAnimation(const std::string& prefix, int frameCount, float delay, engine::Node* node,
                              bool forever, int tag);
    /// A particle effect from the .plist file at `position`; duration in seconds, -1 endless. The
    /// caller adds it to the scene; one that ends removes itself once its particles are gone.
    static engine::ParticleSystem* playParticleEffect(const std::string& file, float duration,
                                                      engine::Vec2 position);

    // Numbers and rules of the game.
    static float randomFloatBetween(float a, float b);
    static int randomIntBetween(int a, int b);
    static float getLevelBallSpeed(int level);
    static int getVariationInVelocity(int score);
    /// Race course length in score units for the current user and race type.
    static int getMultiplayerRaceTiming();
    /// The same for a given high score and race type.
    static int raceCourseLength(int highScore, int type);
    /// The spikes picture of a ball (1 to 10) or, in a race, of the race type.
    static int getSpikesNumber(int level);
    static std::string getNameOfRaceType(int type);
    /// 1 win (my time lower), 0 loss, 2 tie.
    static int getWinStatusForUser(int mine, int theirs);
    /// Thousands separated by commas: 1234567 gives "1,234,567".
    static std::string setStringFormat(long long number);

    /// The outcome of a race as shown: 1 the player won, 2 lost, 0 tie (after cancellation rules).
    static int raceOutcome(int playerTime, int opponentTime, bool cancelled, int cancellerId, int playerId);
    /// Plays the outcome's sound, tints the two sprites and returns the outcome (raceOutcome).
    static int showResult(engine::Node* item, engine::Node* playerSprite, engine::Node* opponentSprite,
                          int playerTime, int opponentTime, bool cancelled, int cancellerId, int playerId);

    // Profile pictures and flags.
    /// A sprite of the downloaded picture, or nullptr after starting its download.
    static engine::Sprite* getProfilePic(const std::string& facebookId);
    static engine::Sprite* addFaceBookProfilePic(const std::string& frameName, const std::string& facebookId,
                                                 engine::Vec2 position, engine::Node* parent, float scale,
                                                 engine::Color3B colour);
    static engine::Sprite* getClippedSpriteFromProfilePic(const std::string& frameName,
                                                          const std::string& facebookId, int loginType,
                                                          float scaleX, float scaleY, engine::Color3B colour);
    static engine::ClippingNode* getClippedSprite(engine::Node* stencil, engine::Node* content);
    static engine::Sprite* getCountryFlag(const std::string& code, engine::Vec2 position, engine::Vec2 anchor,
                                          float scale);

    // Alerts and the waiting overlay.
    static void showCustomAlertWithSingleButton(const std::string& title, const std::string& message,
                                                engine::Node* parent);
    static void showCustomAlertWithTwoButton(const std::string& title, const std::string& message,
                                             engine::Node* parent);
    static void addWatingScreen(engine::Node* parent);
    static void removeWatingScreen(engine::Node* parent);

    /// The share of "MenuBox.png"'s width its wooden frame takes on each side, with a little room:
    /// text and buttons on the box keep inside it, on the board.
    static constexpr float kMenuBoxFrame = 0.05f;
    static constexpr int kAlertTag = 121452;
    static constexpr int kAlertZ = 100000000;
    static constexpr int kWaitingTag = 12365478;
    static constexpr int kWaitingZ = 1000000;
    static constexpr int kProfileFrameTag = 11111;
    static constexpr int kProfilePictureTag = -20;
};
