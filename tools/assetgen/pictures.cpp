// generatePictures: every picture of the pack. Sheets whose frames are placed by the visible
// height are drawn for the tablet and the 960 × 640 phone layouts; the 1136 × 640 layout finds
// those in the phone folders (its search paths fall back to them) and gets its own copies only
// of what depends on the width: backgrounds, skies, spikes, full-screen pictures, and the
// sheets of the folders only it lists (shop, scores, game chart). The layouts are drawn on
// their own threads; each thread writes its own files, so the output does not depend on timing.

#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "art.hpp"
#include "art_registry.hpp"
#include "generators.hpp"

namespace assetgen {

namespace {

std::string folder(std::string_view layout, std::string_view sub = {}) {
    std::string f(layout);
    if (!sub.empty()) {
        f += '/';
        f += sub;
    }
    return f;
}

// The sheets of one height-scaled layout. wideTwin names the layout that shares this one's
// height but not its folders (it gets copies of the sheets in folders only it lists).
void writeLayoutSheets(Pack& pack, const ArtScale& s, std::string_view wideTwin) {
    const std::string_view l = s.layout.folder;
    SheetBuilder common("commonGraphics"), ball("Ball"), gamePlay("gamePlaySpritesheet"),
        shield("ShieldAnimation"), electric("ElectricTrailEffect"), floatingBomb("floatingBomb"),
        bombExplosion("bombExplosion"), rocket("Rocket"), rocketExplosion("rocketExplosion"),
        wind("windAnim"), asteroidBlast("asteroidBlast"), asteroidTrail("asteroidTrail"),
        particles("ParticleEffect"), welcome("welcomeScreenSpriteSheet"), login("loginScreenSpriteSheet"),
        settings("settingScreen"), shop("ShopScreenSpriteSheet"), gameChart("gameChart"),
        raceFriend("raceFriendSpritesheet"), popUp("PopUp"), score("ScoreSpriteSheet");

    drawCommonSheet(s, common);
    drawBallSheets(s, ball, gamePlay, shield, electric);
    drawHazardSheets(s, gamePlay, floatingBomb, bombExplosion, rocket, rocketExplosion, wind, asteroidBlast,
                     asteroidTrail, particles);
    drawHudFrames(s, gamePlay);
    drawMenuSheets(s, welcome, login, settings, shop);
    drawRaceSheets(s, gameChart, raceFriend, popUp);
    drawScoreSheet(s, score);

    common.write(pack, l, {folder(l, "CommonGraphics")});
    ball.write(pack, l, {folder(l, "CommonGraphics")});
    gamePlay.write(pack, l, {folder(l, "GamePlay")});
    shield.write(pack, l, {folder(l, "PowerUps")});
    electric.write(pack, l, {folder(l, "PowerUps")});
    floatingBomb.write(pack, l, {folder(l, "FloatingBombs")});
    bombExplosion.write(pack, l, {folder(l, "FloatingBombs")});
    rocket.write(pack, l, {folder(l, "Rocket")});
    rocketExplosion.write(pack, l, {folder(l, "Rocket")});
    wind.write(pack, l, {folder(l, "WindAnim")});
    asteroidBlast.write(pack, l, {folder(l, "AsteroidBlast")});
    asteroidTrail.write(pack, l, {folder(l, "AsteroidTrail")});
    welcome.write(pack, l, {folder(l)});
    login.write(pack, l, {folder(l)});
    popUp.write(pack, l, {folder(l)});
    settings.write(pack, l, {folder(l, "SettingScreen")});
    if (wideTwin.empty()) {
        shop.write(pack, l, {folder(l, "ShopScreen")});
        score.write(pack, l, {folder(l, "Score")});
        gameChart.write(pack, l, {folder(l, "GameChart")});
        raceFriend.write(pack, l, {folder(l, "GameChart")});
        particles.write(pack, l, {folder(l, "ParticleEffect")});
    } else {
        shop.write(pack, l, {folder(l, "ShopScreen"), folder(wideTwin, "ShopScreen")});
        score.write(pack, l, {folder(l, "Score"), folder(wideTwin, "Score")});
        gameChart.write(pack, l, {folder(l, "GameChart"), folder(wideTwin, "GameChart")});
        raceFriend.write(pack, l, {folder(l, "GameChart"), folder(wideTwin, "GameChart")});
        particles.write(pack, l, {folder(l, "ParticleEffect"), folder(wideTwin, "ParticleEffect")});
    }
    writeCheckered(pack, s, folder(l, "GamePlay"));
    writeTitleAndBoxes(pack, s, folder(l));
}

void writeWidthPictures(Pack& pack, const ArtScale& s) {
    writeBackgrounds(pack, s, s.layout.folder);
    writeScreens(pack, s, s.layout.folder);
}

}  // namespace

void writePicture(Pack& pack, std::string_view layout, const std::string& path, const Canvas& canvas) {
    const bool jpeg = path.size() > 5 && path.ends_with(".jpeg");
    pack.write(path, jpeg ? encodeJpeg(canvas.surface(), 86) : encodePng(canvas.surface()));
    ArtRegistry::of(pack).addPicture(RegisteredPicture{std::string(layout), path, canvas.width(),
                                                       canvas.height(),
                                                       std::make_shared<Canvas>(canvas.thumbnail(128))});
}

void generatePictures(Pack& pack) {
    const ArtScale pad(kLayouts[0]), hd(kLayouts[1]), wide(kLayouts[2]);
    std::vector<std::function<void()>> jobs = {
        [&] { writeLayoutSheets(pack, pad, {}); }, [&] { writeLayoutSheets(pack, hd, wide.layout.folder); },
        [&] { writeWidthPictures(pack, pad); },    [&] { writeWidthPictures(pack, hd); },
        [&] { writeWidthPictures(pack, wide); },   [&] { writeFlags(pack); },
    };
    std::vector<std::exception_ptr> failures(jobs.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        threads.emplace_back([&, i] {
            try {
                jobs[i]();
            } catch (...) {
                failures[i] = std::current_exception();
            }
        });
    }
    for (auto& t : threads) t.join();
    for (const auto& f : failures) {
        if (f) std::rethrow_exception(f);
    }
}

}  // namespace assetgen
