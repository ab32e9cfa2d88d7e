/*
 * Checks the small helpers: version string, CPU count, byte decoding, whole-file reading, float
 * parsing and the log callback. The pure functions are tested from tables of inputs and expected
 * values. The file tests use a fixture with a temporary folder, write what they need there and
 * pass the resulting path to the helper. The log test installs a plain function as the callback,
 * which leaves its findings in two globals for the assertions.
 */
#include <tesselo/log.h>
#include <tesselo/utilities.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed afterwards.
class UtilitiesFiles : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& contents) {
        return m_dir.write(name, contents).string();
    }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }

private:
    testkit::TemporaryFolder m_dir;
};

// read_file_into_buffer hands over an array that must be freed with delete[]; the default deleter
// for unsigned char would call plain delete.
struct ArrayDelete {
    void operator()(unsigned char* p) const { delete[] p; }
};

TEST(Utilities, VersionAndCores) {
    EXPECT_STREQ(TESSELO::get_version(), "v1.6.5");
    EXPECT_GE(TESSELO::get_cpu_core_num(), 1);
}

// The count seen from a thread of its own held to the first `wanted` CPUs this process may use (the call
// reads the calling thread's mask); -1 when the process may use fewer.
int32_t cores_on_first_cpus(int wanted) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return -1;
    }
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    int count = 0;
    // CPU numbers may have gaps, so the loop scans the mask for allowed ones instead of taking 0
    // and 1.
    for (int cpu = 0; cpu < CPU_SETSIZE && count < wanted; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
            ++count;
        }
    }
    if (count < wanted) {
        return -1;
    }
    int32_t cores = -1;
    // For sched_setaffinity a pid of 0 means the calling thread, so the narrowed mask dies with
    // this thread and later tests keep theirs. join comes before cores is read, and cores stays -1
    // if the mask could not be set.
    std::thread([&] {
        if (sched_setaffinity(0, sizeof chosen, &chosen) == 0) {
            cores = TESSELO::get_cpu_core_num();
        }
    }).join();
    return cores;
}

TEST(Utilities, CoresFollowTheAffinityMask) {
    EXPECT_EQ(cores_on_first_cpus(1), 1);
    const int32_t on_two = cores_on_first_cpus(2);
    if (on_two == -1) {
        GTEST_SKIP() << "this process may use only one CPU";
    }
    // Two unless the control group's quota allows less than two CPUs.
    EXPECT_GE(on_two, 1);
    EXPECT_LE(on_two, 2);
}

TEST(Utilities, BytesToInt) {
    struct Case {
        std::vector<unsigned char> bytes;
        int offset;
        bool big_endian;
        int32_t expected;
    };
    // The first row reads 0x01020304 = 16909060 in big-endian order and 0x04030201 = 67305985 in
    // little-endian. Offset 2 in the second-to-last row picks 00 00 01 7F, which is 383. A set top
    // bit must come out negative.
    const Case cases[] = {
        {{0x01, 0x02, 0x03, 0x04}, 0, true, 16909060},
        {{0x01, 0x02, 0x03, 0x04}, 0, false, 67305985},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0, true, -1},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0, false, -1},
        {{0x80, 0x00, 0x00, 0x00}, 0, true, INT32_MIN},
        {{0x80, 0x00, 0x00, 0x00}, 0, false, 128},
        {{0x00, 0xFE, 0x00, 0x00, 0x01, 0x7F}, 2, true, 0x0000017F},
        {{0x00, 0xFE, 0x00, 0x00, 0x01, 0x7F}, 1, false, 0x010000FE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TESSELO::bytes_to_int(c.bytes.data(), c.offset, c.big_endian), c.expected)
            << "offset " << c.offset << " big " << c.big_endian;
    }
}

