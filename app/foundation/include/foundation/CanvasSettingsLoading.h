#pragma once

#include <foundation/CanvasSetting.h>

#include <filesystem>
#include <vector>

namespace foundation {

// The fixed canvas ratios of "aspect.json" (main bundle), in file order, each a `value` setting with its
// title key, localised title and icon. Empty when the file is missing, unreadable, not JSON, or not an
// array of objects. An entry's aspect is width ÷ height; 1.0 when a side is missing, not an integer or 0;
// width −1 stands for the main screen's own aspect (height 1 or 2; else 1.0). Main thread on first use
// (screen metrics); any thread afterwards.
std::vector<CanvasSetting> loadCanvasSettings();
// The same from a given file.
std::vector<CanvasSetting> loadCanvasSettings(const std::filesystem::path& file);

} // namespace foundation
