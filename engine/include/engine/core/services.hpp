#pragma once
// The engine's explicit context: one Services object owns every engine service of a run (the
// stage, scheduler, clock, preference store, HTTP client, texture cache...). The application
// builds one at start; a test builds a fresh one and provides only what it needs.
//
// Game code reaches the current context through Services::current(), because the game's own
// design calls its singletons from anywhere; engine code prefers to be handed what it uses.
//
// Modules register their services by type:
//   services.provide<Preferences>(std::make_unique<Preferences>(...));
//   services.get<Preferences>().setInt("k", 1);
// Teardown runs in two steps. First the teardown hooks, newest first, while every service still
// exists: the core's hook ends the scene, so nodes leaving the stage may use any service, even
// one provided lazily after the core (the text input, the font cache). Then the services are
// destroyed in reverse order of provision, so a service may use those provided before it during
// its own destruction.

#include <cassert>
#include <functional>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/main_queue.hpp"

namespace engine {

class Services {
public:
    Services();
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    /// The context most recently constructed and still alive. Asserts that there is one.
    static Services& current();
    static bool hasCurrent();

    /// Takes ownership; replaces a service of the same type (the old one is destroyed first).
    template <class T>
    T& provide(std::unique_ptr<T> service) {
        T& ref = *service;
        put(std::type_index(typeid(T)),
            Holder{service.release(), [](void* p) { delete static_cast<T*>(p); }});
        return ref;
    }

    /// The service of type T; a missing one is a programming error that stops the process with
    /// the service's name (in every build, not only with assertions on).
    template <class T>
    T& get() const {
        void* p = find(std::type_index(typeid(T)));
        if (p == nullptr) missingService(typeid(T).name());
        return *static_cast<T*>(p);
    }

    template <class T>
    T* tryGet() const {
        return static_cast<T*>(find(std::type_index(typeid(T))));
    }

    /// Runs `hook` when the context is destroyed, before any service is (newest hook first).
    void onTeardown(std::function<void()> hook) { teardownHooks_.push_back(std::move(hook)); }

    MainQueue& mainQueue() { return mainQueue_; }

private:
    struct Holder {
        void* object = nullptr;
        void (*destroy)(void*) = nullptr;
    };
    [[noreturn]] static void missingService(const char* typeName);
    void put(std::type_index type, Holder holder);
    void* find(std::type_index type) const;

    std::vector<std::pair<std::type_index, Holder>> services_;
    std::vector<std::function<void()>> teardownHooks_;
    MainQueue mainQueue_;
    Services* previous_ = nullptr;
};

}  // namespace engine