TEST(Utilities, BytesToString) {
    const unsigned char bytes[] = {'I', 'H', 'D', 'R', 0, 'x', 0xC3, 0xA9};
    EXPECT_EQ(TESSELO::bytes_to_string(bytes, 0, 4), "IHDR");
    // The explicit length keeps the zero byte in the expected string; without it the literal would
    // end after R.
    EXPECT_EQ(TESSELO::bytes_to_string(bytes, 3, 3), std::string("R\0x", 3));
    EXPECT_EQ(TESSELO::bytes_to_string(bytes, 6, 2), "\xC3\xA9");
    EXPECT_EQ(TESSELO::bytes_to_string(bytes, 2, 0), "");
}

TEST_F(UtilitiesFiles, ReadFileIntoBuffer) {
    // The length of 16 is given because the contents hold zero bytes. The line-ending bytes would
    // also expose a read in text mode.
    const std::string contents("\x89PNG\r\n\x1a\n\0\0binary", 16);
    const std::string file = write("data.bin", contents);
    int32_t size = -5;
    const std::unique_ptr<unsigned char, ArrayDelete> buffer(
        TESSELO::read_file_into_buffer(file.c_str(), size));
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(size, 16);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.get()), size), contents);
}

TEST_F(UtilitiesFiles, ReadFileIntoBufferFailures) {
    write("empty.bin", "");
    // A missing file, an empty file and a folder all give null and a size of 0.
    for (const std::string& name : {std::string("missing.bin"), std::string("empty.bin"), std::string()}) {
        SCOPED_TRACE(name.empty() ? "folder" : name);
        int32_t size = 99;
        unsigned char* buffer = TESSELO::read_file_into_buffer(path(name).c_str(), size);
        EXPECT_EQ(buffer, nullptr);
        EXPECT_EQ(size, 0);
        // Deleting null does nothing; this frees the buffer if the expectation above did not hold.
        delete[] buffer;
    }
}

TEST_F(UtilitiesFiles, ParseFileFloat) {
    struct Case {
        std::string text;
        std::string delimiters;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"1.5,2\n3\n", ",", {1.5f, 2.0f, 3.0f}},
        {"1.5,,2\n,3,\n", ",", {1.5f, 2.0f, 3.0f}},                 // runs of delimiters give no empty token
        {"1 2;\t3\n\n-4.25e1", " ;\t", {1.0f, 2.0f, 3.0f, -42.5f}}, // blank line, no final line feed
        {"1,abc,2x,+7\r\n", ",", {1.0f, 0.0f, 2.0f, 7.0f}}, // no number gives 0; a number prefix counts
        {"0.1, 0.2\n", ",", {0.1f, 0.2f}},                  // blanks before a number are skipped
        {"", ",", {}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string file = write("values" + std::to_string(index++) + ".txt", c.text);
        // The starting 99 must vanish, which shows that the call replaces the old contents instead
        // of appending.
        std::vector<float> values = {99.0f};
        TESSELO::parse_file_float(file.c_str(), c.delimiters.c_str(), values);
        EXPECT_EQ(values, c.expected);
    }
}

std::string g_format;
std::string g_text;

// The callback gets no context pointer, so the results go to globals. They are copied as strings
// because the argument list is valid just during the call.
void record(const char* format, va_list args) {
    g_format = format;
    char buffer[512];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    g_text = buffer;
}

TEST_F(UtilitiesFiles, ParseFileFloatMissingFileLogs) {
    TESSELO::log_set_callback(record);
    const std::string missing = path("nowhere.txt");
    std::vector<float> values = {1.0f, 2.0f};
    TESSELO::parse_file_float(missing.c_str(), ",", values);
    // The callback is removed before the assertions, so later tests do not log into these globals.
    TESSELO::log_set_callback(nullptr);
    EXPECT_EQ(g_format, "Can not find %s\n");
    EXPECT_EQ(g_text, "Can not find " + missing + "\n");
    // A missing file still clears the caller's values.
    EXPECT_TRUE(values.empty());
}

} // namespace
