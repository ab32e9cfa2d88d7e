#pragma once

#include <core/Bundle.h>

#include <gfx/Forward.h>

#include <memory>
#include <optional>
#include <string_view>

// The library's resource bundle, "Components.bundle", found beside the library (or in the source tree
// when the library runs from elsewhere). Main thread or any thread.
class ComponentsBundle {
public:
    // Null when the bundle cannot be found.
    static std::optional<core::Bundle> bundle();

    // The image `name` of the bundle (an SVG drawn at the pixel density of a phone screen), made once
    // and then shared; null when the bundle or the image is missing.
    static std::shared_ptr<gfx::Image> image(std::string_view name);

    // Pixels per point the images are drawn at.
    static constexpr double imageScale = 3;
};
