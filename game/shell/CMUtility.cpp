// CMUtility: preference accessors, the lives clock entry points, screen metrics and search paths,
// sounds and the numeric rules of the game. The helpers that build nodes (sprite sheets, sprites,
// alerts, the video allowance's message box) are in CMUtilityGraphics.cpp.

#include "shell/CMUtility.h"

#include <cmath>
#include <cstdio>

#include "engine/core/journal.hpp"
#include "engine/core/log.hpp"
#include "engine/core/services.hpp"
#include "engine/core/stage.hpp"
#include "engine/services/audio.hpp"
#include "engine/services/files.hpp"
#include "engine/services/preferences.hpp"
#include "replay/RunRandom.h"
#include "shell/LivesClock.h"
#include "shell/PrefKeys.h"
#include "shell/User.h"

// Keeps settings, progress, tokens and race data in the engine's preference store, and turns
// scores and times into titles, speeds, course lengths and outcomes. Preference getters read the
// store afresh through prefs(), so no cached copy has to be kept in step; the statics below live
// in memory only and start from these values in each process. Per-user entries carry the user id
// in their key, either passed in or taken from User. setSearchPathForiOS has to run before
// getScaleFactor is relied on, because it sets isPad. Sound goes through audio(), which may find
// no engine, so its callers test for null.
bool CMUtility::isPad = false;
bool CMUtility::isiPhone5 = false;
bool CMUtility::isAndroid = false;
int CMUtility::gameType = 0;
// Picks the course multiplier in getMultiplayerRaceTiming, so it has to be set before that is
// called.
int CMUtility::raceType = kRaceShort;
int CMUtility::ballSelectForGamePlay = 1;
// Stands in for the stored count in resetUserDefaults when the login is neither Facebook nor
// Guest.
int CMUtility::ballsCountUnlockedByUser = 1;
int CMUtility::levelBallUnlock = 1;
float CMUtility::ballSpeedDumping = 1.0f;
float CMUtility::radiusForDrawNode = 0.006f;
engine::Color4F CMUtility::drawnodeColor{0.0f, 0.0f, 0.0f, 0.0f};
int CMUtility::badge = 0;
bool CMUtility::isGamePlayRunning = false;
float CMUtility::DeviceNotificationStatus = 0.0f;
// Null until audio() first runs, and null again after a call made while the current context has no
// audio engine.
engine::Audio* CMUtility::soundEngine = nullptr;

namespace {

// Looked up on each call rather than kept in a static, so that after the engine context is
// replaced the accessors work on the new context's store.
engine::Preferences& prefs() {
    return engine::Services::current().get<engine::Preferences>();
}

// The format must hold exactly one int conversion, since one int is all that is passed. Results
// longer than 127 characters are cut to fit the buffer.
std::string formatKey(const char* format, int value) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// User 7 and ball 3 give the prefix followed by "_7_3". Reading and writing both build their keys
// here; a change to the pattern would leave flags already stored under the old keys unread.
std::string ballKey(int userId, int ball) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%s_%d_%d", PrefKey::kLevelUnlockPrefix, userId, ball);
    return buffer;
}

int currentUserId() {
    return User::shared()->getUserID();
}

// The store's audio engine; remembered in soundEngine for code that reads it.
engine::Audio* audio() {
    CMUtility::soundEngine = engine::Services::current().tryGet<engine::Audio>();
    return CMUtility::soundEngine;
}

}  // namespace

// ---- Lives --------------------------------------------------------------------------------------

void CMUtility::setNumberOflives(int lives) {
    prefs().setInt(PrefKey::kLives, lives);
}
int CMUtility::getNumberOfLives() {
    return prefs().getInt(PrefKey::kLives, PrefDefault::kLives);
}

void CMUtility::setGameOverTime() {
    prefs().setString(PrefKey::kGameOverTime, getCurrentTime());
}
std::string CMUtility::getGameOverTime() {
    return prefs().getString(PrefKey::kGameOverTime);
}

