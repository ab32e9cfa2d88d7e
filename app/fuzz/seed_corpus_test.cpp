// Replays every seed of every app fuzz target through the same entry points, under the ordinary build.
#include "AppFuzz.h"

#include <testkit/SeedCorpus.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct Target {
    const char* name;
    testkit::FuzzEntry run;
};

class AppFuzzSeedCorpus : public ::testing::TestWithParam<Target> {};

TEST_P(AppFuzzSeedCorpus, EverySeedRunsCleanly) {
    testkit::replaySeedCorpus(std::string(APP_FUZZ_CORPUS) + "/" + GetParam().name, GetParam().run);
}

INSTANTIATE_TEST_SUITE_P(App, AppFuzzSeedCorpus,
                         ::testing::Values(Target{"material_records", fuzz_material_records}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
