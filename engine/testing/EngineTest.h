// A GoogleTest fixture for engine tests: the engine's process-wide state (the director, the
// caches) is reset before and after each test, and the test fails if it leaves engine objects
// alive (Ref::liveCount back where it started).
#pragma once

#include <gtest/gtest.h>

#include "engine/base/Ref.h"
#include "engine/scene/Director.h"
#include "engine/testing/ProcessReset.h"

namespace engine {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetProcessState();
        liveAtStart_ = Ref::liveCount();
    }
    void TearDown() override {
        resetProcessState();
        EXPECT_EQ(Ref::liveCount(), liveAtStart_) << "engine objects leaked by this test";
    }

    long liveAtStart_ = 0;
};

}  // namespace engine
