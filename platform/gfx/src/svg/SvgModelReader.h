#pragma once

#include "SvgModel.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace gfx::codec {

// Reads an SVG document into an SvgModel with a parser of our own, or says in a few words why it is not
// one: anything the model does not hold (an element, an attribute, a style property, a unit, a
// reference to something else than a gradient or a clip path) refuses the whole document, as does a
// number outside the model's bounds, nesting deeper than the model's depth (measured before anything is
// read recursively) or more elements and points than it holds. Only plain UTF-8 XML without markup
// declarations or processing instructions (but the XML declaration) is read.
class SvgModelReader {
public:
    static constexpr std::size_t kMaxBytes = std::size_t(1) << 20;

    struct Reading {
        std::optional<SvgModel> model;
        std::string refusal;
    };

    SvgModelReader() = delete;

    static Reading read(std::span<const std::uint8_t> data);
};

} // namespace gfx::codec
