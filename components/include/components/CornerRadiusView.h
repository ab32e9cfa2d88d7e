#pragma once

#include <ui/View.h>

#include <gfx/Color.h>

#include <optional>

// A view whose corner radius, border width and border colour are settable properties (from code or an
// interface file). Nothing is stored here: each property reads and writes the view's layer. The corner
// radius rounds the background and border only; subviews are not clipped. Main thread only.
class CornerRadiusView : public ui::View {
public:
    using ui::View::View;

    double cornerRadius() const;
    void setCornerRadius(double radius);
    double borderWidth() const;
    void setBorderWidth(double width);
    // None when the layer has no (fully transparent) border colour; setting none clears it.
    std::optional<gfx::Color> borderColor() const;
    void setBorderColor(std::optional<gfx::Color> color);
};
