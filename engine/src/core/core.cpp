/*
 * Builds the core services into a Services context and winds them down again. installCore provides
 * them in a fixed order, which Services reverses when it destroys them, and registers shutdownCore
 * to run at teardown. shutdownCore ends the scene and empties the services but leaves them in
 * place.
 */
#include "engine/core/core.hpp"

#include <memory>

#include "engine/core/action_manager.hpp"
#include "engine/core/back_button.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/foreground.hpp"
#include "engine/core/random.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/scheduler.hpp"
#include "engine/core/services.hpp"
#include "engine/core/stage.hpp"
#include "engine/core/touch.hpp"

namespace engine {
namespace {

// The action manager runs first in every scheduler tick.
void tickActions(Scheduler& scheduler, ActionManager& actions) {
    // The lambda holds the manager by reference and its address is the target key, so the manager
    // must live as long as the scheduler can tick.
    scheduler.scheduleUpdate([&actions](float dt) { actions.update(dt); }, &actions,
                             Scheduler::kSystemPriority, false);
}

}  // namespace

void shutdownCore(Services& services) {
    auto& pool = services.get<AutoreleasePool>();
    // Drained before and after the stage ends: first the objects already waiting, then those that
    // ending the scene left in the pool.
    pool.drain();
    services.get<Stage>().end();
    pool.drain();
    services.get<TouchDispatcher>().removeAllEventListeners();
    services.get<ActionManager>().removeAllActions();
    auto& scheduler = services.get<Scheduler>();
    // This drops the action manager's own tick too, hence the new tickActions call.
    scheduler.unscheduleAll();
    // The action manager stays ticked, so the core can run a new scene.
    tickActions(scheduler, services.get<ActionManager>());
    pool.drain();
}

void installCore(Services& services, const CoreOptions& options) {
    services.provide<Clock>(options.clockStart ? std::make_unique<Clock>(*options.clockStart)
                                               : std::make_unique<Clock>());
    // Without a seed the generator starts from its fixed default state, so it gives the same
    // sequence in each run.
    services.provide<Random>(options.seed ? std::make_unique<Random>(*options.seed)
                                          : std::make_unique<Random>());
    auto& scheduler = services.provide<Scheduler>(std::make_unique<Scheduler>());
    auto& actions = services.provide<ActionManager>(std::make_unique<ActionManager>());
    tickActions(scheduler, actions);
    services.provide<TouchDispatcher>(std::make_unique<TouchDispatcher>());
    services.provide<BackButton>(std::make_unique<BackButton>());
    services.provide<Foreground>(std::make_unique<Foreground>());
    auto& stage = services.provide<Stage>(std::make_unique<Stage>());
    stage.setFrameSize(options.frameWidth, options.frameHeight);
    services.provide<AutoreleasePool>(std::make_unique<AutoreleasePool>());
    // The scene ends before any service goes, including those provided after the core.
    services.onTeardown([&services] { shutdownCore(services); });
}

}  // namespace engine
