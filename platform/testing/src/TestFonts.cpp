/*
 * Joins a name to the build's font folder without checking that it exists.
 */
#include <testkit/TestFonts.h>

namespace testkit {

std::filesystem::path testFont(std::string_view name) {
    return std::filesystem::path(CORVANE_TEST_FONTS_DIR) / name;
}

} // namespace testkit
