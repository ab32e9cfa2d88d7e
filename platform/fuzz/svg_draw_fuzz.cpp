// An SVG document as the shape menu takes one from the network: read into the shape model by our own
// parser and, when the model holds it and its budget admits it, written out afresh and drawn at 512 × 512
// pixels. What the writer wrote must read back into the model it came from. Every input must stay within
// the fuzzer's 2 s and 512 MB, what one SVG drawing is allowed.
#include "PlatformFuzz.h"

#include "SvgModelReader.h"
#include "SvgModelWriter.h"

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <cstdlib>
#include <span>
#include <string>

int fuzz_svg_draw(const uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto reading = gfx::codec::SvgModelReader::read(bytes);
    if (!reading.model)
        return 0;
    const std::string written = gfx::codec::SvgModelWriter::write(*reading.model);
    const auto again = gfx::codec::SvgModelReader::read(
        std::span(reinterpret_cast<const std::uint8_t*>(written.data()), written.size()));
    if (!again.model || gfx::codec::SvgModelWriter::write(*again.model) != written)
        std::abort();
    gfx::ImageDecoder::renderSvg(bytes, {512, 512}, gfx::ImageDecoder::Options{});
    return 0;
}
