// Replays every seed of the fuzz corpus through the fuzz entry points, under the ordinary build.
#include "image_metadata_fuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;

void replay(const char* entry, int (*run)(const uint8_t*, size_t)) {
    const fs::path folder = fs::path(TESSELO_FUZZ_CORPUS) / entry;
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    size_t seeds = 0;
    for (const fs::directory_entry& seed : fs::directory_iterator(folder)) {
        SCOPED_TRACE(seed.path().string());
        std::ifstream in(seed.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        EXPECT_EQ(run(bytes.data(), bytes.size()), 0);
        ++seeds;
    }
    EXPECT_GT(seeds, 0u);
}

TEST(FuzzSeedCorpus, AddPngInfo) {
    replay("add_png_info", fuzz_add_png_info);
}

TEST(FuzzSeedCorpus, RemovePngInfo) {
    replay("remove_png_info", fuzz_remove_png_info);
}

TEST(FuzzSeedCorpus, AddJpegInfo) {
    replay("add_jpeg_info", fuzz_add_jpeg_info);
}

} // namespace
