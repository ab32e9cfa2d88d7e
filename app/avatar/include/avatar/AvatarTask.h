#pragma once

#include <avatar/AvatarListModel.h>

#include <ui/IndexPath.h>

#include <string>

namespace avatar {

// A style the user chose on the style sheet whose generation has not started yet.
struct AvatarTask {
    // The prompt to send: the style's own.
    std::string prompt;
    // The style as the sheet showed it.
    AvatarListModel avatar;
    // The result page that receives the first new image.
    int selected{0};
    // The style's cell on the sheet (section = category, item = style).
    ui::IndexPath indexPath;
};

} // namespace avatar
