#pragma once
// CMProfilePicLayer: the modal card of a player's profile: picture, name and flag, level title,
// best score, rank, win percentage and race record. It reads its record once, when it enters the
// stage, so the record may be released right after the card has been added.

#include "base/CMLayer.h"
#include "engine/core/ref.hpp"
#include "online/CMProfileData.h"
#include "online/ServerDelegate.h"

class CMProfilePicLayer : public CMLayer, public ServerDelegate {
public:
    static constexpr int kBackdropTag = 9;
    static constexpr int kCloseTag = 11;
    static constexpr int kWinPercentageTag = 12;
    static constexpr int kRaceRecordTag = 13;
    static constexpr int kNameTag = 14;
    static constexpr int kBestTag = 15;
    static constexpr int kRankTag = 16;
    static constexpr int kLevelTag = 17;

    static CMProfilePicLayer* create();
    std::string typeName() const override { return "CMProfilePicLayer"; }
    /// Keeps the record; the card is built when the layer enters the stage.
    void initWithProfileLayer(CMProfileData* profile);
    void onEnter() override;

    void menuCallBack(engine::Ref* sender);
    void serverResponseComplete(int) override {}
    void serverListenerResponseFaliure(int) override {}
    void serverResponseCompleteWithGuestName(std::string, std::string, int, FriendsList) override {}

private:
    CMProfilePicLayer() = default;
    void buildCard();

    engine::RefPtr<CMProfileData> profile_;
    bool built_ = false;
};
