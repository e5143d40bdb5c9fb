#pragma once
// CMPopLayer, the create-race screen: asks for the opponent and the race type. In mode 0 the
// opponent is a Facebook friend found by typing in the friend box (live search over the friend
// list), in mode 1 a guest user found the same way over the guest list (fetched on entry, request
// 8); in mode 2 the opponent is already fixed (a random opponent or a rematch) and only the race
// type is chosen. The two drop-down lists are CMTableView widgets: the race types, which fold open
// and shut with its arrow, and the names, which typing fills and the friend arrow fills with the
// recent searches.
//
// OK with no race type or (modes 0 and 1) an empty name sends nothing: the missing caption blinks
// red. Otherwise it creates the game (requests 2 and 3; in mode 2 the game exists already) and the
// versus screen follows.

#include <string>

#include "base/CMLayer.h"
#include "engine/core/ref.hpp"
#include "engine/ui/edit_box.hpp"
#include "online/CMFacebookFriendsData.h"
#include "online/ServerDelegate.h"

namespace engine {
class Label;
class Scene;
class Sprite;
}  // namespace engine

class CMTableView;

/// The create-race screen's mode.
enum PopUpType : int {
    kPopUpFacebookFriend = 0,
    kPopUpGuestUser = 1,
    kPopUpOpponentFixed = 2,
};

class CMPopLayer : public CMLayer, public engine::EditBoxDelegate, public ServerDelegate {
public:
    static constexpr int kTitleTag = 0;
    static constexpr int kRaceChoiceTag = 0;  ///< the chosen race type's label in the race box
    static constexpr int kRaceCaptionTag = 6177;
    static constexpr int kRaceArrowTag = 6175;
    static constexpr int kFriendCaptionTag = 6178;
    static constexpr int kFriendArrowTag = 6174;
    static constexpr int kEditBoxTag = 6176;
    static constexpr int kOkTag = 6172;
    static constexpr int kCancelTag = 6171;
    static constexpr int kBlinkActionTag = 6179;
    static constexpr int kRaceBoxTag = 6180;
    static constexpr int kFriendBoxTag = 6181;
    /// The font of the edit box's text while the player types or has typed.
    static constexpr const char* kTypedFont = "iskpotab.ttf";
    static constexpr float kTypedFontSize = 40;

    static engine::Scene* createScene(PopUpType mode);
    static CMPopLayer* create(PopUpType mode);
    ~CMPopLayer() override;
    std::string typeName() const override { return "CMPopLayer"; }
    using CMLayer::init;
    bool init(PopUpType mode);
    void onEnter() override;
    void onExit() override;

    /// Builds the screen's content in `box`.
    void addMenuItemSprite(engine::Node* box);
    void menuCallBack(engine::Ref* sender);

    // Edit-box delegate.
    void editBoxEditingDidBegin(engine::EditBox*) override {}
    void editBoxTextChanged(engine::EditBox* box, const std::string& text) override;
    void editBoxEditingDidEnd(engine::EditBox* box) override;
    void editBoxReturn(engine::EditBox* box) override;

    /// A row of the name list was touched: the name goes into the edit box and becomes the opponent.
    void updateEditBoxWithSelectedFriendName(const std::string& name, long index, FriendsList list);
    /// Whether OK may proceed: a race type chosen, and in modes 0 and 1 a non-empty name.
    bool checkStatus() const;
    /// Opens or folds the race list, a step a frame.
    void showDropDownList(bool open);
    void updateTableViewSize(float dt);
    /// The captions go white when their choice is made, else blink red three times in a second.
    void changeColorOfSelectRaceLabel();
    void changeColorOfSelectFriendLabel();

    void serverResponseComplete(int kind) override;
    void serverListenerResponseFaliure(int kind) override;
    void serverResponseCompleteWithGuestName(std::string first, std::string second, int listKind,
                                             FriendsList list) override;

    PopUpType mode() const { return mode_; }
    const std::string& opponentName() const { return opponentName_; }
    const std::string& opponentId() const { return opponentId_; }
    const FriendsList& searchBase() const { return searchBase_; }
    void setSearchBase(FriendsList list) { searchBase_ = std::move(list); }
    const FriendsList& results() const { return results_; }
    bool isRaceListOpen() const { return raceListOpen_; }
    void setRaceListOpen(bool open) { raceListOpen_ = open; }
    bool isRecentSearchesOpen() const { return recentSearchesOpen_; }
    engine::Sprite* box() const { return box_; }
    engine::Sprite* raceBox() const { return raceBox_; }
    engine::Sprite* friendBox() const { return friendBox_; }
    engine::EditBox* editBox() const { return editBox_; }
    CMTableView* raceList() const { return raceList_.get(); }
    CMTableView* friendList() const { return friendList_.get(); }

private:
    CMPopLayer() = default;
    void blinkCaption(int tag, engine::Node* holder, bool chosen);
    void createGame(int kind, const char* opponentType);
    std::string editText() const;

    PopUpType mode_ = kPopUpFacebookFriend;
    std::string opponentName_ = " ";
    std::string opponentId_ = " ";
    bool picked_ = false;
    bool recentSearchesOpen_ = false;
    bool raceListOpen_ = false;
    engine::Sprite* box_ = nullptr;  // children of the screen
    engine::Sprite* friendBox_ = nullptr;
    engine::Sprite* raceBox_ = nullptr;
    engine::EditBox* editBox_ = nullptr;
    engine::RefPtr<CMTableView> friendList_;
    engine::RefPtr<CMTableView> raceList_;
    engine::Size raceListTarget_;
    FriendsList friends_;
    FriendsList searchBase_;
    FriendsList results_;
};

/// The create-race screen by the name of what it does.
using CMCreateGameScreen = CMPopLayer;
