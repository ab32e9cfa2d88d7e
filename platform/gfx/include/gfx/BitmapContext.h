#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace gfx {

class Context;
class Image;

// A drawing context over a pixel buffer in a given byte layout, for code that reads or writes the
// bytes itself. Drawing happens in premultiplied BGRA and is written to the buffer by flush()
// (and on destruction); the buffer's previous content is the starting picture. Pixels equal
// points (scale 1). With a bottom-left origin, user space starts with y pointing up.
class BitmapContext {
public:
    enum class ByteLayout {
        RGBAPremultipliedLast,  // bytes R, G, B, A
        ARGBPremultipliedFirst, // bytes A, R, G, B
        BGRAPremultipliedFirst, // bytes B, G, R, A (drawn in place)
        Gray8,                  // luminance; drawing is flattened over black
        Alpha8,                 // coverage only
    };

    enum class Origin {
        TopLeft,
        BottomLeft,
    };

    // Over caller memory of `height` rows of `bytesPerRow` bytes (0 = tightly packed), which
    // must outlive the context. Invalid (no context) when the memory is too small or a size is
    // not positive.
    BitmapContext(std::span<std::uint8_t> memory, int width, int height, int bytesPerRow, ByteLayout layout,
                  Origin origin = Origin::TopLeft);
    // Over its own zero-filled memory.
    BitmapContext(int width, int height, ByteLayout layout, Origin origin = Origin::TopLeft);
    ~BitmapContext();
    BitmapContext(const BitmapContext&) = delete;
    BitmapContext& operator=(const BitmapContext&) = delete;

    bool isValid() const { return m_context != nullptr; }
    // Only when valid.
    Context& context() { return *m_context; }

    int width() const { return m_width; }
    int height() const { return m_height; }
    int bytesPerRow() const { return m_bytesPerRow; }
    ByteLayout layout() const { return m_layout; }
    // The buffer in its layout, up to date after flush().
    std::span<std::uint8_t> data() { return m_memory; }

    void flush();
    // The current picture (flushed first): premultiplied BGRA, Gray8 or A8 by layout. Null when
    // invalid.
    std::shared_ptr<Image> makeImage();

private:
    void setUp(std::span<std::uint8_t> memory, int width, int height, int bytesPerRow, Origin origin);
    void importMemory();

    // Zero-filled memory from the process's pool of large pixel buffers, given back at the end: a
    // picture redrawn at the same size then costs no fresh pages.
    class PooledBytes {
    public:
        PooledBytes() = default;
        explicit PooledBytes(std::size_t size);
        ~PooledBytes();
        PooledBytes(PooledBytes&&) = default;
        PooledBytes& operator=(PooledBytes&&) = default;
        std::span<std::uint8_t> span() const { return {m_bytes.get(), m_size}; }
        bool empty() const { return m_size == 0; }
        std::uint8_t* data() const { return m_bytes.get(); }

    private:
        std::unique_ptr<std::uint8_t[]> m_bytes;
        std::size_t m_size{0};
    };

    PooledBytes m_owned;
    std::span<std::uint8_t> m_memory;
    PooledBytes m_drawing; // premultiplied BGRA, unless drawing in place
    int m_width{0};
    int m_height{0};
    int m_bytesPerRow{0};
    ByteLayout m_layout;
    std::unique_ptr<Context> m_context;
};

} // namespace gfx
