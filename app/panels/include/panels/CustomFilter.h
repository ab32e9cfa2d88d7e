#pragma once

#include <gfx/Forward.h>

#include <memory>
#include <string>
#include <string_view>

namespace panels {

// One render of a named effect at a strength: a plain value made per call, so renders share nothing.
// The effects are a fixed set ("sepia", "grayscale", "monochrome", "saturation", "colorTint", "badTV");
// a name from a template never picks anything else. Each computes its full-strength look, which is
// then mixed with the input by the intensity (clamped to 1).
struct CustomFilter {
    std::string name;
    double intensity{0};

    static bool isKnown(std::string_view name);

    // Straight RGBA8 with the input's size and alpha. None when the intensity is 0 or below, and for an
    // unknown name (logged once per name for the process). Rows run on the platform's row threads.
    std::shared_ptr<gfx::Image> outputImage(const gfx::Image& input) const;
};

} // namespace panels
