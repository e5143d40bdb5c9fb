#pragma once
// Reference counting with autorelease.
//
// Every engine object that lives in the scene graph or is shared between owners derives from Ref.
// A Ref starts with a count of 1, owned by whoever called `new`. `release()` at count 1 deletes it.
//
// Objects made by a static `X::create(...)` come back autoreleased: count 1, that reference held
// by the AutoreleasePool of the current engine context. The stage drains the pool after every
// frame: each pending object gets exactly one release(). Adding an object to a parent (or any
// engine container, or a RefPtr) retains it, so it survives the drain; an object nobody retained
// is freed by the drain.
//
// Ownership in engine containers is expressed with RefPtr<T>, an intrusive smart pointer.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    /// Adds one owner.
    void retain();
    /// Drops one owner; the last release deletes the object.
    void release();
    /// Hands one reference to the current context's AutoreleasePool, which releases it at the
    /// end of the frame. Returns this, for `return obj->autorelease();` style code.
    Ref* autorelease();
    unsigned referenceCount() const { return count_; }

protected:
    Ref() = default;

private:
    unsigned count_ = 1;
};

/// The pool of pending releases of one engine context (a service; Stage drains it each frame).
class AutoreleasePool {
public:
    AutoreleasePool() = default;
    /// Drains what is left, so autoreleased objects never leak with the context.
    ~AutoreleasePool();
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    /// The pool of Services::current(); nullptr when there is no context or no pool.
    static AutoreleasePool* current();

    /// Takes over one reference of `object`; the same object may be added several times.
    void addObject(Ref* object);
    /// Releases every pending object once. Objects autoreleased while draining (by destructors)
    /// are drained too before this returns.
    void drain();
    std::size_t size() const { return objects_.size(); }
    bool contains(const Ref* object) const;

private:
    std::vector<Ref*> objects_;
};

/// Finishes a static create(): autoreleases `object` when `initialised`, otherwise deletes it and
/// returns nullptr. Usage: `auto* n = new Node(); return finishCreate(n, n->init());`
template <class T>
T* finishCreate(T* object, bool initialised) {
    if (!initialised) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

/// Intrusive owning pointer: retains what it points to and releases it when it lets go.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    /// Shares ownership of `p` (retains it).
    RefPtr(T* p) : p_(p) {
        if (p_) p_->retain();
    }
    RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
    RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
    RefPtr(const RefPtr<U>& o) : RefPtr(o.get()) {}
    ~RefPtr() {
        if (p_) p_->release();
    }

    RefPtr& operator=(const RefPtr& o) {
        reset(o.p_);
        return *this;
    }
    RefPtr& operator=(RefPtr&& o) noexcept {
        if (this != &o) {
            T* old = std::exchange(p_, std::exchange(o.p_, nullptr));
            if (old) old->release();
        }
        return *this;
    }
    RefPtr& operator=(T* p) {
        reset(p);
        return *this;
    }

    /// Takes over a reference the caller already owns (no retain), e.g. from `new`.
    static RefPtr adopt(T* p) {
        RefPtr r;
        r.p_ = p;
        return r;
    }

    /// Points at `p` (retained) and releases the previous object, in that order, so resetting to
    /// the same object is safe.
    void reset(T* p = nullptr) {
        if (p) p->retain();
        T* old = std::exchange(p_, p);
        if (old) old->release();
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    /// Converts to the raw pointer, so `if (ptr)`, comparisons and passing to T* parameters work.
    operator T*() const { return p_; }

private:
    T* p_ = nullptr;
};

}  // namespace engine
