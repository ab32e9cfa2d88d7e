/*
 * Replays the files of one folder through a fuzz entry, each once and in no set order, and expects
 * 0 for each.
 */
#include <testkit/SeedCorpus.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace testkit {

void replaySeedCorpus(std::string_view folder, FuzzEntry entry) {
    namespace fs = std::filesystem;
    const fs::path path{folder};
    ASSERT_TRUE(fs::is_directory(path)) << path;
    std::size_t seeds = 0;
    for (const fs::directory_entry& seed : fs::directory_iterator(path)) {
        // Puts the seed's path into failures raised while it runs.
        SCOPED_TRACE(seed.path().string());
        std::ifstream in(seed.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        EXPECT_EQ(entry(bytes.data(), bytes.size()), 0);
        ++seeds;
    }
    // Otherwise an emptied folder would pass with nothing replayed.
    EXPECT_GT(seeds, 0u) << path << " holds no seed";
}

} // namespace testkit
