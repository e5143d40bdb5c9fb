#include "engine/core/foreground.hpp"

#include "engine/core/services.hpp"

namespace engine {

Foreground& Foreground::current() {
    return Services::current().get<Foreground>();
}

int Foreground::listen(Listener listener) {
    const int id = nextId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void Foreground::remove(int id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void Foreground::announceReturn() {
    // A copy: a listener may change the screen, and with it the listeners.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners) {
        if (listener) listener();
    }
}

}  // namespace engine
