#pragma once

#include <foundation/CanvasSettingType.h>

#include <gfx/Forward.h>

#include <memory>
#include <optional>
#include <string>

namespace foundation {

// One canvas aspect choice of the aspect strips.
struct CanvasSetting {
    // Width ÷ height: the ratio itself for fixed ratios; for the photo's own and the custom aspect only
    // the shape of the choice's icon.
    double layoutAspect{1};
    std::optional<std::string> titleKey;
    // The localised text of titleKey.
    std::optional<std::string> title;
    std::shared_ptr<gfx::Image> image;
    CanvasSettingType type{CanvasSettingType::value};
    // The photo's real aspect for `original`, the custom ratio for `custom`; none otherwise.
    std::optional<double> customValue;

    // The photo's own aspect and the custom aspect each stand for one choice whatever they hold; other
    // choices are equal when kind, aspect and title are.
    friend bool operator==(const CanvasSetting& a, const CanvasSetting& b);
};

} // namespace foundation
