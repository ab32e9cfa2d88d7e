#pragma once

#include <gfx/Color.h>

#include <optional>

namespace panels {

// A panel that receives the colours picked from the canvas with the editor's eyedropper (background,
// outline, shadow). Setting the colour makes the panel take it, each panel in its own way; none is a
// point where no colour could be read. The editor holds the receiver weakly and, to keep its loupe
// below it, expects it to be the panel's view. Main thread.
class ColorPickerUserProtocol {
public:
    virtual ~ColorPickerUserProtocol() = default;

    virtual std::optional<gfx::Color> colorFromPicker() const = 0;
    virtual void setColorFromPicker(std::optional<gfx::Color> color) = 0;
};

} // namespace panels
