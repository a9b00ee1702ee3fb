// Reference counting and the per-frame autorelease pool.
#include "engine/base/Ref.h"

#include <algorithm>
#include <cassert>

namespace engine {

std::atomic<long> Ref::live_{0};

Ref::Ref() {
    live_.fetch_add(1);
}

Ref::~Ref() {
    live_.fetch_sub(1);
}

void Ref::retain() {
    assert(referenceCount_ > 0);
    ++referenceCount_;
}

void Ref::release() {
    assert(referenceCount_ > 0);
    if (--referenceCount_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::current().add(this);
    return this;
}

AutoreleasePool& AutoreleasePool::current() {
    // All engine objects live on the main thread, so one pool serves the process.
    static AutoreleasePool pool;
    return pool;
}

void AutoreleasePool::clear() {
    // A release may destroy an object whose destructor autoreleases others: keep going until empty.
    while (!objects_.empty()) {
        std::vector<Ref*> batch;
        batch.swap(objects_);
        for (Ref* object : batch) object->release();
    }
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

}  // namespace engine
