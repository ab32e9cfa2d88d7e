#pragma once

#include <cutout/ContoursHandler.h>

#include <memory>

namespace editor {

// The contours of a layer's outline: the handler traced over `image` (the padded, blurred thumbnail on
// the canvas; the padded full picture at export).
struct BorderBuilder {
    std::shared_ptr<cutout::ContoursHandler> builder;
    std::shared_ptr<gfx::Image> image;
};

} // namespace editor
