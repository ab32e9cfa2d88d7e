#pragma once

#include <ui/Button.h>

namespace avatar {

// A rounded choice button with a check image, for the gender choice of the avatar prompt: selected, it
// shows the check (also in the normal state) and a 2-point "MainColor" border. Create with
// ui::make<AIAvatarGenderButton>(); main thread only.
class AIAvatarGenderButton : public ui::Button {
public:
    using ui::Button::Button;

    // Also restyles the button.
    void setSelected(bool selected) override;

    static constexpr double kSelectedBorderWidth = 2;

protected:
    void initialize() override;
    // The look (from construction).
    virtual void setup();
};

} // namespace avatar
