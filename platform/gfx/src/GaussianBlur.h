#pragma once

#include <cstdint>
#include <span>

namespace gfx::blur {

// Blurs tightly packed 8-bit pixels of `channels` interleaved channels in place with a Gaussian of
// standard deviation `sigma` pixels; edges repeat the border pixel, so a constant image stays
// constant. Below sigma 2 the kernel is sampled directly; from 2 on, three box blurs whose summed
// variance matches σ² stand in for it. Work is split over rows across threads.
void gaussian(std::span<std::uint8_t> pixels, int width, int height, int channels, double sigma);
// The same from `in` into `out` (same size; may be the same buffer). Every byte of `out` is written.
void gaussian(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, int width, int height,
              int channels, double sigma);

} // namespace gfx::blur
