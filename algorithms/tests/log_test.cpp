/*
 * Checks that log_print hands its format and arguments to an installed callback and that a null
 * callback discards them. record() is that callback: it saves the raw format and the formatted
 * text in two globals, which the tests compare with what they logged.
 */
#include <tesselo/log.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_formats;
std::vector<std::string> g_texts;

void record(const char* format, va_list args) {
    g_formats.emplace_back(format);
    char buffer[256];
    // Longer text would be cut at 255 characters.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    g_texts.emplace_back(buffer);
}

// The default sink has its own program (log_default_sink_test): these replace it for the process.
TEST(Log, CustomCallbackReceivesFormatAndArguments) {
    g_formats.clear();
    g_texts.clear();
    TESSELO::log_set_callback(record);
    TESSELO::log_print("Can not find %s\n", "/no/such/file");
    TESSELO::log_print("%d of %u at %.2f %c", -3, 7u, 1.5, 'z');
    // The callback is process-wide, so it is removed again to keep later messages out of the saved
    // strings.
    TESSELO::log_set_callback(nullptr);
    EXPECT_EQ(g_formats, (std::vector<std::string>{"Can not find %s\n", "%d of %u at %.2f %c"}));
    EXPECT_EQ(g_texts, (std::vector<std::string>{"Can not find /no/such/file\n", "-3 of 7 at 1.50 z"}));
}

TEST(Log, NullCallbackSilencesEverything) {
    g_formats.clear();
    TESSELO::log_set_callback(nullptr);
    ::testing::internal::CaptureStdout();
    TESSELO::log_print("silenced %d\n", 1);
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(g_formats.empty());

    // A callback set afterwards receives calls again.
    TESSELO::log_set_callback(record);
    TESSELO::log_print("back\n");
    TESSELO::log_set_callback(nullptr);
    EXPECT_EQ(g_formats, std::vector<std::string>{"back\n"});
}

} // namespace
