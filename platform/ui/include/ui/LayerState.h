#pragma once

#include <ui/AnimationValue.h>

#include <gfx/AffineTransform.h>
#include <gfx/Color.h>
#include <gfx/Point.h>
#include <gfx/Rect.h>

#include <optional>
#include <string_view>

namespace ui {

// The animatable properties of a layer (and of its standard subclasses), as
// one value: a layer's model is one LayerState, its presentation another.
// Colours are resolved colours.
struct LayerState {
    gfx::Rect bounds;
    gfx::Point position;
    gfx::Point anchorPoint{0.5, 0.5};
    gfx::AffineTransform transform;
    double opacity{1};
    gfx::Color backgroundColor;
    double cornerRadius{0};
    double borderWidth{0};
    gfx::Color borderColor{gfx::Color::black()};
    gfx::Color shadowColor{gfx::Color::black()};
    double shadowOpacity{0};
    gfx::Size shadowOffset{0, -3};
    double shadowRadius{3};
    // Shape layers.
    gfx::Color fillColor{gfx::Color::black()};
    gfx::Color strokeColor;
    double lineWidth{1};
    double strokeStart{0};
    double strokeEnd{1};

    // Maps points of the layer's own (bounds) space into its superlayer's:
    // the transform is applied about the anchor point, which sits at position.
    gfx::AffineTransform toSuperlayer() const;
    // The bounding box of the bounds in the superlayer's space.
    gfx::Rect frame() const;

    // Reads or writes a property by key path ("opacity", "position.x",
    // "bounds.size.width", "transform.scale", "transform.rotation", ...).
    // Unknown key paths read as nothing and write nothing; writes of the wrong
    // value type are ignored.
    std::optional<AnimationValue> value(std::string_view keyPath) const;
    bool setValue(std::string_view keyPath, const AnimationValue& value);

    bool operator==(const LayerState&) const = default;
};

} // namespace ui