// The result is not clamped: it is negative when the clock reads earlier than the recorded point.
double CMUtility::getTimeDifference() {
    const LivesState state = LivesClock::load();
    return LivesClock::now() - static_cast<double>(state.recordedAt);
}

std::string CMUtility::getCurrentTime() {
    // Floored and converted to an integer so the text has no decimals: 12.9 becomes "12", where
    // to_string on the double would give "12.900000".
    return std::to_string(static_cast<long>(std::floor(LivesClock::now())));
}

int CMUtility::getWaitingTimeForLives() {
    return LivesClock::kSecondsPerLife;
}

void CMUtility::afterAdcolony() {
    // Music resumes only if its switch is exactly 1.0 and an audio engine exists. The credit below
    // depends on neither, so a player with music off still receives it.
    if (getMusicValue() == 1.0f) {
        if (auto* sound = audio()) sound->resumeMusic();
    }
    LivesClock::creditVideo(LivesClock::now());
}

// ---- Settings -----------------------------------------------------------------------------------

void CMUtility::setMusicValue(float value) {
    prefs().setFloat(PrefKey::kMusic, value);
}
float CMUtility::getMusicValue() {
    return prefs().getFloat(PrefKey::kMusic, PrefDefault::kSwitchOn);
}
void CMUtility::setSoundValue(float value) {
    prefs().setFloat(PrefKey::kSound, value);
}
float CMUtility::getSoundValue() {
    return prefs().getFloat(PrefKey::kSound, PrefDefault::kSwitchOn);
}
void CMUtility::setNotificationValue(float value) {
    prefs().setFloat(PrefKey::kNotification, value);
}
float CMUtility::getNotificationValue() {
    return prefs().getFloat(PrefKey::kNotification, PrefDefault::kSwitchOn);
}

// ---- Progress -----------------------------------------------------------------------------------

void CMUtility::setHighScoreScore(int score, int userId) {
    prefs().setInt(PrefKey::kHighScorePrefix + std::to_string(userId), score);
}
int CMUtility::getHighScoreScore(int userId) {
    return prefs().getInt(PrefKey::kHighScorePrefix + std::to_string(userId), 0);
}

// Rewrites all ten flags, not just one. With ball 4 and true, balls 1 to 4 are set and 5 to 10
// cleared, so passing a lower number locks higher balls again; with false all ten end up cleared.
void CMUtility::setBallUnlocked(int ball, bool flag) {
    const int userId = currentUserId();
    auto& store = prefs();
    for (int i = 1; i <= kBallCount; ++i) store.setBool(ballKey(userId, i), i <= ball ? flag : false);
}

// The default applies only while no flag is stored: a new user has balls 1 and 2 open. Once
// setBallUnlocked has run, all ten keys exist and the stored values decide.
bool CMUtility::getBallUnlocked(int ball) {
    return prefs().getBool(ballKey(currentUserId(), ball), ball <= 2);
}

// Counts from ball 1 and stops at the first locked one, so with 1, 2, 3 and 5 unlocked the answer
// is 3. A user with nothing stored gets 2 from the defaults in getBallUnlocked.
int CMUtility::getLastBallUnlocked() {
    int count = 0;
    while (count < kBallCount && getBallUnlocked(count + 1)) ++count;
    return count;
}

void CMUtility::resetUserDefaults(bool flag) {
    const int loginType = User::shared()->getuserLoginType();
    const bool loggedIn =
        loginType == static_cast<int>(UserLogin::Facebook) || loginType == static_cast<int>(UserLogin::Guest);
    // Read once before the loop, because setBallUnlocked changes the very flags that
    // getLastBallUnlocked counts.
    const int count = loggedIn ? getLastBallUnlocked() : ballsCountUnlockedByUser;
    for (int ball = 1; ball <= count; ++ball) setBallUnlocked(ball, flag);
    // Has to come last: it rewrites all ten flags, which leaves 1 and 2 set and 3 to 10 cleared
    // whatever flag was passed.
    setBallUnlocked(2, true);
}

