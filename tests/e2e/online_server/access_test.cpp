// Who may act for whom, as the game's own client meets it on the reference server: requests carry
// the token of the login on this device, so they act for that player only; a logout ends the token.

#include "reference_fixture.hpp"

namespace online_e2e {
namespace {

class Access : public ReferenceServerTest {
protected:
    /// `challenger` creates a race against the guest `opponent` and sends a time, as the screens do.
    int challenge(Player& challenger, const Player& opponent) {
        become(challenger);
        EXPECT_EQ(call(kRequestCreateGameWithGuest, {challenger.idText(), opponent.idText(), "", "2"}),
                  Calls{"complete 3"});
        const int game = CMCurrentGameData::shared()->getcurrentGameId();
        EXPECT_EQ(call(kRequestSendChallenge,
                       {challenger.idText(), "", "", "", "50", "50", "11", std::to_string(game), "1"}),
                  Calls{"complete 5"});
        return game;
    }

    /// The delegate's calls and the server's message of one refused exchange.
    std::pair<Calls, std::string> refusal(int kind, const online::RequestArguments& args) {
        const Calls calls = call(kind, args);
        return {calls, delegate_.flagAtFailure ? delegate_.messageAtFailure : std::string("<no message>")};
    }

    Player ann{"Ann", "device-ann"};
    Player bea{"Bea", "device-bea"};
    Player cid{"Cid", "device-cid"};
};

TEST_F(Access, ADeviceActsOnlyForThePlayerLoggedInOnIt) {
    become(ann);
    become(bea);
    EXPECT_FALSE(CMUtility::getLoginToken().empty());
    const auto seen = refusal(kRequestGetAllGames, {ann.idText()});
    EXPECT_EQ(seen.first, Calls{"failure 9"});
    EXPECT_EQ(seen.second, "This login belongs to another player, please log in again");
    EXPECT_EQ(call(kRequestGetAllGames, {bea.idText()}), Calls{"complete 9"}) << "Bea's own list";
    // A profile is anyone's to look at.
    EXPECT_EQ(call(kRequestGetUserGameStatus, {ann.idText()}), Calls{"complete 25"});
}

TEST_F(Access, OnlyTheOpponentDeclinesAChallenge) {
    become(bea);
    become(cid);
    const int game = challenge(ann, bea);
    const online::RequestArguments byAnn = {ann.idText(), "", "", "", "", "", "", std::to_string(game)};
    EXPECT_EQ(refusal(kRequestDeclineChallenge, byAnn),
              std::make_pair(Calls{"failure 7"}, std::string("This challenge is not yours to decline")));
    become(cid);
    const online::RequestArguments byCid = {cid.idText(), "", "", "", "", "", "", std::to_string(game)};
    EXPECT_EQ(refusal(kRequestDeclineChallenge, byCid),
              std::make_pair(Calls{"failure 7"}, std::string("This race belongs to other players")));
    become(bea);
    const online::RequestArguments byBea = {bea.idText(), "", "", "", "", "", "", std::to_string(game)};
    EXPECT_EQ(call(kRequestDeclineChallenge, byBea), Calls{"complete 7"});
}

TEST_F(Access, ALogoutEndsTheDevicesToken) {
    become(ann);
    const std::string token = CMUtility::getLoginToken();
    ASSERT_EQ(call(kRequestLogout, {ann.idText(), "push-device-ann"}), Calls{"complete 27"});
    EXPECT_EQ(CMUtility::getLoginToken(), "") << "the device forgets it";
    // A copy of the old token serves nothing.
    CMUtility::setLoginToken(token);
    EXPECT_EQ(refusal(kRequestGetBadge, {ann.idText()}),
              std::make_pair(Calls{"failure 17"}, std::string("You have logged out, please log in again")));
    CMUtility::setLoginToken("");
    // But the settings still store the lives right after the server confirmed the logout, once.
    EXPECT_EQ(call(kRequestSetLife, {ann.idText(), "7"}), Calls{"complete 24"});
    EXPECT_EQ(refusal(kRequestSetLife, {ann.idText(), "8"}),
              std::make_pair(Calls{"failure 24"}, std::string("Please log in to continue")));
    // Logging in again gives the device a new token, and the lives kept at the logout.
    become(ann);
    EXPECT_NE(CMUtility::getLoginToken(), token);
    EXPECT_EQ(CMUtility::getNumberOfLives(), 7);
    EXPECT_EQ(call(kRequestGetBadge, {ann.idText()}), Calls{"complete 17"});
}

}  // namespace
}  // namespace online_e2e
