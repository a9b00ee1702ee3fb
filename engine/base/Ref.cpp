// Reference counting and the per-frame autorelease pool.
#include "engine/base/Ref.h"

#include <algorithm>
#include <string>

#include "engine/base/Log.h"

namespace engine {

std::atomic<long> Ref::live_{0};

Ref::Ref() {
    live_.fetch_add(1);
}

Ref::~Ref() {
    live_.fetch_sub(1);
}

namespace {
// No object has this many holders; a count beyond it is memory that is no live object's.
constexpr unsigned kMostReferences = 1u << 30;

// Always on, in every build: a count of 0 would wrap (the object then leaks, or a later release
// frees it twice) and a dying object handed to a new holder is a use after free.
void checkCount(const char* call, unsigned count) {
    if (count == 0)
        log::fatal(std::string("Ref::") + call +
                   ": the object has no reference left (it is being destroyed or is gone)");
    if (count > kMostReferences)
        log::fatal(std::string("Ref::") + call + ": a reference count of " + std::to_string(count) +
                   " is no live object's");
}
}  // namespace

void Ref::retain() {
    checkCount("retain", referenceCount_);
    ++referenceCount_;
}

void Ref::release() {
    checkCount("release", referenceCount_);
    if (--referenceCount_ == 0) delete this;
}

Ref* Ref::autorelease() {
    checkCount("autorelease", referenceCount_);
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