void CMUtility::setCurrentBallUsed(int ball) {
    prefs().setInt(PrefKey::kCurrentBall, ball);
}
int CMUtility::getCurrentBallUsed() {
    return prefs().getInt(PrefKey::kCurrentBall, PrefDefault::kCurrentBall);
}
void CMUtility::setUserScore(int score) {
    prefs().setInt(PrefKey::kCurrentUserScore, score);
}
int CMUtility::getUserScore() {
    return prefs().getInt(PrefKey::kCurrentUserScore);
}
void CMUtility::setGameWon(int count) {
    prefs().setInt(PrefKey::kGameWon, count);
}
int CMUtility::getGameWon() {
    return prefs().getInt(PrefKey::kGameWon, 0);
}

// Each limit belongs to the higher title: 299 is "Amateur", 300 is "Skilled".
// getVariationInVelocity and raceCourseLength repeat the limits 100, 300, 600 and 1000 in their
// own code, so moving one here does not move it there.
std::string CMUtility::playerLevelTitle(int score) {
    if (score < 100) return "Beginner";
    if (score < 300) return "Amateur";
    if (score < 600) return "Skilled";
    if (score < 1000) return "Pro";
    return "Legend";
}

// Stores the title, not the score, so a later score change shows in getPlayerLevelStatus only
// after this is called again.
void CMUtility::setPlayerLevelStatus(int score) {
    prefs().setString(PrefKey::kPlayerLevelStatus, playerLevelTitle(score));
}
std::string CMUtility::getPlayerLevelStatus() {
    return prefs().getString(PrefKey::kPlayerLevelStatus);
}

// ---- Races --------------------------------------------------------------------------------------

void CMUtility::setGameCompletionTime(int seconds) {
    prefs().setInt(PrefKey::kGameCompletionTime, seconds);
}
int CMUtility::getGameCompletionTime() {
    return prefs().getInt(PrefKey::kGameCompletionTime, 0);
}
void CMUtility::setOpponentMaxScore(int score, int opponentId) {
    prefs().setInt(formatKey(PrefKey::kOpponentMaxScoreFormat, opponentId), score);
}
int CMUtility::getOpponentMaxScore(int opponentId) {
    return prefs().getInt(formatKey(PrefKey::kOpponentMaxScoreFormat, opponentId));
}

// ---- Device -------------------------------------------------------------------------------------

void CMUtility::setDeviceToken(const std::string& token) {
    prefs().setString(PrefKey::kDeviceToken, token);
}
std::string CMUtility::getDeviceToken() {
    return prefs().getString(PrefKey::kDeviceToken);
}

namespace {

void setSecret(const char* key, const std::string& value) {
    auto& store = prefs();
    // The key is marked before the value is written, so the store already treats it as a secret
    // when the token arrives. The check skips marking a key twice.
    if (!store.isSecret(key)) store.markSecret(key);
    store.setString(key, value);
}

}  // namespace

void CMUtility::setFacebookToken(const std::string& token) {
    setSecret(PrefKey::kFacebookToken, token);
}
std::string CMUtility::getFacebookToken() {
    return prefs().getString(PrefKey::kFacebookToken);
}
void CMUtility::setLoginToken(const std::string& token) {
    setSecret(PrefKey::kLoginToken, token);
}
std::string CMUtility::getLoginToken() {
    return prefs().getString(PrefKey::kLoginToken);
}

void CMUtility::setCountryCode(const std::string& code) {
    prefs().setString(PrefKey::kCountryCode, code);
}
std::string CMUtility::getCountryCode() {
    return prefs().getString(PrefKey::kCountryCode, PrefDefault::kCountryCode);
}
void CMUtility::setDeviceAdvertisementID(const std::string& id) {
    prefs().setString(PrefKey::kAdvertisementId, id);
}
std::string CMUtility::getDeviceAdvertisementID() {
    return prefs().getString(PrefKey::kAdvertisementId);
}

