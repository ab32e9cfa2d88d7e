// An SVG document as the shape menu takes one from the network: the allowlist check, then, when the
// document passes, a drawing at 512 × 512 pixels. Every input must stay within the fuzzer's 2 s and
// 512 MB, what one SVG drawing is allowed.
#include "PlatformFuzz.h"

#include "SvgDocumentCheck.h"

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <span>

int fuzz_svg_draw(const uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const gfx::codec::SvgDocumentCheck check(bytes);
    if (check.refusal())
        return 0;
    gfx::ImageDecoder::renderSvg(bytes, {512, 512}, gfx::ImageDecoder::Options{});
    return 0;
}
