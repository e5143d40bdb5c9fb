#pragma once
// Every action kind of the engine, and the manager that runs them.

#include "engine/core/action_base.hpp"      // IWYU pragma: export
#include "engine/core/action_ease.hpp"      // IWYU pragma: export
#include "engine/core/action_instant.hpp"   // IWYU pragma: export
#include "engine/core/action_interval.hpp"  // IWYU pragma: export
#include "engine/core/action_manager.hpp"   // IWYU pragma: export
#include "engine/core/animation.hpp"        // IWYU pragma: export
