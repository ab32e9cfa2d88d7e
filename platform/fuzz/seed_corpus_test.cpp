// Replays every seed of every platform fuzz target (the reproducers of past findings among them)
// through the same entry points, under the ordinary build.
#include "PlatformFuzz.h"

#include <testkit/SeedCorpus.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

struct Target {
    const char* name;
    testkit::FuzzEntry run;
};

class FuzzSeedCorpus : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzSeedCorpus, EverySeedRunsCleanly) {
    // Joined as a path: GCC 12 reports a false -Warray-bounds in std::string's operator+ here once the
    // test headers are precompiled.
    const std::filesystem::path folder = std::filesystem::path(PLATFORM_FUZZ_CORPUS) / GetParam().name;
    testkit::replaySeedCorpus(folder.string(), GetParam().run);
}

INSTANTIATE_TEST_SUITE_P(
    Platform, FuzzSeedCorpus,
    ::testing::Values(Target{"png_decode", fuzz_png_decode}, Target{"jpeg_decode", fuzz_jpeg_decode},
                      Target{"webp_decode", fuzz_webp_decode}, Target{"gif_decode", fuzz_gif_decode},
                      Target{"svg_decode", fuzz_svg_decode}, Target{"svg_draw", fuzz_svg_draw},
                      Target{"font_check", fuzz_font_check}, Target{"json", fuzz_json},
                      Target{"property_list", fuzz_property_list},
                      Target{"strings_table", fuzz_strings_table}, Target{"zip_extract", fuzz_zip_extract},
                      Target{"safe_join", fuzz_safe_join}, Target{"image_probe", fuzz_image_probe},
                      Target{"decode_target", fuzz_decode_target},
                      Target{"storage_download", fuzz_storage_download}, Target{"exif", fuzz_exif},
                      Target{"heif_container", fuzz_heif_container},
                      Target{"worker_request", fuzz_worker_request},
                      Target{"animation_check", fuzz_animation_check},
                      Target{"animation_requests", fuzz_animation_requests}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
