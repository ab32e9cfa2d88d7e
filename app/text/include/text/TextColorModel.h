#pragma once

#include <string>
#include <vector>

namespace text {

// A text colour: no hex is white, one a solid colour, two or more a linear gradient through them at
// even stops, in the direction `orientation` (1 to 4).
struct TextColorModel {
    int orientation{1};
    std::vector<std::string> hexs;

    bool operator==(const TextColorModel&) const = default;
};

} // namespace text
