#include <tesselo/tesselo.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string g_seen_format;
std::string g_seen_text;

void record(const char* format, va_list args) {
    g_seen_format = format;
    char buffer[256];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    g_seen_text = buffer;
}

TEST(Log, CustomCallbackReceivesFormatAndArguments) {
    TESSELO::log_set_callback(record);
    TESSELO::log_print("Can not find %s\n", "/no/such/file");
    EXPECT_EQ(g_seen_format, "Can not find %s\n");
    EXPECT_EQ(g_seen_text, "Can not find /no/such/file\n");
    TESSELO::log_set_callback(nullptr);
    g_seen_format.clear();
    TESSELO::log_print("silenced %d\n", 1);
    EXPECT_TRUE(g_seen_format.empty());
}

TEST(Utilities, VersionAndCores) {
    EXPECT_STREQ(TESSELO::get_version(), "v1.6.5");
    EXPECT_GE(TESSELO::get_cpu_core_num(), 1);
}

} // namespace
