// Replays every seed of the fuzz corpus through the fuzz entry points, under the ordinary build.
#include "image_metadata_fuzz.h"

#include <testkit/SeedCorpus.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string corpus(const char* entry) {
    return std::string(TESSELO_FUZZ_CORPUS) + "/" + entry;
}

TEST(FuzzSeedCorpus, AddPngInfo) {
    testkit::replaySeedCorpus(corpus("add_png_info"), fuzz_add_png_info);
}

TEST(FuzzSeedCorpus, RemovePngInfo) {
    testkit::replaySeedCorpus(corpus("remove_png_info"), fuzz_remove_png_info);
}

TEST(FuzzSeedCorpus, AddJpegInfo) {
    testkit::replaySeedCorpus(corpus("add_jpeg_info"), fuzz_add_jpeg_info);
}

} // namespace
