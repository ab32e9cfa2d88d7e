#include <testkit/SeedCorpus.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace testkit {
namespace {

// What the entry below was handed; a seed reading "bad" is one it refuses.
std::multiset<std::string> g_seen;

int recordingEntry(const std::uint8_t* data, std::size_t size) {
    const std::string seed(reinterpret_cast<const char*>(data), size);
    g_seen.insert(seed);
    return seed == "bad" ? 1 : 0;
}

std::string g_missingFolder;

TEST(SeedCorpusTest, EverySeedRunsOnceAndAFailingOneIsNamed) {
    TemporaryFolder corpus;
    corpus.write("one", "1");
    corpus.write("empty", "");
    corpus.write("refused", "bad");
    g_seen.clear();
    EXPECT_NONFATAL_FAILURE(replaySeedCorpus(corpus.path().string(), recordingEntry), "refused");
    EXPECT_EQ(g_seen, (std::multiset<std::string>{"1", "", "bad"}));

    g_seen.clear();
    corpus.write("refused", "fine now");
    replaySeedCorpus(corpus.path().string(), recordingEntry);
    EXPECT_EQ(g_seen.size(), 3u);
}

TEST(SeedCorpusTest, AMissingOrEmptyCorpusFails) {
    // A corpus that moved must never pass as a replay of nothing.
    TemporaryFolder corpus;
    EXPECT_NONFATAL_FAILURE(replaySeedCorpus(corpus.path().string(), recordingEntry), "holds no seed");
    g_missingFolder = (corpus / "moved").string();
    EXPECT_FATAL_FAILURE(replaySeedCorpus(g_missingFolder, recordingEntry), "moved");
}

} // namespace
} // namespace testkit
