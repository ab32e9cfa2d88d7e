#pragma once

// The first, cheap answer to an animation file, before any renderer sees it: its size, nesting, timing,
// canvas and layer counts are checked against the limits, and every image asset is resolved here (through
// the image provider, else from the data embedded in the file) and embedded afresh as a PNG made here, so
// the renderer never opens a file nor decodes an image nobody checked. What passes still goes to the
// renderer only as the check wrote it.

#include <media/AnimationLimits.h>

#include <core/Expected.h>
#include <gfx/Size.h>

#include <string>
#include <string_view>

namespace media {

class AnimationImageProvider;

// An animation file as the check passed it.
struct CheckedAnimation {
    // The document as the check wrote it for the renderer.
    std::string json;
    double frameRate{0};
    // In and out points, in frames.
    double startFrame{0};
    double endFrame{0};
    gfx::Size size;
};

class AnimationDocumentCheck {
public:
    AnimationDocumentCheck() = delete;

    // The checked document, or why it was refused. `images` may be null (embedded images only).
    static core::Expected<CheckedAnimation, std::string>
    check(std::string_view json, const AnimationImageProvider* images, const AnimationLimits& limits);
};

} // namespace media
