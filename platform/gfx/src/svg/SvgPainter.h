#pragma once

// The one place the SVG library draws: the app's own documents in the app's process and every other
// document in the sandboxed worker (whose SVG kind links this file, the SVG library and Cairo, nothing else
// of gfx), so a shape drawn either way gives the same pixels.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

typedef struct _RsvgHandle RsvgHandle;

namespace gfx::codec {

class SvgPainter {
public:
    // Reads `document`; a handle made from memory has no base file, so no external reference resolves.
    explicit SvgPainter(std::span<const std::uint8_t> document);
    ~SvgPainter();
    SvgPainter(const SvgPainter&) = delete;
    SvgPainter& operator=(const SvgPainter&) = delete;

    bool loaded() const { return m_handle != nullptr; }
    // The document's own size in pixels, from its width and height, else its view box; nothing when it
    // states neither.
    std::optional<std::pair<double, double>> intrinsicSize() const;
    // Draws into `pixels`, `width` × `height` premultiplied BGRA rows, tightly packed and cleared, with the
    // document's viewport filling `viewportWidth` × `viewportHeight` from the top left. False when the
    // library reports a failure (`outOfMemory` tells whether Cairo ran out of memory).
    bool paint(int width, int height, double viewportWidth, double viewportHeight,
               std::span<std::uint8_t> pixels, bool* outOfMemory = nullptr) const;

private:
    struct Unref {
        void operator()(RsvgHandle* handle) const;
    };
    std::unique_ptr<RsvgHandle, Unref> m_handle;
};

} // namespace gfx::codec
