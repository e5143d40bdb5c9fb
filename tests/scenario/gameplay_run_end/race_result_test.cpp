// The game over of a race whose opponent had already raced: both players side by side with their
// times and names, the winner's fireworks over the winner's side, "Tie" when the times are equal.
// A real run on the real asset pack; the server's answer to the race result (kind 5, whose "score"
// is the player's time) is delivered to the layer as the server client would.

#include <vector>

#include "engine/graphics/particle_system.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/ui/label.hpp"
#include "gameplay/CMGameLayer.h"
#include "online/CMCurrentGameData.h"
#include "online/ServerListener.h"
#include "overlays/CMGameOverLayer.h"
#include "shell/User.h"
#include "widget_world.hpp"

namespace {

// Every label text below `node`.
void collectTexts(const engine::Node* node, std::vector<std::string>& texts) {
    if (const auto* label = dynamic_cast<const engine::Label*>(node)) texts.push_back(label->getString());
    for (const engine::Node* child : node->getChildren()) collectTexts(child, texts);
}

bool shows(const engine::Node* node, const std::string& text) {
    std::vector<std::string> texts;
    collectTexts(node, texts);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class RaceResult : public widgets::WidgetWorld {
protected:
    RaceResult() {
        CMCurrentGameData::purgeShared();
        ServerListener::purgeInstance();
        CMUtility::addSpriteSheet("Ball");
        CMUtility::gameType = 1;
        CMUtility::raceType = 11;
        User::shared()->setUserID(7);
        User::shared()->setUserName("Bea");
        User::shared()->setUserFacebookId("");
    }
    ~RaceResult() override {
        CMUtility::gameType = 0;
        ServerListener::getInstance()->setServerDelegate(nullptr);
    }

    /// A race of ball 1 ended; Ann had raced `theirs` seconds and the server took ours as `mine`.
    /// Returns the game over's box once the results are up and `frames` more have run.
    engine::Node* raceEnded(int mine, int theirs, int frames) {
        CMCurrentGameData* game = CMCurrentGameData::shared();
        game->setchallengeAcceptanceStatus(1);
        game->setopponentScores(theirs);
        game->setopponentUserName("Ann");
        game->setopponentFacebookId("");
        engine::Scene* scene = CMGameLayer::createScene(1);
        context.stage().runWithScene(scene);
        context.runFrames(1);
        auto* layer = dynamic_cast<CMGameLayer*>(scene->getChildren().front());
        EXPECT_NE(layer, nullptr);
        if (layer == nullptr) return nullptr;
        // The run starts and the race is over at once, by the one path every end of a run takes.
        layer->initilatizeGameComponents();
        layer->runState().raceFinished = true;
        layer->addGameOverScreen(kGameOverTypeDefault, false);
        for (engine::Node* child : layer->getChildren()) {
            if (auto* found = dynamic_cast<CMGameOverLayer*>(child)) gameOver = found;
        }
        EXPECT_NE(gameOver, nullptr);
        if (gameOver == nullptr) return nullptr;
        CMUtility::setUserScore(mine);
        gameOver->serverResponseComplete(CMGameOverLayer::kSendChallengeRequest);
        context.runFrames(frames);
        for (engine::Node* child : gameOver->getChildren()) {
            if (dynamic_cast<engine::Sprite*>(child) != nullptr) return child;
        }
        return nullptr;
    }

    CMGameOverLayer* gameOver = nullptr;
};

TEST_F(RaceResult, BothPlayersSideBySideWithTheWinnersFireworks) {
    const struct {
        const char* name;
        int mine;
        int theirs;
        const char* timeShown;
        bool tie;
        float fireworksFrom, fireworksTo;  // fractions of the box's width
    } cases[] = {
        {"the lower time wins: fireworks on the player's side", 40, 50, "00 : 40", false, 0.1f, 0.4f},
        {"a higher time loses: fireworks on the opponent's side", 75, 50, "01 : 15", false, 0.6f, 0.9f},
        {"equal times: a tie and no fireworks", 45, 45, "00 : 45", true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Node* box = raceEnded(c.mine, c.theirs, 130);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        for (const char* text : {"Game Completed", "Bea", "Ann", "Done"})
            EXPECT_TRUE(shows(box, text)) << text;
        EXPECT_TRUE(shows(box, c.timeShown));
        EXPECT_EQ(shows(box, "Tie"), c.tie);
        EXPECT_FALSE(shows(box, "Challenge Sent"));

        // The two pictures' frames, the player's on the left: green for the winner, red for the loser.
        std::vector<engine::Node*> pictures;
        std::vector<engine::Node*> fireworks;
        for (engine::Node* child : box->getChildren()) {
            if (child->getTag() == CMUtility::kProfileFrameTag) pictures.push_back(child);
            if (dynamic_cast<engine::ParticleSystem*>(child) != nullptr) fireworks.push_back(child);
        }
        ASSERT_EQ(pictures.size(), 2u);
        EXPECT_LT(pictures[0]->getPositionX(), pictures[1]->getPositionX());
        if (c.tie) {
            EXPECT_TRUE(fireworks.empty());
            continue;
        }
        const bool won = c.mine < c.theirs;
        EXPECT_EQ(pictures[0]->getColor(), won ? engine::Color3B::GREEN : engine::Color3B::RED);
        EXPECT_EQ(pictures[1]->getColor(), won ? engine::Color3B::RED : engine::Color3B::GREEN);
        // A burst a second: two by now, three effects each.
        ASSERT_GE(fireworks.size(), 3u);
        const float width = box->getContentSize().width;
        for (const engine::Node* burst : fireworks) {
            EXPECT_GE(burst->getPositionX(), c.fireworksFrom * width);
            EXPECT_LE(burst->getPositionX(), c.fireworksTo * width);
        }
    }
}

}  // namespace
