#pragma once

#include <gfx/Size.h>

#include <functional>
#include <memory>

namespace gfx {

class Color;
class Context;
class Image;

// Makes images by drawing: each call to image() gives the actions a fresh, cleared context of
// `size` points at `scale` and returns what they drew. An opaque renderer starts black and
// produces images without alpha.
class ImageRenderer {
public:
    ImageRenderer(Size size, double scale = 1, bool opaque = false);

    Size size() const { return m_size; }
    double scale() const { return m_scale; }
    bool isOpaque() const { return m_opaque; }
    // Points × scale, rounded up.
    int pixelWidth() const;
    int pixelHeight() const;

    // Null when the size has no pixels.
    std::shared_ptr<Image> image(const std::function<void(Context&)>& actions) const;

    // The shadow alone that what the actions draw would cast under Context::setShadow with `blur`
    // and `color` and no offset, the same pixels, without drawing them and without the room a
    // context needs to throw a shadow clear of its caster. Null when the size has no pixels.
    std::shared_ptr<Image> shadow(double blur, const Color& color,
                                  const std::function<void(Context&)>& actions) const;

private:
    Size m_size;
    double m_scale{1};
    bool m_opaque{false};
};

} // namespace gfx
