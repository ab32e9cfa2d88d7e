#pragma once

#include <panels/AdjustParams.h>

#include <gfx/Forward.h>

#include <memory>

namespace panels {

// One render of a layer's colour adjustments: a plain value made per call, so renders share nothing.
// The steps run in this order, on straight colours in 0...1 (L: Rec. 709 luminance, clamped to 0...1,
// of the colour as it is at that step); each is the identity at its neutral value:
//  1. brightness b:   c += b
//  2. contrast k:     c = (c − 0.5) k + 0.5
//  3. warmth w:       r += 0.1 w, b −= 0.1 w (green kept)
//  4. saturation s:   c = L + (c − L) s
//  5. fade f:         c = c (1 − 0.3 f) + 0.3 f (blacks lifted, white kept)
//  6. highlights h:   c += 0.4 (h − 1) smoothstep(0.5, 1, L) (the darker half kept)
//  7. shadows s:      c += 0.4 (s − 1) (1 − smoothstep(0, 0.5, L)) (the brighter half kept)
//  8. tints:          c += (T − c) i 0.5 (1 − L) for the shadows tint, then c += (T − c) i 0.5 L for
//                     the highlights tint (T its colour, i its intensity: 0 changes nothing)
//  9. hue θ:          the chroma (I, Q) of YIQ turned by θ, luma kept
// 10. vignette v:     c ×= 1 − 0.8 v smoothstep(0.4, 1, d), d the distance from the centre, 1 at the
//                     corners (the centre kept)
// 11. sharpen a:      c += 2 a (c − blur(c)), blur a Gaussian of radius 1 (flat areas kept)
// 12. grain g:        c += 2 g n, n noise in [−0.5, 0.5) from the pixel's position, the same on all
//                     three channels (repeatable)
// The result is clamped to 0...1 once, at the end; alpha is kept.
struct AdjustFilter {
    AdjustParams adjust;

    // Straight RGBA8 with the input's size. Rows run on the platform's row threads.
    std::shared_ptr<gfx::Image> outputImage(const gfx::Image& input) const;
};

} // namespace panels
