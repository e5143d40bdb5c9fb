#pragma once
// CMLevelSelectionScreen: the player picks one of the ten balls before a game.
//
// The balls sit on a horizontal carousel (a table view) inside the box. The ball whose cell passes
// the middle of the screen (strictly inside the selection window) becomes the selection: its large
// copy grows and spins above the carousel and the background turns to that ball's level, or to
// the locked background for a ball not unlocked yet, which in mode 1 also shows the score that
// unlocks it. Play on an unlocked ball preloads the 25 level textures behind a loading bar and
// then starts the run with that ball; in a race the run starts at once.

#include <string>
#include <vector>

#include "base/CMLayer.h"
#include "engine/graphics/sprite.hpp"
#include "engine/ui/table_view.hpp"
#include "online/ServerDelegate.h"
#include "shell/CMUtility.h"

namespace engine {
class ProgressTimer;
class Scene;
class Sprite;
class Texture;
}  // namespace engine

class CMLevelSelectionScreen : public CMLayer,
                               public engine::TableViewDataSource,
                               public engine::TableViewDelegate,
                               public ServerDelegate {
public:
    static constexpr int kBallCount = CMUtility::kBallCount;
    static constexpr int kEntryCount = kBallCount + 2;  // a spacer at each end
    /// Textures preloaded before a run: ten grounds, ten skies and five spikes strips.
    static constexpr int kPreloadCount = 25;

    // Tags.
    static constexpr int kBackgroundTag = 0;
    static constexpr int kPlayTag = 1;
    static constexpr int kCloseTag = 2;
    static constexpr int kBoxTag = 5;
    static constexpr int kPlayCaptionTag = 6;
    static constexpr int kPlayReplacementTag = 7;
    static constexpr int kRequirementTag = 10;
    static constexpr int kRequirementExtraTag = 11;
    static constexpr int kLockTag = 12;
    static constexpr int kLoadingBaseTag = 18;
    static constexpr int kLoadingBarTag = 19;
    static constexpr int kLargeBallTagBase = 1000;

    /// Mode 1 shows the unlock requirement of a locked ball; mode 2 hides Play on a locked ball.
    static CMLevelSelectionScreen* create(int mode);
    /// A new scene whose only child is a new screen in `mode` (autoreleased).
    static engine::Scene* createScene(int mode);
    std::string typeName() const override { return "CMLevelSelectionScreen"; }

    void onEnter() override;
    void onExit() override;

    /// Whether a cell at world x counts as centred: strictly inside the selection window.
    static bool isInSelectionWindow(float worldX, float visibleWidth, bool pad);
    /// The textures preloaded before a run, in request order.
    static std::vector<std::string> preloadTextureNames();
    /// The unlock distance of `ball` in "BallUnlockData.plist" ("LevelsDict", "level_<ball>").
    static int unlockScoreFor(int ball);

    void menuCallBack(engine::Ref* sender);
    /// One frame of the selection check.
    void checkSelection(float dt);

    // Table view.
    engine::Size tableCellSizeForIndex(engine::TableView* table, long idx) override;
    engine::Size cellSizeForTable(engine::TableView* table) override;
    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, long idx) override;
    long numberOfCellsInTableView(engine::TableView* table) override;

    void serverResponseComplete(int kind) override;
    void serverListenerResponseFaliure(int kind) override;

    int selectedBall() const { return selected_; }
    bool started() const { return started_; }
    int loadedTextures() const { return loaded_; }
    engine::TableView* carousel() const { return table_; }
    engine::Sprite* entry(int index) const { return entries_[static_cast<std::size_t>(index)]; }
    engine::Sprite* largeBall(int ball) const { return largeBalls_[static_cast<std::size_t>(ball - 1)]; }

private:
    explicit CMLevelSelectionScreen(int mode) : mode_(mode) {}
    std::string ballFrame(int ball) const;
    void buildBox();
    void buildBaseTab();
    void changeBackground();
    void showUnlockRequirement();
    /// The selected ball grows over its own place on the carousel, up to the size that still
    /// leaves its neighbours in view, and its unlock requirement goes with it.
    void growOverSlot(int ball);
    /// The largest scale at which the large ball of `ball`, where it stands, covers neither
    /// carousel ball beside it (1.0 at the most).
    float clearScaleOf(int ball) const;
    void startLoading();
    void textureLoaded(engine::Texture* texture);

    int mode_ = 1;
    int selected_ = 1;
    int lastUnlocked_ = 0;
    bool selecting_ = false;
    bool started_ = false;
    int loaded_ = 0;
    engine::Sprite* background_ = nullptr;  // children of the tree below this screen
    engine::Sprite* box_ = nullptr;
    engine::Node* front_ = nullptr;
    engine::TableView* table_ = nullptr;
    engine::ProgressTimer* loadingBar_ = nullptr;
    std::vector<engine::RefPtr<engine::Sprite>> entryRefs_;  // the carousel entries, moved between cells
    std::vector<engine::Sprite*> entries_;
    std::vector<engine::Sprite*> largeBalls_;
};
