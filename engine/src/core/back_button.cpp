#include "engine/core/back_button.hpp"

#include <algorithm>

#include "engine/core/services.hpp"

namespace engine {

BackButton& BackButton::current() {
    return Services::current().get<BackButton>();
}

int BackButton::push(Handler handler) {
    const int id = nextId_++;
    handlers_.emplace_back(id, std::move(handler));
    return id;
}

void BackButton::remove(int id) {
    std::erase_if(handlers_, [id](const auto& entry) { return entry.first == id; });
}

bool BackButton::press() {
    // A copy: a handler may push or remove handlers (a screen replaced on back).
    const auto handlers = handlers_;
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
        if (it->second && it->second()) return true;
    }
    return false;
}

}  // namespace engine
