#pragma once
// HeldRef<T>: an owning reference to an engine object that can be declared, copied and destroyed
// while T is only forward-declared. It keeps the object as an engine::Ref, so the tables of a run
// (ramps, hazards, packs) can sit in the game layer's header without pulling in every class they
// hold; only the code that stores or uses an entry needs T's definition.

#include <utility>

#include "engine/core/ref.hpp"

template <class T>
class HeldRef {
public:
    HeldRef() = default;
    /// Shares ownership of `object` (retains it).
    HeldRef(T* object) : ref_(object) {
        if (ref_ != nullptr) ref_->retain();
    }
    HeldRef(const HeldRef& other) : ref_(other.ref_) {
        if (ref_ != nullptr) ref_->retain();
    }
    HeldRef(HeldRef&& other) noexcept : ref_(std::exchange(other.ref_, nullptr)) {}
    ~HeldRef() { reset(); }

    HeldRef& operator=(const HeldRef& other) {
        if (other.ref_ != nullptr) other.ref_->retain();
        reset();
        ref_ = other.ref_;
        return *this;
    }
    HeldRef& operator=(HeldRef&& other) noexcept {
        if (this != &other) {
            reset();
            ref_ = std::exchange(other.ref_, nullptr);
        }
        return *this;
    }

    T* get() const { return static_cast<T*>(ref_); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return ref_ != nullptr; }

    void reset() {
        if (engine::Ref* old = std::exchange(ref_, nullptr)) old->release();
    }

private:
    engine::Ref* ref_ = nullptr;
};
