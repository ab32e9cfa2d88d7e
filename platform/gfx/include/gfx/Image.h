#pragma once

#include <gfx/Forward.h>
#include <gfx/Rect.h>
#include <gfx/Size.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gfx {

class ImageLevels;

// Immutable pixels plus how to show them: scale (pixels per point), orientation and an optional
// tag. Images are shared through std::shared_ptr; nothing changes the pixels after creation, so
// any thread may read and draw them. Operations return new images.
class Image {
public:
    enum class Format {
        // 32-bit native-endian ARGB with premultiplied alpha (bytes B, G, R, A): what drawing uses.
        BGRA8Premultiplied,
        // Bytes R, G, B, A with straight alpha: what codecs and raw-buffer routines exchange.
        RGBA8,
        Gray8,
        // One alpha byte per pixel (colour black).
        A8,
    };

    // Values match the alpha-info codes the app compares against.
    enum class AlphaInfo {
        None = 0,
        PremultipliedLast = 1,
        PremultipliedFirst = 2,
        Last = 3,
        First = 4,
        NoneSkipLast = 5,
        NoneSkipFirst = 6,
        AlphaOnly = 7,
    };

    // How the stored pixels are turned for display; raw values are the platform's.
    enum class Orientation {
        Up = 0,
        Down = 1,          // 180°
        Left = 2,          // 90° counter-clockwise
        Right = 3,         // 90° clockwise
        UpMirrored = 4,    // flipped left-right
        DownMirrored = 5,  // flipped top-bottom
        LeftMirrored = 6,  // flipped left-right, then 90° counter-clockwise
        RightMirrored = 7, // flipped left-right, then 90° clockwise
    };

    // Whether drawing shows the image's own colours or only its alpha filled with a tint colour
    // (a template image: icons that take the colour of the view showing them). Automatic leaves the
    // choice to the view (views here show such images in their own colours).
    enum class RenderingMode { Automatic, AlwaysOriginal, AlwaysTemplate };

    // Copies `pixels` (rows of `bytesPerRow` bytes, 0 = tightly packed). An opaque image ignores
    // its alpha bytes (they are set to 255). Null when the size is not positive or the data is short.
    static std::shared_ptr<Image> fromPixels(Format format, int pixelWidth, int pixelHeight,
                                             std::span<const std::uint8_t> pixels, int bytesPerRow = 0,
                                             bool opaque = false);
    // Takes tightly packed pixels without copying.
    static std::shared_ptr<Image> fromBuffer(Format format, int pixelWidth, int pixelHeight,
                                             std::vector<std::uint8_t> pixels, bool opaque = false);
    // Shares tightly packed pixels that `owner` keeps alive and that nothing writes any more (pages mapped
    // only for reading), without copying them; exclusivePixels never hands them out. An opaque one's alpha
    // bytes must be 255 already (they cannot be set). Null when the size is not positive or the pixels are
    // short.
    static std::shared_ptr<Image> fromShared(Format format, int pixelWidth, int pixelHeight,
                                             std::shared_ptr<const void> owner,
                                             std::span<const std::uint8_t> pixels, bool opaque = false);
    // Makes an image whose tightly packed bytes `write` sets. They come to it uninitialised, so it
    // must set every one of them: routines that overwrite every pixel skip clearing a fresh buffer
    // (for a photo, a pass over tens of megabytes) this way. `write` may split its work over threads
    // and must return only when they are done. An opaque image's alpha bytes are set to 255 after
    // it. Null when the size is not positive.
    static std::shared_ptr<Image> fromWriter(Format format, int pixelWidth, int pixelHeight,
                                             const std::function<void(std::span<std::uint8_t>)>& write,
                                             bool opaque = false);
    // A one-channel mask as an alpha-only image: alpha = byte.
    static std::shared_ptr<Image> fromMask(std::span<const std::uint8_t> mask, int pixelWidth,
                                           int pixelHeight, int bytesPerRow = 0);

    virtual ~Image();

    Format format() const { return m_pixels->format; }
    int pixelWidth() const { return m_pixels->width; }
    int pixelHeight() const { return m_pixels->height; }
    int bytesPerRow() const { return m_pixels->width * bytesPerPixel(format()); }
    std::span<const std::uint8_t> pixels() const { return m_pixels->bytes; }
    const std::uint8_t* row(int y) const { return m_pixels->bytes.data() + std::size_t(y) * bytesPerRow(); }

