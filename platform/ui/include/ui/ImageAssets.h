#pragma once

#include <ui/TraitCollection.h>

#include <core/Bundle.h>

#include <gfx/Forward.h>

#include <memory>
#include <string_view>

namespace ui {

// Named images from a bundle's asset folder "Images":
//   <name>.png, <name>@2x.png, <name>@3x.png   the light (or only) variants
//   <name>~dark.png, <name>~dark@2x.png, ...   dark variants
//   <name>.json                                optional: {"rendering": "template"}
//                                               or "original"
// (.png, .jpg, .webp and .svg are read; an SVG is rendered at its own size
// for the chosen scale). The variant closest to the traits' display scale is
// chosen (the exact scale, else the next larger, else the largest), dark ones
// in the dark style when there are any. The image carries its scale and, as
// an AssetImage, its rendering mode. Names are plain stems
// ([A-Za-z0-9_-]). Decoded images are kept for the life of the process. Any
// thread.
class ImageAssets {
public:
    // Null when the bundle has no such image or it cannot be decoded (logged).
    static std::shared_ptr<gfx::Image> named(std::string_view name,
                                             const core::Bundle& bundle = core::Bundle::main(),
                                             const TraitCollection& traits = {});
    // The image, else `fallback`.
    static std::shared_ptr<gfx::Image> named(std::string_view name, std::shared_ptr<gfx::Image> fallback,
                                             const core::Bundle& bundle = core::Bundle::main(),
                                             const TraitCollection& traits = {});

    // The variant of `image` for `traits` when it is an image of an asset folder with a dark variant
    // (with `image`'s rendering mode), else `image` itself: what an image view shows, so that an asset
    // image follows the appearance of the view it is in. Template images are drawn in their tint and
    // stay as they are.
    static std::shared_ptr<gfx::Image> variantFor(const std::shared_ptr<gfx::Image>& image,
                                                  const TraitCollection& traits);
};

} // namespace ui
