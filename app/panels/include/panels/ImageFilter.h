#pragma once

#include <panels/AdjustParams.h>

#include <core/URL.h>
#include <gfx/Forward.h>

#include <memory>
#include <string_view>

namespace panels {

// The filter stages the layer model runs: an effect, a colour lookup table and the adjustments. Each
// answers the filtered image, or none when it has no output (the caller then keeps its input). Calls
// come from the thread that filters a layer; an implementation shares no state between calls.
class ImageFilterStages {
public:
    virtual ~ImageFilterStages() = default;
    virtual std::shared_ptr<gfx::Image> customFilterOutput(std::string_view name, double intensity,
                                                           const gfx::Image& image) = 0;
    virtual std::shared_ptr<gfx::Image> lookupFilterOutput(const core::URL& tableURL, double intensity,
                                                           const gfx::Image& image) = 0;
    virtual std::shared_ptr<gfx::Image> adjustFilterOutput(const AdjustParams& adjust,
                                                           const gfx::Image& image) = 0;
};

// The filter calls of the editor. Images going in are straight-alpha RGBA (what the layer model keeps as
// its filter input); convert() turns one into a drawable picture.
class ImageFilter {
public:
    // The image as a drawable picture (premultiplied), scale 1, orientation up; none without an image.
    static std::shared_ptr<gfx::Image> convert(const std::shared_ptr<gfx::Image>& image);

    // The stages in force. The built-in set renders no effect, table or adjustment yet: each answers
    // no output, so a filtered layer shows unfiltered.
    static std::shared_ptr<gfx::Image> customFilterOutput(std::string_view name, double intensity,
                                                          const gfx::Image& image);
    static std::shared_ptr<gfx::Image> lookupFilterOutput(const core::URL& tableURL, double intensity,
                                                          const gfx::Image& image);
    static std::shared_ptr<gfx::Image> adjustFilterOutput(const AdjustParams& adjust,
                                                          const gfx::Image& image);

    // Puts another stage set in force for the whole process (tests); none restores the built-in set.
    static void setStages(std::shared_ptr<ImageFilterStages> stages);
};

} // namespace panels
