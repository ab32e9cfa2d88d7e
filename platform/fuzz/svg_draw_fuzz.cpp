// An SVG document as the shape menu takes one from the network: read into the shape model by our own
// parser and, when the model holds it and its budget admits it, written out afresh and drawn at 512 × 512
// pixels by the worker's own drawing code, here in process (the app runs it in the sandboxed worker). What
// the writer wrote must read back into the model it came from. Every input must stay within the fuzzer's 2 s
// and 512 MB.
#include "PlatformFuzz.h"

#include "SvgBudget.h"
#include "SvgModelReader.h"
#include "SvgModelWriter.h"
#include "SvgPainter.h"

#include <cstdlib>
#include <span>
#include <string>
#include <vector>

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
    constexpr int kSide = 512;
    if (gfx::codec::SvgBudget::refusalAt(*reading.model, kSide, kSide))
        return 0;
    const gfx::codec::SvgPainter painter(
        std::span(reinterpret_cast<const std::uint8_t*>(written.data()), written.size()));
    std::vector<std::uint8_t> pixels(std::size_t(kSide) * kSide * 4);
    painter.paint(kSide, kSide, kSide, kSide, pixels);
    return 0;
}
