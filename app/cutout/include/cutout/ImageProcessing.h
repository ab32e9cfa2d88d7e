#pragma once

#include <gfx/Forward.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace cutout {

// Operations on any image, in its upright pixels (points × scale, fractions dropped).

// One alpha byte per pixel, top row first; none when the image has no pixels.
std::optional<std::vector<std::uint8_t>> toGrayData(const gfx::Image& image);

// A grey image without alpha at scale 1: white where the image is opaque (alpha above 100), grown by
// 15 pixels, black elsewhere. The radius is accepted but the growth is always 15 pixels. None (logged)
// when the grey image cannot be made.
std::shared_ptr<gfx::Image> grayImageWithDilate(const gfx::Image& image, double radius);

// For a grey mask: level g becomes white with alpha g (the red channel becomes the alpha). Same size and
// scale, orientation up; none when the image has no pixels.
std::shared_ptr<gfx::Image> toAlphaMaskImage(const gfx::Image& image);

} // namespace cutout
