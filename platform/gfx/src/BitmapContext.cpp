/*
 * Lets a Context draw into memory of several pixel layouts, either lent by the caller or taken
 * from the pool. Cairo works on premultiplied BGRA, so memory in that layout with aligned rows is
 * drawn on directly, while anything else goes through m_drawing, a separate BGRA buffer filled by
 * importMemory() and converted back by flush(). An empty m_drawing therefore marks the direct
 * case. Unusable sizes or strides leave m_context null, and flush() and makeImage() check for
 * that. Until flush() runs, the memory may lag behind what was drawn.
 */
#include <gfx/BitmapContext.h>
#include <gfx/Context.h>
#include <gfx/Image.h>

#include "ContextImpl.h"
#include "PixelBufferPool.h"
#include "PixelConversion.h"

#include <cstring>

namespace gfx {

namespace {

int bytesPerPixel(BitmapContext::ByteLayout layout) {
    return layout == BitmapContext::ByteLayout::Gray8 || layout == BitmapContext::ByteLayout::Alpha8 ? 1 : 4;
}

} // namespace

BitmapContext::BitmapContext(std::span<std::uint8_t> memory, int width, int height, int bytesPerRow,
                             ByteLayout layout, Origin origin)
    : m_layout(layout) {
    setUp(memory, width, height, bytesPerRow, origin);
}

// Zeroed here because the constructor path that skips importMemory() counts on a transparent
// start.
BitmapContext::PooledBytes::PooledBytes(std::size_t size)
    : m_bytes(PixelBufferPool::shared().take(size)), m_size(size) {
    std::memset(m_bytes.get(), 0, size);
}

// The block goes back with the same size it was taken with.
BitmapContext::PooledBytes::~PooledBytes() {
    PixelBufferPool::giveBack(std::move(m_bytes), m_size);
}

// Owned memory has tightly packed rows; the 0 given to setUp() as bytesPerRow asks for that.
BitmapContext::BitmapContext(int width, int height, ByteLayout layout, Origin origin) : m_layout(layout) {
    if (width <= 0 || height <= 0)
        return;
    m_owned = PooledBytes(std::size_t(width) * height * bytesPerPixel(layout));
    setUp(m_owned.span(), width, height, 0, origin);
}

// Members are set only once the sizes have passed the checks, and the context is made last, after
// any import, so Cairo never has pixels changed beneath it here.
void BitmapContext::setUp(std::span<std::uint8_t> memory, int width, int height, int bytesPerRow,
                          Origin origin) {
    const ByteLayout layout = m_layout;
    if (width <= 0 || height <= 0)
        return;
    const std::size_t rowBytes = std::size_t(width) * bytesPerPixel(layout);
    const std::size_t stride = bytesPerRow > 0 ? std::size_t(bytesPerRow) : rowBytes;
    // The last row needs no padding: 10 BGRA pixels by 3 rows at a stride of 48 need 48 × 2 + 40 =
    // 136 bytes.
    if (stride < rowBytes || memory.size() < stride * (height - 1) + rowBytes)
        return;
    m_memory = memory;
    m_width = width;
    m_height = height;
    m_bytesPerRow = int(stride);
    const bool flipped = origin == Origin::BottomLeft;
    // Cairo draws premultiplied BGRA in place when rows are 4-byte aligned.
    if (layout == ByteLayout::BGRAPremultipliedFirst && stride % 4 == 0) {
        m_context = std::make_unique<Context>(m_memory.data(), width, height, int(stride), 1, flipped);
        return;
    }
    m_drawing = PooledBytes(std::size_t(width) * height * 4);
    // Zeros of the colour layouts are transparent black, as the cleared drawing is already.
    if (m_owned.empty() || layout == ByteLayout::Gray8)
        importMemory();
    m_context = std::make_unique<Context>(m_drawing.data(), width, height, width * 4, 1, flipped);
}

// Lent memory receives the final drawing here, so it must outlive this object.
BitmapContext::~BitmapContext() {
    // Nobody can read its own memory after it.
    if (m_context && m_owned.empty())
        flush();
}

// Fills the BGRA drawing from the memory, so that new drawing blends over what was already there.
// RGBA bytes 10, 20, 30, 255 become 30, 20, 10, 255.
void BitmapContext::importMemory() {
    for (int y = 0; y < m_height; ++y) {
        const std::uint8_t* in = m_memory.data() + std::size_t(y) * m_bytesPerRow;
        std::uint8_t* out = m_drawing.data() + std::size_t(y) * m_width * 4;
        for (int x = 0; x < m_width; ++x, out += 4) {
            switch (m_layout) {
            case ByteLayout::RGBAPremultipliedLast:
                out[0] = in[x * 4 + 2];
                out[1] = in[x * 4 + 1];
                out[2] = in[x * 4 + 0];
                out[3] = in[x * 4 + 3];
                break;
            case ByteLayout::ARGBPremultipliedFirst:
                out[0] = in[x * 4 + 3];
                out[1] = in[x * 4 + 2];
                out[2] = in[x * 4 + 1];
                out[3] = in[x * 4 + 0];
                break;
            case ByteLayout::BGRAPremultipliedFirst:
                std::memcpy(out, in + x * 4, 4);
                break;
            case ByteLayout::Gray8:
                // Grey has no alpha of its own, so it becomes an opaque colour with equal
                // channels; zeroed memory thus starts as opaque black, not transparent.
                out[0] = out[1] = out[2] = in[x];
                out[3] = 255;
                break;
            case ByteLayout::Alpha8:
                // Only coverage is kept, so the colour is black, which is zero when premultiplied.
                out[0] = out[1] = out[2] = 0;
                out[3] = in[x];
                break;
            }
        }
    }
}

// Brings the memory up to date with the drawing. Padding bytes between the end of a row and the
// stride are left untouched.
void BitmapContext::flush() {
    if (!m_context)
        return;
    // Cairo may hold back drawing until a flush, so this comes before the bytes are read, and it
    // is all that direct drawing needs.
    cairo_surface_flush(m_context->impl().surface);
    if (m_drawing.empty())
        return;
    for (int y = 0; y < m_height; ++y) {
        const std::uint8_t* in = m_drawing.data() + std::size_t(y) * m_width * 4;
        std::uint8_t* out = m_memory.data() + std::size_t(y) * m_bytesPerRow;
        for (int x = 0; x < m_width; ++x, in += 4) {
            switch (m_layout) {
            case ByteLayout::RGBAPremultipliedLast:
                out[x * 4 + 0] = in[2];
                out[x * 4 + 1] = in[1];
                out[x * 4 + 2] = in[0];
                out[x * 4 + 3] = in[3];
                break;
            case ByteLayout::ARGBPremultipliedFirst:
                out[x * 4 + 0] = in[3];
                out[x * 4 + 1] = in[2];
                out[x * 4 + 2] = in[1];
                out[x * 4 + 3] = in[0];
                break;
            case ByteLayout::BGRAPremultipliedFirst:
                std::memcpy(out + x * 4, in, 4);
                break;
            case ByteLayout::Gray8:
                // Premultiplied colour is the colour over black.
                out[x] = pixel::luma(in[2], in[1], in[0]);
                break;
            case ByteLayout::Alpha8:
                out[x] = in[3];
                break;
            }
        }
    }
}

// Flushes first, since the grey, alpha and direct cases read m_memory. Null when setup failed.
std::shared_ptr<Image> BitmapContext::makeImage() {
    if (!m_context)
        return nullptr;
    flush();
    switch (m_layout) {
    case ByteLayout::Gray8:
        return Image::fromPixels(Image::Format::Gray8, m_width, m_height, m_memory, m_bytesPerRow);
    case ByteLayout::Alpha8:
        return Image::fromPixels(Image::Format::A8, m_width, m_height, m_memory, m_bytesPerRow);
    default:
        // With a separate drawing, its pixels are already in the BGRA order the image format
        // names, whereas m_memory may hold RGBA or ARGB.
        if (m_drawing.empty())
            return Image::fromPixels(Image::Format::BGRA8Premultiplied, m_width, m_height, m_memory,
                                     m_bytesPerRow);
        return Image::fromPixels(Image::Format::BGRA8Premultiplied, m_width, m_height, m_drawing.span());
    }
}

} // namespace gfx
