#pragma once

#include <gfx/Forward.h>
#include <tesselo/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace cutout {

// Outlines of an image's opaque area (alpha above 100), in the image's upright pixels, origin top left:
// the editor's layer borders. Built once; calls are independent; one thread at a time.
class TSLContoursHandler {
public:
    // Without an image: every call answers none.
    TSLContoursHandler() = default;
    explicit TSLContoursHandler(std::shared_ptr<const gfx::Image> image);
    virtual ~TSLContoursHandler() = default;

    // The borders of the opaque area grown by discs of `expandWidth` pixels (cells strictly closer), one
    // open path per border, outer and hole borders alike; with `isPoly` each simplified with a tolerance
    // of min(width, height) / 50 whole pixels. None without an image; empty when nothing is opaque.
    std::optional<std::vector<gfx::Path>> generateBorderWithExpandWidth(double expandWidth,
                                                                        bool isPoly) const;

protected:
    std::shared_ptr<const gfx::Image> m_image;
    TESSELO::Contours m_originContours;
    std::vector<std::uint8_t> m_threshold;
    int m_width{0};
    int m_height{0};
};

} // namespace cutout
