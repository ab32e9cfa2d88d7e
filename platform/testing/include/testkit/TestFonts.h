#pragma once

#include <filesystem>
#include <string_view>

namespace testkit {

// A font file the build writes for the text tests (platform/testing/fonts/make_test_fonts.py, with
// Debian's python3-fonttools): ordinary ones ("plain.ttf", "plain-variable.ttf", "svg-colour.ttf" and its
// twin without SVG glyphs, "svg-colour-outlines.ttf") and hostile ones that claim the interface's names
// ("inter-weight-950.ttf", "inter-nul.ttf", "noto-color-emoji-family.ttf", "inter-second-face.ttc",
// "inter-named-instance.ttf"), cost much to stroke ("saw-32000-points.ttf"), name their family with
// 32,767 letters ("long-family-name.ttf") or hold glyphs 2,000 em across ("wide-2000-em.ttf"). Each draws
// its Latin letters, digits and the characters of "中文字体" and "漢" as frames with a bar, a different
// bar for each.
std::filesystem::path testFont(std::string_view name);

} // namespace testkit
