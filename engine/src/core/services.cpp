#include "engine/core/services.hpp"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>

namespace engine {
namespace {
Services* g_current = nullptr;
}

Services::Services() : previous_(g_current) {
    g_current = this;
}

Services::~Services() {
    while (!teardownHooks_.empty()) {
        auto hook = std::move(teardownHooks_.back());
        teardownHooks_.pop_back();
        hook();
    }
    for (auto it = services_.rbegin(); it != services_.rend(); ++it) it->second.destroy(it->second.object);
    services_.clear();
    if (g_current == this) g_current = previous_;
}

Services& Services::current() {
    assert(g_current != nullptr && "no engine context: construct engine::Services first");
    return *g_current;
}

bool Services::hasCurrent() {
    return g_current != nullptr;
}

void Services::missingService(const char* typeName) {
    int status = 0;
    char* readable = abi::__cxa_demangle(typeName, nullptr, nullptr, &status);
    std::fprintf(stderr, "engine: the service %s was not provided to this engine context\n",
                 status == 0 && readable ? readable : typeName);
    std::free(readable);
    std::abort();
}

void Services::put(std::type_index type, Holder holder) {
    for (auto it = services_.begin(); it != services_.end(); ++it) {
        if (it->first == type) {
            it->second.destroy(it->second.object);
            services_.erase(it);
            break;
        }
    }
    services_.emplace_back(type, holder);
}

void* Services::find(std::type_index type) const {
    // Within one program a type's name has one address, so comparing addresses finds the service
    // at once; comparing type indexes may compare the names' characters for every service passed,
    // and lookups run many times a frame.
    for (const auto& [key, holder] : services_) {
        if (key.name() == type.name()) return holder.object;
    }
    for (const auto& [key, holder] : services_) {
        if (key == type) return holder.object;
    }
    return nullptr;
}

}  // namespace engine
