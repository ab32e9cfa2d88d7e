#include <tesselo/log.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// A program of its own: the sink is process-wide and, once replaced, cannot be set back to the default.
TEST(LogDefaultSink, PrintsToStandardOutputAsIs) {
    ::testing::internal::CaptureStdout();
    TESSELO::log_print("input channels error!\n");
    TESSELO::log_print("input and output mismatch!");
    TESSELO::log_print(" %d|%s", 42, "x");
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "input channels error!\ninput and output mismatch! 42|x");
}

} // namespace