void CMUtility::setDeviceTokenRegistered(int userId, int value) {
    prefs().setInt(formatKey(PrefKey::kDeviceRegistrationFormat, userId), value);
}
// Stored as an int under a key of its own for each user; any non-zero value counts as registered.
bool CMUtility::isDeviceTokenRegistered(int userId) {
    return prefs().getInt(formatKey(PrefKey::kDeviceRegistrationFormat, userId)) != 0;
}
void CMUtility::setCountryFlagRegistered(int userId, int value) {
    prefs().setInt(formatKey(PrefKey::kFlagInputFormat, userId), value);
}
bool CMUtility::isCountryFlagRegistered(int userId) {
    return prefs().getInt(formatKey(PrefKey::kFlagInputFormat, userId)) != 0;
}

// ---- Flags and counters -------------------------------------------------------------------------

void CMUtility::setWelcomeScreen(bool running) {
    prefs().setBool(PrefKey::kWelcomeScreenUpdate, running);
}
bool CMUtility::getWelcomeScreen() {
    return prefs().getBool(PrefKey::kWelcomeScreenUpdate);
}
void CMUtility::setShieldPowertiming(int distance) {
    prefs().setInt(PrefKey::kShieldTiming, distance);
}
int CMUtility::getShieldPower() {
    return prefs().getInt(PrefKey::kShieldTiming, PrefDefault::kShieldTiming);
}
void CMUtility::addMessageForMessageScreen(const std::string& message) {
    prefs().setString(PrefKey::kMessageForMessageBox, message);
}
std::string CMUtility::getMessageForMessageScreen() {
    return prefs().getString(PrefKey::kMessageForMessageBox, PrefDefault::kMessageForMessageBox);
}
// Held in memory only, unlike the preference setters above, so the count starts at 0 again in a
// new process.
void CMUtility::setBatchCount(int count) {
    badge = count;
}
int CMUtility::getBatchCount() {
    return badge;
}

// ---- Screen and resources -----------------------------------------------------------------------

engine::Size CMUtility::getVisibleSize() {
    return engine::Services::current().get<engine::Stage>().getVisibleSize();
}

// Depends on isPad, which is false until setSearchPathForiOS has run. The width test is strict: a
// pad layout exactly 1024 wide gets 0.5.
float CMUtility::getScaleFactor() {
    if (!isPad) return 0.46f;
    return getVisibleSize().width > 1024.0f ? 1.0f : 0.5f;
}

// Sorts by width over height: 1024 x 768 is 1.33 and takes the iPad layout, 960 x 640 is 1.5 and
// takes iPhoneHD, 1136 x 640 is 1.78 and takes iPhone5. A frame taller than it is wide falls below
// 1.42 and also gets iPad.
SearchPathChoice CMUtility::chooseSearchPaths(float width, float height) {
    static constexpr const char* kScreenFolders[] = {
        "Background", "Sky", "Spikes", "ShopScreen", "Score", "ParticleEffect", "GameChart"};
    static constexpr const char* kSharedFolders[] = {"FloatingBombs", "Rocket",         "WindAnim",
                                                     "AsteroidBlast", "PowerUps",       "GamePlay",
                                                     "AsteroidTrail", "CommonGraphics", "SettingScreen"};
    SearchPathChoice choice;
    // A zero or negative height gives ratio 0 instead of a division by zero, which selects the
    // iPad layout.
    const float ratio = height > 0 ? width / height : 0.0f;
    std::string layoutFolder;
    if (ratio < 1.42f) {
        choice.folder = layoutFolder = "iPad";
        choice.isPad = true;
        choice.designWidth = 1024;
        choice.designHeight = 768;
    } else if (ratio < 1.65f) {
        choice.folder = layoutFolder = "iPhoneHD";
        choice.designWidth = 960;
        choice.designHeight = 640;
    } else {
        // The widest phones keep the HD folder for shared art, with their own screen folders first.
        choice.folder = "iPhoneHD";
        layoutFolder = "iPhone5";
        choice.isiPhone5 = true;
        choice.designWidth = 1136;
        choice.designHeight = 640;
        choice.paths.push_back("iPhone5");
    }
    // The order of the list matters: the layout's screen folders come first, then the shared art
    // folder and its subfolders, then the common ones. On iPhone5 the screen folders start with
    // "iPhone5/" and the shared ones with "iPhoneHD/"; in the other layouts both prefixes are the
    // same.
    for (const char* folder : kScreenFolders) choice.paths.push_back(layoutFolder + "/" + folder);
    choice.paths.push_back(choice.folder);
    for (const char* folder : kSharedFolders) choice.paths.push_back(choice.folder + "/" + folder);
    for (const char* folder : {"common", "Resources", "soundsAndroid", "fonts"})
        choice.paths.push_back(folder);
    return choice;
}

