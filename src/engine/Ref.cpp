/*
 * Keeps the intrusive count: retain and release assert it is live, the last release deletes the
 * object, and autorelease hands one release to the pool.
 */
#include "engine/Ref.h"

#include "engine/AutoreleasePool.h"

#include <cassert>

namespace engine {

Ref::Ref() = default;
Ref::~Ref() = default;

void Ref::retain() {
    assert(referenceCount_ > 0);
    ++referenceCount_;
}

void Ref::release() {
    assert(referenceCount_ > 0);
    if (--referenceCount_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::getInstance()->addObject(this);
    return this;
}

} // namespace engine
