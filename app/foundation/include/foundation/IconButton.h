#pragma once

#include <ui/Button.h>

namespace foundation {

// A button that centres its image and title side by side, image first, 4 points apart. Main thread only.
class IconButton : public ui::Button {
public:
    using ui::Button::Button;

    static constexpr double kSpacing = 4;

protected:
    void layoutSubviews() override;
};

} // namespace foundation