    double scale() const { return m_scale; }
    Orientation orientation() const { return m_orientation; }
    // Displayed size in points: pixels ÷ scale, width and height swapped for the quarter turns.
    Size size() const;

    // True when the alpha channel is ignored (the image was made opaque).
    bool isOpaque() const { return m_pixels->opaque; }
    AlphaInfo alphaInfo() const;
    // True for alpha info premultiplied-last/first, last, first and alpha-only.
    bool hasAlpha() const;

    // A free-form name carried with the image (any thread).
    std::optional<std::string> tag() const;
    void setTag(std::optional<std::string> tag);

    RenderingMode renderingMode() const { return m_renderingMode; }
    // Same pixels, scale, orientation and tag with another rendering mode.
    std::shared_ptr<Image> withRenderingMode(RenderingMode mode) const;

    // Same pixels shown at another scale and orientation (rendering mode kept).
    std::shared_ptr<Image> withScale(double scale, Orientation orientation) const;
    // The stored pixels in another format (see PixelConversion rules in the source); scale,
    // orientation and opacity are kept. Large images are converted on the row threads.
    std::shared_ptr<Image> converted(Format format) const;
    // The part of the stored pixels inside `pixelRect` (made integral and clipped to the image);
    // null when nothing is left. Scale 1, orientation up.
    std::shared_ptr<Image> cropped(const Rect& pixelRect) const;
    // The pixels turned upright so that the orientation becomes Up (scale kept).
    std::shared_ptr<Image> normalizedOrientation() const;

    static int bytesPerPixel(Format format) {
        return format == Format::Gray8 || format == Format::A8 ? 1 : 4;
    }

    // The pixels as premultiplied BGRA, converted once and kept (used for drawing).
    std::shared_ptr<const Image> drawable() const;

    // Smaller copies for drawing at small scales: level 0 is drawable(), level n halves level n - 1
    // with a 2×2 box (odd edges dropped) down to 1×1. Made on first use, shared by every image
    // over the same pixels and dropped with them. Any thread.
    std::shared_ptr<const Image> level(int n) const;
    // Level n if it is made already (level 0 always is), else null.
    std::shared_ptr<const Image> builtLevel(int n) const;
    // Makes levels up to n on a background thread; `ready` runs on that thread once level n
    // exists. False when it exists already (`ready` is then not called).
    bool prepareLevel(int n, std::function<void()> ready) const;
    // The deepest level (whose longer side is 1 pixel).
    int maxLevel() const;
    // Levels made by every image of the process so far.
    static std::uint64_t levelBuildCount();

    // Copy on write for the only holder: the pixels of `image` to change in place when this pointer
    // is the last reference to it and no other image shares its pixels, so no reader can see the
    // change; smaller levels made before are dropped. Empty otherwise (make a new image instead).
    // Whoever writes must not hand the image out until the write is done.
    static std::span<std::uint8_t> exclusivePixels(const std::shared_ptr<Image>& image);

protected:
    struct Pixels {
        Format format;
        int width;
        int height;
        bool opaque;
        // One of the three holds the bytes: a buffer given by the caller, one made for a writer (not
        // cleared first), or an owner of bytes nobody may write (fromShared). `bytes` views whichever it is.
        std::vector<std::uint8_t> given;
        std::unique_ptr<std::uint8_t[]> made;
        std::shared_ptr<const void> shared;
        std::span<std::uint8_t> bytes;
        std::shared_ptr<ImageLevels> levels;
    };

    // Subclasses share another image's pixels, scale and orientation.
    Image(const Image& other);
    explicit Image(std::shared_ptr<const Pixels> pixels, double scale = 1,
                   Orientation orientation = Orientation::Up);

private:
    std::shared_ptr<const Pixels> m_pixels;
    double m_scale{1};
    Orientation m_orientation{Orientation::Up};
    RenderingMode m_renderingMode{RenderingMode::Automatic};

    mutable std::mutex m_mutex;
    std::optional<std::string> m_tag;
    mutable std::shared_ptr<const Image> m_drawable;
};

} // namespace gfx
