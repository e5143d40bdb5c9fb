/*
 * Supplies fixed lists of asset names: sprite sheets, the frames grouped by where they appear,
 * images, particle emitters, fonts, sounds and data files. Helpers in the unnamed namespace expand
 * numbered series and add extensions, and the public functions at the end hand out the results.
 * Each public function keeps its list in a local static, built on the first call and returned by
 * const reference, so callers share one copy that stays valid until the program's statics are
 * destroyed. The names are written by hand and nothing here looks at a disk, so an added or
 * renamed asset has to be entered here too. Sheet names are bare, while the other lists carry the
 * extension.
 */
#include "asset_names.hpp"

#include <initializer_list>
#include <sstream>

namespace packtest {

namespace {

// prefix + each index from first to last + suffix ("Rocket", 0, 8 -> Rocket0.png .. Rocket8.png).
void addRange(std::vector<std::string>& out, const std::string& prefix, int first, int last,
              const std::string& suffix = ".png") {
    // Both ends are included and the number is not padded: "unlockedball_", 1, 10 gives ten names,
    // from unlockedball_1.png to unlockedball_10.png. A first index above the last adds nothing.
    for (int i = first; i <= last; ++i) out.push_back(prefix + std::to_string(i) + suffix);
}

// Takes stems without an extension; "life.png" passed here would be listed as life.png.png. Names
// are appended after what `out` already holds, with no check for duplicates.
void addFrames(std::vector<std::string>& out, std::initializer_list<const char*> stems) {
    for (const char* stem : stems) out.push_back(std::string(stem) + ".png");
}

// ISO 3166-1 alpha-2, every officially assigned code.
constexpr const char* kCountryCodes =
    "AD AE AF AG AI AL AM AO AQ AR AS AT AU AW AX AZ BA BB BD BE BF BG BH BI BJ BL BM BN BO BQ BR BS BT BV "
    "BW BY BZ CA CC CD CF CG CH CI CK CL CM CN CO CR CU CV CW CX CY CZ DE DJ DK DM DO DZ EC EE EG EH ER ES "
    "ET FI FJ FK FM FO FR GA GB GD GE GF GG GH GI GL GM GN GP GQ GR GS GT GU GW GY HK HM HN HR HT HU ID IE "
    "IL IM IN IO IQ IR IS IT JE JM JO JP KE KG KH KI KM KN KP KR KW KY KZ LA LB LC LI LK LR LS LT LU LV LY "
    "MA MC MD ME MF MG MH MK ML MM MN MO MP MQ MR MS MT MU MV MW MX MY MZ NA NC NE NF NG NI NL NO NP NR NU "
    "NZ OM PA PE PF PG PH PK PL PM PN PR PS PT PW PY QA RE RO RS RU RW SA SB SC SD SE SG SH SI SJ SK SL SM "
    "SN SO SR SS ST SV SX SY SZ TC TD TF TG TH TJ TK TL TM TN TO TR TT TV TW TZ UA UG UM US UY UZ VA VC VE "
    "VG VI VN VU WF WS YE YT ZA ZM ZW";

// Each group is filled as a local and then copied into the result by push_back, so a name added
// after that call would be lost. A frame may belong to several groups, as "Close" does, so adding
// up the group sizes counts such frames more than once.
std::vector<NameGroup> makeFrameGroups() {
    std::vector<NameGroup> groups;

    NameGroup play{"Play", {}};
    // Starts at 1, unlike the other series of this group, which start at 0, so the bounds cannot
    // be carried over from one call to the next.
    addRange(play.names, "unlockedball_", 1, 10);
    addRange(play.names, "ElectricBallEffect_", 0, 11);
    addRange(play.names, "ElectricTrail_", 0, 15);
    addRange(play.names, "shieldAnimation_", 0, 10);
    addRange(play.names, "shieldVisible_", 0, 1);
    addRange(play.names, "floatingBomb_", 0, 5);
    addRange(play.names, "bombExplosion_", 0, 12);
    addRange(play.names, "Rocket", 0, 8);
    addRange(play.names, "rocketExplosion_", 0, 10);
    addRange(play.names, "wind_", 0, 6);
    // Only the last number runs: asteroid_1_0.png to asteroid_1_4.png. The number inside the
    // prefix is fixed, which is why the second asteroid has its own call.
    addRange(play.names, "asteroid_1_", 0, 4);
    addRange(play.names, "asteroid_2_", 0, 4);
    addRange(play.names, "asteroidBlast_", 0, 5);
    addRange(play.names, "shieldIcon", 0, 6);
    addFrames(play.names, {"BallShield", "SunInnerImage", "boomerang", "healthPackYellow", "life"});
    groups.push_back(play);

    NameGroup hud{"HUD", {}};
    addFrames(hud.names,
              {"ScoreBox", "pauseIcon", "Bar0", "Bar1", "progressBar2", "thunder", "MenuBox", "GameOverBase",
               "GameOverButton", "GameOverButtonSolid", "profilePic", "BlankUser"});
    // The "Ball selection" group lists the same range, so a change in the number of balls touches
    // both calls.
    addRange(hud.names, "Ball", 1, 10);
    groups.push_back(hud);

    NameGroup widgets{"Widgets", {}};
    // The stems go into the list letter for letter, so a change of spelling, as in
    // "CirclularIndicator1", names a different frame.
    addFrames(widgets.names, {"MenuBox", "GameOverButton", "LeaderBoardBall", "CirclularIndicator1"});
    groups.push_back(widgets);

    NameGroup welcome{"Welcome", {}};
    addFrames(welcome.names, {"UnPressed", "Pressed", "RedCircle", "SettingButton", "SettingButtonPressed",
                              "life", "lifebar1", "lifebar2"});
    groups.push_back(welcome);

    NameGroup login{"Login", {}};
    addFrames(login.names,
              {"FacebookLogin", "PlayAsGuest", "Username", "Login", "BackButton", "BackButtonPressed"});
    groups.push_back(login);

    NameGroup balls{"Ball selection", {}};
    addRange(balls.names, "Ball", 1, 10);
    addFrames(balls.names, {"Grey", "LevelLock", "Close", "LevelTextBase", "Bar0", "progressBar2"});
    groups.push_back(balls);

    NameGroup settings{"Settings", {}};
    addFrames(settings.names, {"ButtonBase", "Music", "MusicPressed", "Sound", "SoundPressed", "Notification",
                               "NotificationPressed", "Close", "Logout", "profilePic"});
    groups.push_back(settings);

    NameGroup help{"Help and shop", {}};
    addFrames(help.names, {"Close", "BackButton", "BackButtonPressed", "Base", "FreeTab", "life", "fb"});
    groups.push_back(help);

    NameGroup races{"Races", {}};
    addRange(races.names, "DResult_", 0, 1);
    addFrames(races.names, {"gameChartBox",
                            "GameChartCellBase",
                            "ChallengePressed",
                            "picBase",
                            "BlankUser",
                            "raceFriendUnPressed",
                            "raceFriendPressed",
                            "fb",
                            "BackButton",
                            "BackButtonPressed",
                            "Box",
                            "RandomRaceType",
                            "RaceType",
                            "DownArrow",
                            "FriendList",
                            "OKButton",
                            "OKSelected",
                            "profilePic",
                            "whiteBoxFbPic",
                            "UnPressed",
                            "Pressed",
                            "PopupBox",
                            "playButtonPressed",
                            "playButton",
                            "Close",
                            "GameOverButton"});
    groups.push_back(races);

    NameGroup scores{"Scores", {}};
    addFrames(scores.names, {"ScoreBase",
                             "LeftButtonBorder",
                             "SelectedLeftButtonBorder",
                             "LeftUnselectedButton",
                             "LeftSelectedButton",
                             "RightButtonBorder",
                             "SelectedRightButtonBorder",
                             "RightUnselectedButton",
                             "RightSelectedButton",
                             "TableBase",
                             "LeaderBoardBall",
                             "Close",
                             "UserScore",
                             "ScoreTab",
                             "GoldMedal",
                             "SilverMedal",
                             "BronzeMedal",
                             "ImageBox",
                             "BlankUser",
                             "ProfilePicBase"});
    groups.push_back(scores);

    // The list starts with one complete name, extension included, because it does not pass through
    // addFrames; the country codes follow it.
    NameGroup flags{"Country flags", {"blank.png"}};
    // The stream splits the table at white space. Adjacent string literals are joined without a
    // gap, so each row but the last ends in a space; without it "BV" and "BW" would be read as the
    // single code "BVBW".
    std::istringstream codes(kCountryCodes);
    // The loop ends when no further code can be read; "AD" becomes AD.png.
    for (std::string code; codes >> code;) flags.names.push_back(code + ".png");
    groups.push_back(flags);

    return groups;
}

// Gives 44 names: 13 + 13 + 5 + 6 from the series and 7 single ones. The extension is stated per
// series because the images mix .jpeg and .png.
std::vector<std::string> makeImageFiles() {
    std::vector<std::string> out;
    addRange(out, "gameBackground_", 1, 13, ".jpeg");
    addRange(out, "sky_", 1, 13, ".jpeg");
    addRange(out, "spikes_", 1, 5, ".png");
    addRange(out, "helpScreen_", 1, 6, ".jpeg");
    // These names are already complete, so they are added as they stand; addFrames would append a
    // second extension.
    for (const char* name : {"Checkered.png", "LoadingScreen.jpeg", "welcomeBg.jpeg", "LockedBackground.jpeg",
                             "tumblixTitle.png", "MenuBox.png", "TumblixBox.png"}) {
        out.emplace_back(name);
    }
    return out;
}

std::vector<std::string> makeEmitterFiles() {
    std::vector<std::string> out;
    // The suffix carries the rest of the name, not just the extension: Ball3ParticleEffect.plist
    // to Ball8ParticleEffect.plist.
    addRange(out, "Ball", 3, 8, "ParticleEffect.plist");
    // Stands apart because the list has no entry for ball 9; stretching the range above to 10
    // would add Ball9ParticleEffect.plist as well.
    out.emplace_back("Ball10ParticleEffect.plist");
    out.emplace_back("WindEffect.plist");
    out.emplace_back("HealthPack2.plist");
    out.emplace_back("ProgressBarEffect.plist");
    addRange(out, "Winner", 1, 3, ".plist");
    return out;
}

// The extension must bring its own dot, since nothing is put between it and the stem. The stems
// are copied into new strings, so the result does not depend on the initializer list, which is
// gone after the call.
std::vector<std::string> withExtension(std::initializer_list<const char*> stems, const char* extension) {
    std::vector<std::string> out;
    for (const char* stem : stems) out.push_back(std::string(stem) + extension);
    return out;
}

}  // namespace

const std::vector<std::string>& spriteSheets() {
    static const std::vector<std::string> all = {"commonGraphics",
                                                 "Ball",
                                                 "ElectricTrailEffect",
                                                 "ShieldAnimation",
                                                 "gamePlaySpritesheet",
                                                 "ParticleEffect",
                                                 "floatingBomb",
                                                 "bombExplosion",
                                                 "Rocket",
                                                 "rocketExplosion",
                                                 "windAnim",
                                                 "asteroidBlast",
                                                 "asteroidTrail",
                                                 "welcomeScreenSpriteSheet",
                                                 "loginScreenSpriteSheet",
                                                 "settingScreen",
                                                 "FlagSpriteSheet",
                                                 "ShopScreenSpriteSheet",
                                                 "gameChart",
                                                 "raceFriendSpritesheet",
                                                 "PopUp",
                                                 "ScoreSpriteSheet"};
    return all;
}

// The same 13 names that open spriteSheets(), in the same order. The list is written out rather
// than derived, so renaming one of these sheets means changing both places.
const std::vector<std::string>& runSheets() {
    static const std::vector<std::string> all = {
        "commonGraphics", "Ball",          "ElectricTrailEffect", "ShieldAnimation", "gamePlaySpritesheet",
        "ParticleEffect", "floatingBomb",  "bombExplosion",       "Rocket",          "rocketExplosion",
        "windAnim",       "asteroidBlast", "asteroidTrail"};
    return all;
}

// The groups are put together once, on the first call, and keep the order in which
// makeFrameGroups() pushes them, from "Play" to "Country flags".
const std::vector<NameGroup>& frameGroups() {
    static const std::vector<NameGroup> all = makeFrameGroups();
    return all;
}

const std::vector<std::string>& imageFiles() {
    static const std::vector<std::string> all = makeImageFiles();
    return all;
}

const std::vector<std::string>& emitterFiles() {
    static const std::vector<std::string> all = makeEmitterFiles();
    return all;
}

const std::vector<std::string>& bitmapFonts() {
    static const std::vector<std::string> all =
        withExtension({"IskoolaFont", "IskoolaFont2", "LevelFont"}, ".fnt");
    return all;
}

const std::vector<std::string>& trueTypeFonts() {
    static const std::vector<std::string> all = withExtension({"iskpotab", "IskoolaPota"}, ".ttf");
    return all;
}

const std::vector<std::string>& musicFiles() {
    static const std::vector<std::string> all = withExtension({"menu", "gameplay"}, ".ogg");
    return all;
}

// Upper and lower case are mixed, as in "healthover" beside "WindMoving", and count as part of the
// name wherever the file system tells them apart.
const std::vector<std::string>& effectFiles() {
    static const std::vector<std::string> all = withExtension(
        {"Button03",           "BombSound",         "BombExplosion",   "CollisionWithBoomerang",
         "BoomerangMoving",    "BallUnlock",        "RocketExplosion", "RocketMoving02",
         "WindMoving",         "WindExplosion",     "healthover",      "healthpackgenerated",
         "FallingAsteroid",    "AsteroidExplosion", "ChallengeSend",   "CollisionWithHealthPack",
         "LowHealthIndicator", "MultiplayerTimer",  "WinSound",        "LoseSound",
         "Ball_Pop_Tumblix"},
        ".ogg");
    return all;
}

// The entry is written with its extension, as no helper adds one here.
const std::vector<std::string>& dataFiles() {
    static const std::vector<std::string> all = {"BallUnlockData.plist"};
    return all;
}

}  // namespace packtest
