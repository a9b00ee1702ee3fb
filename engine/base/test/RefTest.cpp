// Reference counting: pending releases, holders, and pools that grow while they are cleared.
#include <gtest/gtest.h>

#include "engine/base/Ref.h"

using engine::AutoreleasePool;
using engine::Ref;
using engine::RefPtr;

namespace {

// Exercises the life of counted objects: creation with a pending release, holders, and clearing of
// the pool. Each test notes the live count at its start and compares against it, so objects alive
// elsewhere don't matter. The pool is shared by the whole process, so each test that leaves
// releases pending clears it before its last check.
struct Thing : Ref {
    bool init(int v) {
        value = v;
        return v >= 0;
    }
    int value = 0;
    RefPtr<Thing> child;  // a holder inside an object
};

Thing* createThing(int v) {
    return engine::makeAutoreleased<Thing>(v);
}

TEST(Ref, CreatedObjectLivesUntilTheEndOfTheFrameUnlessRetained) {
    long before = Ref::liveCount();
    Thing* dropped = createThing(1);
    Thing* kept = createThing(2);
    // The count is now 2, so the clear takes this object to 1 while the other drops from 1 to 0
    // and is deleted.
    kept->retain();
    EXPECT_EQ(dropped->getReferenceCount(), 1u);
    EXPECT_TRUE(AutoreleasePool::current().contains(dropped));
    AutoreleasePool::current().clear();
    EXPECT_EQ(Ref::liveCount(), before + 1);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
    EXPECT_EQ(Ref::liveCount(), before);
}

TEST(Ref, FailedInitGivesNullAndLeaksNothing) {
    long before = Ref::liveCount();
    EXPECT_EQ(createThing(-1), nullptr);
    // A failed init releases the object before it is handed to the pool, so nothing is pending.
    EXPECT_EQ(AutoreleasePool::current().size(), 0u);
    EXPECT_EQ(Ref::liveCount(), before);
}

TEST(Ref, RefPtrHoldsAndReleasesAcrossAssignments) {
    long before = Ref::liveCount();
    {
        RefPtr<Thing> a = createThing(1);
        RefPtr<Thing> b = a;
        EXPECT_EQ(a->getReferenceCount(), 3u);  // two holders and the pending release
        AutoreleasePool::current().clear();
        EXPECT_EQ(a->getReferenceCount(), 2u);
        a = a.get();  // self-assignment keeps the object
        EXPECT_EQ(a->value, 1);
        // The first object loses one holder and lives on through a; the new one has b and its
        // pending release.
        b = createThing(2);
        RefPtr<Thing> c = std::move(b);
        // A move hands over the pointer without touching the count, leaving b null.
        EXPECT_FALSE(b);
        AutoreleasePool::current().clear();
        EXPECT_EQ(c->getReferenceCount(), 1u);
    }
    EXPECT_EQ(Ref::liveCount(), before);
}

TEST(Ref, ClearingReleasesObjectsAutoreleasedDuringTheClear) {
    long before = Ref::liveCount();
    struct Spawner : Ref {
        bool init() { return true; }
        ~Spawner() override { createThing(9); }  // autoreleases while the pool is cleared
    };
    engine::makeAutoreleased<Spawner>();
    AutoreleasePool::current().clear();
    // A clear that made a single pass over the objects present at its start would leave the new
    // Thing pending here.
    EXPECT_EQ(AutoreleasePool::current().size(), 0u);
    EXPECT_EQ(Ref::liveCount(), before);
}

TEST(Ref, ChainsOfHoldersFreeTogether) {
    long before = Ref::liveCount();
    {
        RefPtr<Thing> root = createThing(0);
        root->child = createThing(1);
        root->child->child = createThing(2);
        // With the pending releases gone, each object is held by its parent alone and root by the
        // local, so leaving the block frees all three.
        AutoreleasePool::current().clear();
        EXPECT_EQ(Ref::liveCount(), before + 3);
    }
    EXPECT_EQ(Ref::liveCount(), before);
}

// Objects whose destructor makes the mistakes a holder makes: releasing or retaining an object
// whose last reference is already gone.
struct Misused : Ref {
    enum class Mistake { ReleaseWhileDying, RetainWhileDying } mistake;
    explicit Misused(Mistake m) : mistake(m) {}
    ~Misused() override {
        if (mistake == Mistake::ReleaseWhileDying) release();
        if (mistake == Mistake::RetainWhileDying) retain();
    }
};

// Always on, whatever the build: a count of 0 would otherwise wrap (and the object leak) or a
// dying object would be handed out.
TEST(RefDeathTest, ReleaseOrRetainOfAnObjectWithNoReferenceLeftAborts) {
    EXPECT_DEATH((new Misused(Misused::Mistake::ReleaseWhileDying))->release(),
                 "fatal: Ref::release: .*no reference left");
    EXPECT_DEATH((new Misused(Misused::Mistake::RetainWhileDying))->release(),
                 "fatal: Ref::retain: .*no reference left");
}

}  // namespace
