/*
 * Converts packed pixels between image formats and rearranges stored pixels so that they display
 * upright. The span version of convert() tries plain copies and tight loops first, then falls back
 * to read() and write(), which meet in a straight RGBA value. The vector version allocates the
 * result and hands the work to the span version. Lengths follow from the pixel count or the width
 * and height, so the spans passed in must hold that many pixels.
 */
#include "PixelConversion.h"

#include <cstring>

namespace gfx::pixel {

namespace {

using Format = Image::Format;

struct Rgba {
    std::uint8_t r, g, b, a;
};

// Every conversion goes through straight RGBA except the ones that must stay exact without it
// (BGRA ↔ A8 alpha, Gray ↔ A8).
Rgba read(const std::uint8_t* p, Format format) {
    switch (format) {
    case Format::BGRA8Premultiplied:
        // The bytes lie in memory as blue, green, red, alpha, so red comes from p[2]. A stored red
        // of 64 with alpha 128 gives (64 * 255 + 64) / 128 = 128.
        return {unpremultiply(p[2], p[3]), unpremultiply(p[1], p[3]), unpremultiply(p[0], p[3]), p[3]};
    case Format::RGBA8:
        return {p[0], p[1], p[2], p[3]};
    case Format::Gray8:
        return {p[0], p[0], p[0], 255};
    case Format::A8:
        return {0, 0, 0, p[0]};
    }
    // Reached only for a value outside the cases above; the result is transparent black.
    return {};
}

void write(std::uint8_t* p, Format format, Rgba c) {
    switch (format) {
    case Format::BGRA8Premultiplied:
        p[0] = premultiply(c.b, c.a);
        p[1] = premultiply(c.g, c.a);
        p[2] = premultiply(c.r, c.a);
        p[3] = c.a;
        return;
    case Format::RGBA8:
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
        return;
    case Format::Gray8:
        // The luma weights add up to 256, so a grey colour keeps its value: 200 gives (200 * 256 +
        // 128) >> 8 = 200.
        p[0] = luma(c.r, c.g, c.b);
        return;
    case Format::A8:
        p[0] = c.a;
        return;
    }
}

} // namespace

void convert(std::span<const std::uint8_t> source, Format from, Format to, std::size_t count,
             std::span<std::uint8_t> out) {
    const int inBpp = Image::bytesPerPixel(from);
    const int outBpp = Image::bytesPerPixel(to);
    const std::uint8_t* in = source.data();
    std::uint8_t* o = out.data();
    if (from == to) {
        std::memcpy(o, in, count * outBpp);
        return;
    }
    // Going through RGBA would lose the byte: read() gives grey an alpha of 255, and gives A8 a
    // black colour.
    if ((from == Format::Gray8 && to == Format::A8) || (from == Format::A8 && to == Format::Gray8)) {
        std::memcpy(o, in, count);
        return;
    }
    // Gives the same bytes as the general path, without unpremultiplying colours that write()
    // would then drop.
    if (from == Format::BGRA8Premultiplied && to == Format::A8) {
        for (std::size_t i = 0; i < count; ++i)
            o[i] = in[i * 4 + 3];
        return;
    }
    // The two conversions every filter and drawing goes through, without the per-pixel format switch.
    if (from == Format::RGBA8 && to == Format::BGRA8Premultiplied) {
        for (std::size_t i = 0; i < count * 4; i += 4) {
            const std::uint8_t a = in[i + 3];
            // Red and blue trade places here. A colour of 200 with alpha 128 is stored as (25600 +
            // 127) / 255 = 100.
            o[i] = premultiply(in[i + 2], a);
            o[i + 1] = premultiply(in[i + 1], a);
            o[i + 2] = premultiply(in[i], a);
            o[i + 3] = a;
        }
        return;
    }
    if (from == Format::BGRA8Premultiplied && to == Format::RGBA8) {
        for (std::size_t i = 0; i < count * 4; i += 4) {
            const std::uint8_t a = in[i + 3];
            o[i] = unpremultiply(in[i + 2], a);
            o[i + 1] = unpremultiply(in[i + 1], a);
            o[i + 2] = unpremultiply(in[i], a);
            o[i + 3] = a;
        }
        return;
    }
    // The two strides differ when the pixel sizes do, as from Gray8 to RGBA8.
    for (std::size_t i = 0; i < count; ++i)
        write(o + i * outBpp, to, read(in + i * inBpp, from));
}

std::vector<std::uint8_t> convert(std::span<const std::uint8_t> source, Format from, Format to,
                                  std::size_t count) {
    std::vector<std::uint8_t> out(count * Image::bytesPerPixel(to));
    convert(source, from, to, count, out);
    return out;
}

// Walks the source and copies each pixel to its place (dx, dy) in the output. The mapping is one
// to one, so the output has no gaps. `width` and `height` carry the source size in and the output
// size out.
std::vector<std::uint8_t> orient(std::span<const std::uint8_t> source, int& width, int& height, int bpp,
                                 Image::Orientation orientation) {
    using O = Image::Orientation;
    const int w = width;
    const int h = height;
    const bool swap = orientation == O::Left || orientation == O::Right || orientation == O::LeftMirrored ||
                      orientation == O::RightMirrored;
    const int outW = swap ? h : w;
    const int outH = swap ? w : h;
    std::vector<std::uint8_t> out(std::size_t(outW) * outH * bpp);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int dx = x, dy = y;
            switch (orientation) {
            case O::Up:
                break;
            case O::Down:
                dx = w - 1 - x;
                dy = h - 1 - y;
                break;
            case O::Left:
                // A quarter turn anticlockwise: in a 3 by 2 image the top-left pixel goes to (0,
                // 2), the bottom left of the 2 by 3 output.
                dx = y;
                dy = w - 1 - x;
                break;
            case O::Right:
                dx = h - 1 - y;
                dy = x;
                break;
            case O::UpMirrored:
                dx = w - 1 - x;
                break;
            case O::DownMirrored:
                dy = h - 1 - y;
                break;
            case O::LeftMirrored:
                // Swaps rows and columns, so the top-left pixel stays where it is.
                dx = y;
                dy = x;
                break;
            case O::RightMirrored:
                dx = h - 1 - y;
                dy = w - 1 - x;
                break;
            }
            // The casts make the offsets std::size_t before multiplying, so a large image does not
            // overflow int.
            std::memcpy(out.data() + (std::size_t(dy) * outW + dx) * bpp,
                        source.data() + (std::size_t(y) * w + x) * bpp, bpp);
        }
    }
    width = outW;
    height = outH;
    return out;
}

} // namespace gfx::pixel
