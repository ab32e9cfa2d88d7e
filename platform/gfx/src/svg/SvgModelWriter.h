#pragma once

#include "SvgModel.h"

#include <string>

namespace gfx::codec {

// Writes a model out as a fresh SVG document: one element per node, every paint property written on the
// shape it paints, numbers in their shortest exact form, gradients and clip paths by ids of its own. The
// SVG library reads this text and nothing else of a document from outside the app.
class SvgModelWriter {
public:
    SvgModelWriter() = delete;

    static std::string write(const SvgModel& model);
};

} // namespace gfx::codec
