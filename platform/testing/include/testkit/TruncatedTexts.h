#pragma once

#include <string>
#include <vector>

namespace ui {
class View;
}

namespace testkit {

// The texts of the shown labels in `root`'s tree (buttons' titles included) that the reader sees cut
// short: their last drawing left text out or ellipsised it, even after shrinking to fit, or they have a
// text and no room to draw it. Hidden and fully transparent views and what they hold show nothing and
// are left out. Draw first (a settled screen test has drawn its window). Empty when every text shows whole.
std::vector<std::string> truncatedTexts(const ui::View& root);

} // namespace testkit
