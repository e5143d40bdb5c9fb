/*
 * Keeps one function slot per destination in a single registry and calls the matching slot when a
 * scene is asked for. A setter replaces what its slot held, so the last registration wins.
 */
#include "base/Destinations.h"

#include <utility>

namespace destinations {
namespace {

struct Makers {
    SceneMaker welcome;
    SceneMaker raceLobby;
    NumberedSceneMaker ballSelection;
    NumberedSceneMaker run;
};

// A function-local static is built on first use, so registration works however early it runs.
Makers& makers() {
    static Makers registered;
    return registered;
}

// Calling an empty std::function throws, so an unregistered destination is tested for and gives
// nullptr.
engine::Scene* build(const SceneMaker& maker) {
    return maker ? maker() : nullptr;
}

engine::Scene* build(const NumberedSceneMaker& maker, int number) {
    return maker ? maker(number) : nullptr;
}

}  // namespace

void setWelcome(SceneMaker maker) {
    makers().welcome = std::move(maker);
}
void setRaceLobby(SceneMaker maker) {
    makers().raceLobby = std::move(maker);
}
void setBallSelection(NumberedSceneMaker maker) {
    makers().ballSelection = std::move(maker);
}
void setRun(NumberedSceneMaker maker) {
    makers().run = std::move(maker);
}

engine::Scene* welcome() {
    return build(makers().welcome);
}
engine::Scene* raceLobby() {
    return build(makers().raceLobby);
}
engine::Scene* ballSelection(int mode) {
    return build(makers().ballSelection, mode);
}
engine::Scene* run(int ball) {
    return build(makers().run, ball);
}

}  // namespace destinations