void CMUtility::setSearchPathForiOS() {
    auto& services = engine::Services::current();
    auto& stage = services.get<engine::Stage>();
    const engine::Size frame = stage.getFrameSize();
    const SearchPathChoice choice = chooseSearchPaths(frame.width, frame.height);
    isPad = choice.isPad;
    isiPhone5 = choice.isiPhone5;
    // Stretched over the whole frame: no letter-boxing, content scale 1.
    stage.setDesignResolution(choice.designWidth, choice.designHeight);
    services.get<engine::Files>().setSearchPaths(choice.paths);
}

std::string CMUtility::getFilePathForLevelData(const std::string& name) {
    auto& files = engine::Services::current().get<engine::Files>();
    // A relative name lives under the writable directory: that is where it is looked for and
    // where the copy goes, whatever the process's current folder is.
    const std::string target = !name.empty() && name.front() == '/' ? name : files.writableDir() + name;
    // An existing file is returned untouched, so a copy changed since it was made is not
    // overwritten by the bundled one.
    if (engine::Files::fileExistsAt(target)) return target;
    // Only the last part of the name is used to find the bundled file, so the folders in a path
    // matter for the target but not for the source.
    if (auto bytes = files.readAll(engine::Files::fileNameOf(name))) {
        files.writeAll(target, *bytes);
    } else {
        engine::logMissing("CMUtility", engine::Files::fileNameOf(name));
    }
    return target;
}

std::string CMUtility::getDefaultPathToSavePic() {
    return engine::Services::current().get<engine::Files>().writableDir();
}

int CMUtility::getDeviceType() {
    return 1;
}

// ---- Sound --------------------------------------------------------------------------------------

void CMUtility::playSound(const std::string& file) {
    // The setting is tested before the journal too, so effects muted by the player are not
    // recorded. An effect is recorded even when there is no audio engine to play it.
    if (getSoundValue() != 1.0f) return;
    if (auto* sound = audio()) sound->playEffect(file, false, 1.0f, 0.0f, 1.0f);
    // A run's journal lists the effects played, so scripts can check what the player heard.
    if (auto* journal = engine::Services::current().tryGet<engine::Journal>()) {
        journal->record("sound", {{"name", file}});
    }
}

void CMUtility::preloadEffect(const std::string& file) {
    if (auto* sound = audio()) sound->preloadEffect(file);
}

void CMUtility::unloadEffect(const std::string& file) {
    if (auto* sound = audio()) sound->unloadEffect(file);
}

// ---- Numbers and rules of the game --------------------------------------------------------------

// Both draw from the run's own stream while a run is on (RunRandom), so nothing outside the run
// moves its draws.
float CMUtility::randomFloatBetween(float a, float b) {
    // Multiplying by 2 to the power -31 turns a 31-bit draw into a fraction from 0 up to but not
    // including 1. A draw of 2^30 gives 0.5, so the range 2 to 6 yields 4.
    const double r = static_cast<double>(RunRandom::source().lrand48()) * std::ldexp(1.0, -31);
    return static_cast<float>(a + r * (b - a));
}

int CMUtility::randomIntBetween(int a, int b) {
    // An empty range (a = b + 1, as callers produce at the end of a table) yields its start.
    if (a > b) return a;
    // Reached only for a real range; the early return above takes no draw, so an empty range
    // leaves the run's stream where it was.
    return RunRandom::source().intBetween(a, b);
}

