// A GoogleTest fixture for engine tests: the director is reset before and after each test, and
// the test fails if it leaves engine objects alive (Ref::liveCount back where it started).
#pragma once

#include <gtest/gtest.h>

#include "engine/base/Ref.h"
#include "engine/scene/Director.h"

namespace engine {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::getInstance()->reset();
        liveAtStart_ = Ref::liveCount();
    }
    void TearDown() override {
        Director::getInstance()->reset();
        EXPECT_EQ(Ref::liveCount(), liveAtStart_) << "engine objects leaked by this test";
    }

    long liveAtStart_ = 0;
};

}  // namespace engine
