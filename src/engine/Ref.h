#pragma once

#include <utility>

namespace engine {

// Intrusive reference count. An object starts with a count of 1, owned by its creator;
// autorelease() hands that reference to the current pool, which releases it after the frame.
class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain();
    void release();
    Ref* autorelease();
    unsigned int getReferenceCount() const { return referenceCount_; }

protected:
    Ref();

private:
    unsigned int referenceCount_ = 1;
};

// A retaining smart pointer for members and containers.
template <typename T> class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    RefPtr(T* p) : p_(p) {
        if (p_) p_->retain();
    }
    RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
    RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <typename U> RefPtr(const RefPtr<U>& o) : RefPtr(o.get()) {}
    ~RefPtr() {
        if (p_) p_->release();
    }
    RefPtr& operator=(RefPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    operator T*() const { return p_; }

private:
    T* p_ = nullptr;
};

// The engine's create(): construct, init(), autorelease; null when init() fails.
template <typename T, typename... Args> T* createRef(Args&&... args) {
    T* p = new T(std::forward<Args>(args)...);
    if (p->init()) {
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}

} // namespace engine