float CMUtility::getLevelBallSpeed(int level) {
    // Level 1 gives 2.0 and level 10 gives 2.9. The result is also kept in the static, so each
    // call replaces the speed other code reads there.
    ballSpeedDumping = 1.0f + 0.1f * static_cast<float>(level + 9);
    return ballSpeedDumping;
}

int CMUtility::getVariationInVelocity(int score) {
    if (score >= 1000) return 10;
    if (score >= 600) return 8;
    if (score >= 300) return 5;
    if (score >= 100) return 3;
    return 1;
}

// The score picks the base and the race type multiplies it: a high score of 650 in a medium race
// gives 78 * 4 = 312. An unknown type returns the bare base.
int CMUtility::raceCourseLength(int highScore, int type) {
    int base = 60;
    if (highScore >= 1000)
        base = 87;
    else if (highScore >= 600)
        base = 78;
    else if (highScore >= 300)
        base = 72;
    else if (highScore >= 100)
        base = 66;
    switch (type) {
        case kRaceShort:
            return base * 2;
        case kRaceMedium:
            return base * 4;
        case kRaceLong:
            return base * 6;
        default:
            return base;
    }
}

// Uses the stored high score of the current user; one without a score in a short race gets 60 * 2
// = 120.
int CMUtility::getMultiplayerRaceTiming() {
    return raceCourseLength(getHighScoreScore(currentUserId()), raceType);
}

// Balls 1 to 10 and race types 11 to 13 share one switch, which works because their numbers do not
// overlap. Ball 3 and any unlisted value take the default.
int CMUtility::getSpikesNumber(int level) {
    switch (level) {
        case 1:
        case 10:
            return 1;
        case 2:
        case 5:
        case 9:
        case kRaceShort:
        case kRaceLong:
            return 2;
        case 4:
        case 6:
        case 8:
        case kRaceMedium:
            return 4;
        case 7:
            return 5;
        default:
            return 3;
    }
}

std::string CMUtility::getNameOfRaceType(int type) {
    if (type == kRaceMedium) return "Medium";
    if (type == kRaceLong) return "Long";
    return "Short";
}

// The codes differ from raceOutcome's: here 0 is a loss and 2 a tie, there 2 is a loss and 0 a
// tie. The two results cannot be swapped.
int CMUtility::getWinStatusForUser(int mine, int theirs) {
    if (mine < theirs) return 1;
    if (mine > theirs) return 0;
    return 2;
}

std::string CMUtility::setStringFormat(long long number) {
    // Groups of three digits from the right; inner groups padded with zeros ("00%d", "0%d").
    std::vector<std::string> groups;
    while (number >= 1000) {
        std::string group = std::to_string(number % 1000);
        // Without the padding 1000005 would read "1,0,5"; with it the groups are "005" and "000",
        // giving "1,000,005".
        group.insert(0, 3 - group.size(), '0');
        groups.push_back(std::move(group));
        number /= 1000;
    }
    std::string result = std::to_string(number);
    // Groups were collected from the right, so they are appended in reverse to put the highest one
    // first.
    for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
        result += ',';
        result += *group;
    }
    return result;
}

// The lower time wins. A cancellation rewrites the local copies so that the canceller loses: if
// the player cancels at 40 against 50, the times become 41 and 0, and the result is 2.
int CMUtility::raceOutcome(int playerTime, int opponentTime, bool cancelled, int cancellerId, int playerId) {
    if (cancelled) {
        if (cancellerId == playerId) {
            opponentTime = 0;
            // Adding 1 keeps the canceller's time above the other's 0 even when it was 0 itself,
            // which would otherwise count as a tie.
            playerTime += 1;
        } else {
            opponentTime += 1;
            playerTime = 0;
        }
    }
    if (opponentTime < playerTime) return 2;
    if (opponentTime == playerTime) return 0;
    return 1;
}
