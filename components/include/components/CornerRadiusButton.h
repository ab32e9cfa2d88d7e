#pragma once

#include <ui/Button.h>

// A button with a settable corner radius (read from its layer); setting it also clips the button's
// content to the rounded bounds. Main thread only.
class CornerRadiusButton : public ui::Button {
public:
    using ui::Button::Button;

    double cornerRadius() const;
    void setCornerRadius(double radius);
};
