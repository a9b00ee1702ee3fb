// Reference counting for engine objects: create() hands out an object with one pending release
// that the autorelease pool drops at the end of the frame, unless a holder has retained it.
#pragma once

#include <atomic>
#include <cstddef>
#include <utility>
#include <vector>

namespace engine {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    // Retaining, releasing or autoreleasing an object with no reference left (one being
    // destroyed, or gone) is checked in every build: the message goes to standard error and the
    // process aborts, rather than a count wrapping round. The check is one comparison inline;
    // only a failing one calls out.
    void retain() {
        if (!isLiveCount(referenceCount_)) [[unlikely]]
            countFault("retain", referenceCount_);
        ++referenceCount_;
    }
    // Drops one reference; the object is deleted when the last one goes.
    void release() {
        if (!isLiveCount(referenceCount_)) [[unlikely]]
            countFault("release", referenceCount_);
        if (--referenceCount_ == 0) delete this;
    }
    // Hands one reference to the current autorelease pool, which releases it at the end of the
    // frame.
    Ref* autorelease();
    unsigned getReferenceCount() const { return referenceCount_; }

    // Objects alive in the process; tests use it to prove that nothing leaked.
    static long liveCount() { return live_.load(); }

protected:
    Ref() { live_.fetch_add(1, std::memory_order_relaxed); }
    virtual ~Ref() { live_.fetch_sub(1, std::memory_order_relaxed); }

private:
    // No object has this many holders; a count beyond it is memory that is no live object's.
    static constexpr unsigned kMostReferences = 1u << 30;
    // 1..kMostReferences; a count of 0 wraps round to the largest value and fails too.
    static bool isLiveCount(unsigned count) { return count - 1 < kMostReferences; }
    // Logs what went wrong and aborts.
    [[noreturn]] static void countFault(const char* call, unsigned count);

    unsigned referenceCount_ = 1;
    static std::atomic<long> live_;
};

// The pool of pending releases. The director clears it once per frame, after the frame's work.
class AutoreleasePool {
public:
    static AutoreleasePool& current();
    void add(Ref* object) { objects_.push_back(object); }
    // Releases every pending object, including ones added while clearing.
    void clear();
    bool contains(const Ref* object) const;
    std::size_t size() const { return objects_.size(); }

private:
    std::vector<Ref*> objects_;
};

// A holding reference: retains what it points to and releases it when reset or destroyed.
template <typename T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    RefPtr(T* object) : object_(object) {
        if (object_) object_->retain();
    }
    RefPtr(const RefPtr& other) : RefPtr(other.object_) {}
    RefPtr(RefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    template <typename U>
    RefPtr(const RefPtr<U>& other) : RefPtr(other.get()) {}
    ~RefPtr() { reset(); }

    RefPtr& operator=(const RefPtr& other) { return *this = other.object_; }
    RefPtr& operator=(RefPtr&& other) noexcept {
        if (this != &other) {
            reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    RefPtr& operator=(T* object) {
        if (object) object->retain();  // before releasing, in case both are the same object
        reset();
        object_ = object;
        return *this;
    }

    void reset() {
        if (T* old = std::exchange(object_, nullptr)) old->release();
    }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    operator T*() const { return object_; }

private:
    T* object_ = nullptr;
};

// Builds the standard create(): construct, init(args...), autorelease; null when init fails.
template <typename T, typename... Args>
T* makeAutoreleased(Args&&... args) {
    T* object = new T();
    if (!object->init(std::forward<Args>(args)...)) {
        object->release();
        return nullptr;
    }
    object->autorelease();
    return object;
}

}  // namespace engine
