#pragma once
// CMCreateGamePopUp, the versus screen: both players' pictures, names and level titles side by
// side with "VS", and "Continue" to the ball selection in race mode. A picture not downloaded yet
// shows the blank face for as long as the screen stays.

#include "base/CMLayer.h"

namespace engine {
class Scene;
class Sprite;
}  // namespace engine

class CMCreateGamePopUp : public CMLayer {
public:
    static constexpr int kVsTag = 1;
    static constexpr int kNameTag = 1;
    static constexpr int kContinueTag = 20;
    static constexpr int kLevelTitleTag = 21;
    static constexpr int kUserPictureTag = 22;
    static constexpr int kOpponentPictureTag = 23;
    /// The ball selection screen's race mode.
    static constexpr int kBallSelectionRaceMode = 2;

    static engine::Scene* createScene();
    static CMCreateGamePopUp* create();
    std::string typeName() const override { return "CMCreateGamePopUp"; }
    void onEnter() override;
    void onExit() override;

    void menuCallBack(engine::Ref* sender);
    /// Scheduled every frame; each draws its side once and unschedules itself.
    void addUserProfilePic(float dt);
    void addOpponentProfilePic(float dt);
    void addNameLabel(engine::Vec2 position, const std::string& name);

    engine::Sprite* box() const { return box_; }
    engine::Sprite* userPicture() const { return userPicture_; }
    engine::Sprite* opponentPicture() const { return opponentPicture_; }

private:
    CMCreateGamePopUp() = default;
    engine::Sprite* addSide(const std::string& facebookId, float x, const std::string& name, int bestScore,
                            int tag);

    engine::Sprite* box_ = nullptr;  // children of the screen and the box
    engine::Sprite* userPicture_ = nullptr;
    engine::Sprite* opponentPicture_ = nullptr;
};
