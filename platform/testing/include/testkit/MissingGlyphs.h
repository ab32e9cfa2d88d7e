#pragma once

#include <string>
#include <vector>

namespace ui {
class View;
}

namespace testkit {

// The texts of the labels in `root`'s tree (buttons' titles included, hidden ones too, as they show
// later) that hold a character no project font has: drawn, each would be a box with its code in it.
// Empty when every label draws.
std::vector<std::string> textsWithMissingGlyphs(const ui::View& root);

} // namespace testkit
