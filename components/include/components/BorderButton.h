#pragma once

#include <components/CornerRadiusButton.h>

#include <gfx/Color.h>

#include <optional>

// A rounded button with a settable border, forwarded to its layer. Main thread only.
class BorderButton : public CornerRadiusButton {
public:
    using CornerRadiusButton::CornerRadiusButton;

    double borderWidth() const;
    void setBorderWidth(double width);
    // None when the layer has no (fully transparent) border colour; setting none clears it.
    std::optional<gfx::Color> borderColor() const;
    void setBorderColor(std::optional<gfx::Color> color);
};
