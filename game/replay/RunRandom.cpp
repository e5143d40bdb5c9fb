#include "replay/RunRandom.h"

#include <cassert>

namespace {

RunRandom* innermost = nullptr;

}  // namespace

RunRandom::RunRandom(std::uint64_t seed) : seed_(seed), previous_(innermost) {
    stream_.setState(seed);
    innermost = this;
}

RunRandom::~RunRandom() {
    assert(innermost == this && "RunRandom scopes must end in the reverse order of their making");
    innermost = previous_;
}

engine::Random& RunRandom::source() {
    return innermost != nullptr ? innermost->stream_ : engine::Random::current();
}

RunRandom* RunRandom::active() {
    return innermost;
}
