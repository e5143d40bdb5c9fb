// The caption of the HUD's lives box as the lives clock ticks: "life" for one, "lives" from two to
// nine, the full line at ten, and nothing new for no life at all.

#include "engine/ui/label.hpp"
#include "field_world.hpp"
#include "shell/PrefKeys.h"

namespace {

using field::FieldWorld;

class LivesBox : public FieldWorld {};

TEST_F(LivesBox, TheCaptionFollowsTheLivesFromOneToTen) {
    startRun();
    CMHudLayer* hud = layer->hud();
    ASSERT_NE(hud, nullptr);
    hud->addTimeLeftLabel();
    engine::Node* box = hud->getChildByTag(CMHudLayer::kLivesBoxTag);
    ASSERT_NE(box, nullptr);
    auto* caption = dynamic_cast<engine::Label*>(box->getChildByTag(CMHudLayer::kNewLifeLabelTag));
    ASSERT_NE(caption, nullptr);

    struct Case {
        int lives;
        const char* caption;
    };
    // In order: each case starts from the caption the one before it left.
    const Case cases[] = {
        {2, "You have 2 lives"}, {9, "You have 9 lives"}, {10, "All lives are fully charged"},
        {1, "You have 1 life"},  {0, "You have 1 life"},  // no life: the caption stays as it was
        {3, "You have 3 lives"},
    };
    for (const Case& c : cases) {
        services.get<engine::Preferences>().setInt(PrefKey::kLives, c.lives);
        hud->updateTimerLabel(4, 59);
        EXPECT_EQ(caption->getString(), c.caption) << c.lives << " lives";
    }
}

}  // namespace
