#pragma once

// Where animations from outside the app are drawn: in the sandboxed worker, which links this file and the
// animation renderer and nothing else of the app. It takes the document as the app's check wrote it (every
// image embedded, so the renderer opens no file) and draws one frame at a time into the caller's buffer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace rlottie {
class Animation;
}

namespace media::animationdraw {

class AnimationPainter {
public:
    // Reads `json`; the renderer's own cache stays off, so nothing of it outlives this painter.
    explicit AnimationPainter(std::string_view json);
    ~AnimationPainter();
    AnimationPainter(const AnimationPainter&) = delete;
    AnimationPainter& operator=(const AnimationPainter&) = delete;

    // Whether the renderer read it and it has frames.
    bool loaded() const { return m_animation != nullptr; }
    std::size_t frameCount() const;
    double frameRate() const;
    // The canvas, in the document's units.
    std::size_t width() const;
    std::size_t height() const;

    // Draws frame `index` (0 ..< frameCount()) into `pixels`, `width` × `height` premultiplied BGRA rows,
    // tightly packed, filled with the canvas (aspect kept, centred) over transparency. False when the index,
    // the size or the buffer does not fit.
    bool paint(std::size_t index, int width, int height, std::span<std::uint8_t> pixels) const;

private:
    std::unique_ptr<rlottie::Animation> m_animation;
};

} // namespace media::animationdraw
