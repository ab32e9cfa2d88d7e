#pragma once

#include <core/ManualClock.h>
#include <core/RunLoop.h>

#include <gtest/gtest.h>

#include <memory>

// Gives each test a fresh manual clock on the main run loop and leaves the main queue empty.
class ManualClockFixture : public ::testing::Test {
protected:
    void SetUp() override { core::RunLoop::main().setClock(clock); }
    void TearDown() override { core::RunLoop::main().drainMain(); }

    core::RunLoop& loop() { return core::RunLoop::main(); }

    std::shared_ptr<core::ManualClock> clock{std::make_shared<core::ManualClock>()};
};
