// Reference counting and the per-frame autorelease pool.
#include "engine/base/Ref.h"

#include <algorithm>
#include <string>

#include "engine/base/Log.h"

namespace engine {

std::atomic<long> Ref::live_{0};

// Always on, in every build: a count of 0 would wrap (the object then leaks, or a later release
// frees it twice) and a dying object handed to a new holder is a use after free.
void Ref::countFault(const char* call, unsigned count) {
    if (count == 0)
        log::fatal(std::string("Ref::") + call +
                   ": the object has no reference left (it is being destroyed or is gone)");
    log::fatal(std::string("Ref::") + call + ": a reference count of " + std::to_string(count) +
               " is no live object's");
}

Ref* Ref::autorelease() {
    if (!isLiveCount(referenceCount_)) [[unlikely]]
        countFault("autorelease", referenceCount_);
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
