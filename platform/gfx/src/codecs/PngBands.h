#pragma once

#include "EncoderRows.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace gfx::codec {

// Compressed PNG image data (the payload of the IDAT chunks) made in parallel. The rows are cut into
// bands, each filtered with "Up" and deflated on its own with ISA-L's igzip at its level 1 (several
// times as fast as zlib's level 1, for files a few percent larger), the way a parallel gzip joins its
// blocks: every band but the last ends on a byte boundary with a sync flush, so the bands laid end to
// end are one zlib stream (header in the first band, checksum after the last) that any decoder reads.
// The band count depends on the picture's size only, so the bytes do not depend on the machine.
class PngBands {
public:
    struct Band {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t size{0};
    };

    // `channels`: 1 (grey rows), 3 (RGBA rows written as RGB) or 4 (RGBA rows). Nothing when memory
    // runs out.
    static std::optional<std::vector<Band>> compress(const EncoderRows& rows, int channels);
    // How many bands `rows` are cut into.
    static int bandCount(const EncoderRows& rows, int channels);
};

} // namespace gfx::codec
