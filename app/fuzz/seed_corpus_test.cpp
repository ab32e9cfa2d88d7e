// Replays every seed of every app fuzz target through the same entry points, under the ordinary build.
#include "AppFuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Target {
    const char* name;
    int (*run)(const uint8_t*, size_t);
};

class AppFuzzSeedCorpus : public ::testing::TestWithParam<Target> {};

TEST_P(AppFuzzSeedCorpus, EverySeedRunsCleanly) {
    const fs::path folder = fs::path(APP_FUZZ_CORPUS) / GetParam().name;
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    size_t seeds = 0;
    for (const fs::directory_entry& seed : fs::directory_iterator(folder)) {
        SCOPED_TRACE(seed.path().string());
        std::ifstream in(seed.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        EXPECT_EQ(GetParam().run(bytes.data(), bytes.size()), 0);
        ++seeds;
    }
    EXPECT_GT(seeds, 0u);
}

INSTANTIATE_TEST_SUITE_P(App, AppFuzzSeedCorpus,
                         ::testing::Values(Target{"material_records", fuzz_material_records}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
