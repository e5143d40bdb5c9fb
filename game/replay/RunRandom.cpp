#include "replay/RunRandom.h"

namespace {

// The live streams form a list from the newest back to the oldest.
RunRandom* newest = nullptr;

}  // namespace

RunRandom::RunRandom(const RunSeed& fields) : fields_(fields), seed_(fields.value()), older_(newest) {
    stream_.setState(seed_);
    if (older_ != nullptr) older_->newer_ = this;
    newest = this;
}

RunRandom::~RunRandom() {
    if (older_ != nullptr) older_->newer_ = newer_;
    if (newer_ != nullptr)
        newer_->older_ = older_;
    else
        newest = older_;
}

engine::Random& RunRandom::source() {
    return newest != nullptr ? newest->stream_ : engine::Random::current();
}

RunRandom* RunRandom::active() {
    return newest;
}
