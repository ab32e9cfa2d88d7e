/*
 * Keeps pixels behind shared pointers, so that copies of an image and views with another scale or
 * orientation need no second buffer. The factories check the size, settle the bytes and wrap them;
 * converting, cropping and turning make new pixels through those same factories. Drawing starts at
 * drawable(), and the level methods hand its result to the ImageLevels stored with those pixels,
 * so that images over the same pixels share their levels. The mutex guards the tag and the cached
 * drawable. Finished pixels are opened for writing by exclusivePixels() alone, and only for a sole
 * holder.
 */
#include <gfx/Image.h>

#include "ImageLevels.h"
#include "PixelBufferPool.h"
#include "PixelConversion.h"
#include <gfx/RowThreads.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace gfx {

namespace {

// Gives std::make_shared access to the protected constructor.
struct SharedImage final : Image {
    explicit SharedImage(std::shared_ptr<const Pixels> pixels, double scale, Orientation orientation)
        : Image(std::move(pixels), scale, orientation) {}

    // Pixels over a buffer from the pool, which gets the buffer back when the last image lets go.
    struct Pooled {
        explicit Pooled(Pixels p) : pixels(std::move(p)) {}
        // Neither copied nor moved, so one buffer is given back once, with the size it was taken
        // with.
        Pooled(const Pooled&) = delete;
        Pooled& operator=(const Pooled&) = delete;
        ~Pooled() { PixelBufferPool::giveBack(std::move(pixels.made), pixels.bytes.size()); }
        Pixels pixels;
    };
};

// Alpha is byte 3 of both four-byte formats, whichever way the colours are ordered; other pixel
// sizes are left as they are.
void forceOpaque(std::span<std::uint8_t> bytes, Image::Format format) {
    if (Image::bytesPerPixel(format) != 4)
        return;
    for (std::size_t i = 3; i < bytes.size(); i += 4)
        bytes[i] = 255;
}

// Copies take a row thread per this many bytes (at most as many as the row threads allow).
constexpr std::size_t kBytesPerCopyThread = 1 << 20;

// Conversions start a row thread per this many pixels (at most as many as the row threads allow).
constexpr int kPixelsPerConversionThread = 1 << 17;

// Fresh memory is mapped page by page on first write; for a photo-sized buffer that costs as much as
// the work itself (twelve thousand 4 KiB faults for 48 MB, each slow on a virtual machine). Large
// buffers ask for huge pages, mapped in 2 MiB steps. Only advice: where it is ignored, nothing changes.
void adviseHugePages([[maybe_unused]] std::uint8_t* data, [[maybe_unused]] std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    // Buffers under 8 MiB get no advice.
    if (size < 4 * kHugePage)
        return;
    const auto address = reinterpret_cast<std::uintptr_t>(data);
    // The start is rounded up and the end down, so that the advice covers only whole huge pages
    // inside the buffer: one from 3 MiB to 13 MiB is advised from 4 MiB to 12 MiB.
    const std::uintptr_t first = (address + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (address + size) & ~(kHugePage - 1);
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
}

} // namespace

Image::Image(std::shared_ptr<const Pixels> pixels, double scale, Orientation orientation)
    : m_pixels(std::move(pixels)), m_scale(scale), m_orientation(orientation) {}

// The tag is read through tag(), under the other image's lock, because another thread may be
// setting it. The cached drawable stays behind; the copy makes its own when asked.
Image::Image(const Image& other)
    : m_pixels(other.m_pixels), m_scale(other.m_scale), m_orientation(other.m_orientation),
      m_renderingMode(other.m_renderingMode), m_tag(other.tag()) {}

Image::~Image() = default;

std::shared_ptr<Image> Image::fromBuffer(Format format, int width, int height,
                                         std::vector<std::uint8_t> bytes, bool opaque) {
    // The signs are tested first: a negative side cast to size_t would become a huge number.
    if (width <= 0 || height <= 0 || bytes.size() < std::size_t(width) * height * bytesPerPixel(format))
        return nullptr;
    // Surplus bytes are cut, so that the length matches the size: a 2×2 BGRA image given 20 bytes
    // keeps 16.
    bytes.resize(std::size_t(width) * height * bytesPerPixel(format));
    // Gray and alpha-only images have no separate alpha channel to ignore.
    opaque = opaque && bytesPerPixel(format) == 4;
    if (opaque)
        forceOpaque(bytes, format);
    // Made mutable so that exclusivePixels() may hand the only holder write access.
    auto pixels = std::make_shared<Pixels>(Pixels{format,
                                                  width,
                                                  height,
                                                  opaque,
                                                  std::move(bytes),
                                                  nullptr,
                                                  nullptr,
                                                  {},
                                                  std::make_shared<ImageLevels>()});
    // The bytes were moved into the new Pixels, so the view has to be taken from there.
    pixels->bytes = pixels->given;
    return std::make_shared<SharedImage>(std::move(pixels), 1, Orientation::Up);
}

// Lets `write` fill a pooled buffer in place, which saves a copy. Nothing here clears the buffer
// first, so `write` has to set every byte of it.
std::shared_ptr<Image> Image::fromWriter(Format format, int width, int height,
                                         const std::function<void(std::span<std::uint8_t>)>& write,
                                         bool opaque) {
    if (width <= 0 || height <= 0)
        return nullptr;
    const std::size_t size = std::size_t(width) * height * bytesPerPixel(format);
    auto made = PixelBufferPool::shared().take(size);
    // Has to come before the writing, since pages are mapped on their first write.
    adviseHugePages(made.get(), size);
    const std::span<std::uint8_t> bytes{made.get(), size};
    write(bytes);
    opaque = opaque && bytesPerPixel(format) == 4;
    if (opaque)
        forceOpaque(bytes, format);
    auto pooled = std::make_shared<SharedImage::Pooled>(Pixels{
        format, width, height, opaque, {}, std::move(made), nullptr, bytes, std::make_shared<ImageLevels>()});
    // Points at the pixels but shares ownership of the Pooled around them, so that the last image
    // to let go runs its destructor. `pooled` itself ends with this call, which leaves the image
    // as the only holder, as exclusivePixels() demands.
    std::shared_ptr<const Pixels> pixels(pooled, &pooled->pixels);
    return std::make_shared<SharedImage>(std::move(pixels), 1, Orientation::Up);
}

// Views the caller's bytes without a copy; `owner` is held as long as the pixels are, and keeps
// the bytes valid. `opaque` is stored as stated, and the alpha bytes are not rewritten, because
// they belong to the owner.
std::shared_ptr<Image> Image::fromShared(Format format, int width, int height,
                                         std::shared_ptr<const void> owner,
                                         std::span<const std::uint8_t> bytes, bool opaque) {
    // Negative sides count as zero here, so that the product cannot wrap before the check below
    // turns them away.
    const std::size_t size = std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0)) *
                             std::size_t(bytesPerPixel(format));
    if (width <= 0 || height <= 0 || !owner || bytes.size() < size)
        return nullptr;
    // Never written through: exclusivePixels refuses pixels that are shared.
    const std::span<std::uint8_t> viewed(const_cast<std::uint8_t*>(bytes.data()), size);
    auto pixels = std::make_shared<Pixels>(Pixels{format,
                                                  width,
                                                  height,
                                                  opaque,
                                                  {},
                                                  nullptr,
                                                  std::move(owner),
                                                  viewed,
                                                  std::make_shared<ImageLevels>()});
    return std::make_shared<SharedImage>(std::move(pixels), 1, Orientation::Up);
}

std::shared_ptr<Image> Image::fromPixels(Format format, int width, int height,
                                         std::span<const std::uint8_t> data, int bytesPerRow, bool opaque) {
    if (width <= 0 || height <= 0)
        return nullptr;
    const std::size_t rowBytes = std::size_t(width) * bytesPerPixel(format);
    // A row length of zero or less means rows without padding.
    const std::size_t stride = bytesPerRow > 0 ? std::size_t(bytesPerRow) : rowBytes;
    // The last row needs no padding after it: three rows of 40 bytes at a stride of 64 need 2 × 64
    // + 40 = 168 bytes, not 192. cropped() relies on this, as a crop at the bottom edge has less
    // than a full stride left for its last row.
    if (stride < rowBytes || data.size() < stride * (height - 1) + rowBytes)
        return nullptr;
    // Every byte is copied, so the buffer need not be cleared first; photo-sized copies (crops of
    // photos among them) are split over the row threads.
    return fromWriter(
        format, width, height,
        [&](std::span<std::uint8_t> bytes) {
            // The last argument is the number of rows worth a thread: at 16,000 bytes a row,
            // 1,048,576 / 16,000 gives 65. A row longer than the limit would give 0, hence the
            // minimum of 1.
            forEachRowRange(
                height,
                [&](int y0, int y1) {
                    for (int y = y0; y < y1; ++y)
                        std::memcpy(bytes.data() + rowBytes * y, data.data() + stride * y, rowBytes);
                },
                std::max(1, int(kBytesPerCopyThread / rowBytes)));
        },
        opaque);
}

std::shared_ptr<Image> Image::fromMask(std::span<const std::uint8_t> mask, int width, int height,
                                       int bytesPerRow) {
    return fromPixels(Format::A8, width, height, mask, bytesPerRow);
}

// The size as shown: pixels divided by the scale, with the sides swapped for the quarter turns.
// Pixels of 4000×3000 at scale 2, turned Right, give 1500×2000.
Size Image::size() const {
    Size s{pixelWidth() / m_scale, pixelHeight() / m_scale};
    switch (m_orientation) {
    case Orientation::Left:
    case Orientation::Right:
    case Orientation::LeftMirrored:
    case Orientation::RightMirrored:
        return {s.height, s.width};
    default:
        return s;
    }
}

// BGRA reports its alpha as first although it is the last byte in memory: read as a little-endian
// 32-bit word, the pixel has alpha in its highest byte.
Image::AlphaInfo Image::alphaInfo() const {
    switch (format()) {
    case Format::BGRA8Premultiplied:
        return isOpaque() ? AlphaInfo::NoneSkipFirst : AlphaInfo::PremultipliedFirst;
    case Format::RGBA8:
        return isOpaque() ? AlphaInfo::NoneSkipLast : AlphaInfo::Last;
    case Format::Gray8:
        return AlphaInfo::None;
    case Format::A8:
        return AlphaInfo::AlphaOnly;
    }
    return AlphaInfo::None;
}

bool Image::hasAlpha() const {
    switch (alphaInfo()) {
    case AlphaInfo::PremultipliedLast:
    case AlphaInfo::PremultipliedFirst:
    case AlphaInfo::Last:
    case AlphaInfo::First:
    case AlphaInfo::AlphaOnly:
        return true;
    default:
        return false;
    }
}

// Returns a copy made under the lock, so a later setTag() on another thread cannot change what the
// caller holds.
std::optional<std::string> Image::tag() const {
    std::lock_guard lock(m_mutex);
    return m_tag;
}

void Image::setTag(std::optional<std::string> tag) {
    std::lock_guard lock(m_mutex);
    m_tag = std::move(tag);
}

// A new image over the same pixels. A scale of zero or less becomes 1, because size() divides by
// it. Rendering mode and tag are carried over.
std::shared_ptr<Image> Image::withScale(double scale, Orientation orientation) const {
    auto image = std::make_shared<SharedImage>(m_pixels, scale > 0 ? scale : 1, orientation);
    image->m_renderingMode = m_renderingMode;
    image->setTag(tag());
    return image;
}

std::shared_ptr<Image> Image::withRenderingMode(RenderingMode mode) const {
    auto image = withScale(m_scale, m_orientation);
    image->m_renderingMode = mode;
    return image;
}

std::shared_ptr<Image> Image::converted(Format to) const {
    const int width = pixelWidth();
    const std::size_t inRow = std::size_t(bytesPerRow());
    const std::size_t outRow = std::size_t(width) * bytesPerPixel(to);
    auto image = fromWriter(
        to, width, pixelHeight(),
        [&](std::span<std::uint8_t> out) {
            // Photo-sized images are split over the row threads; small ones stay on this thread.
            forEachRowRange(
                pixelHeight(),
                [&](int y0, int y1) {
                    // Each range reads and writes its own rows only, so the threads need no lock
                    // between them.
                    pixel::convert(pixels().subspan(inRow * y0, inRow * (y1 - y0)), format(), to,
                                   std::size_t(width) * (y1 - y0),
                                   out.subspan(outRow * y0, outRow * (y1 - y0)));
                },
                std::max(1, kPixelsPerConversionThread / width));
        },
        isOpaque());
    // withScale() is called on the new image, so this image's scale and orientation come along but
    // its rendering mode and tag do not.
    return image->withScale(m_scale, m_orientation);
}

// The rectangle is in stored pixels, before scale and orientation, and the result starts again at
// scale 1 and Up. Parts outside the picture are clipped; null if nothing remains.
std::shared_ptr<Image> Image::cropped(const Rect& pixelRect) const {
    Rect r = pixelRect.integral().intersection(Rect{0, 0, double(pixelWidth()), double(pixelHeight())});
    if (r.isEmpty())
        return nullptr;
    const int x = int(r.minX());
    const int y = int(r.minY());
    const int bpp = bytesPerPixel(format());
    // The view starts at the crop's first pixel and keeps the source's stride, so that
    // fromPixels() steps over the rest of each row. For x = 10, y = 2 in an unpadded BGRA image
    // 100 wide, it starts at 2 × 400 + 10 × 4 = 840.
    return fromPixels(format(), int(r.width()), int(r.height()),
                      pixels().subspan(std::size_t(y) * bytesPerRow() + std::size_t(x) * bpp), bytesPerRow(),
                      isOpaque());
}

// Turns the pixels themselves, so that the result can be marked Up; the scale is kept.
std::shared_ptr<Image> Image::normalizedOrientation() const {
    int w = pixelWidth();
    int h = pixelHeight();
    auto bytes = pixel::orient(pixels(), w, h, bytesPerPixel(format()), m_orientation);
    auto image = fromBuffer(format(), w, h, std::move(bytes), isOpaque());
    return image->withScale(m_scale, Orientation::Up);
}

// The pixels in the one format that drawing and the levels work on, at scale 1 and unturned. BGRA
// images get a new wrapper over the same pixels on each call; others are converted once and the
// copy is cached.
std::shared_ptr<const Image> Image::drawable() const {
    if (format() == Format::BGRA8Premultiplied)
        return std::shared_ptr<const Image>(std::make_shared<SharedImage>(m_pixels, 1, Orientation::Up));
    // Held through the conversion, so that a second caller waits and gets the cached copy instead
    // of converting again. tag() and setTag() wait meanwhile too.
    std::lock_guard lock(m_mutex);
    if (!m_drawable) {
        auto bytes = pixel::convert(pixels(), format(), Format::BGRA8Premultiplied,
                                    std::size_t(pixelWidth()) * pixelHeight());
        // Gray has no alpha, so its converted copy counts as opaque even when the gray image is
        // not marked so.
        m_drawable = fromBuffer(Format::BGRA8Premultiplied, pixelWidth(), pixelHeight(), std::move(bytes),
                                isOpaque() || format() == Format::Gray8);
    }
    return m_drawable;
}

// The levels belong to the pixels of `base`, not to this image, so `base` is what gets passed on.
// `n` is capped at the level where the longer side is one pixel.
std::shared_ptr<const Image> Image::level(int n) const {
    auto base = drawable();
    if (n <= 0)
        return base;
    return base->m_pixels->levels->level(base, std::min(n, maxLevel()));
}

std::shared_ptr<const Image> Image::builtLevel(int n) const {
    auto base = drawable();
    if (n <= 0)
        return base;
    return base->m_pixels->levels->built(std::min(n, maxLevel()));
}

// False means that `ready` will not be called: the level is there already, or `n` asks for the
// base itself.
bool Image::prepareLevel(int n, std::function<void()> ready) const {
    auto base = drawable();
    if (n <= 0)
        return false;
    return base->m_pixels->levels->request(base, std::min(n, maxLevel()), std::move(ready));
}

// Hands out the bytes for writing if nobody else can see them; otherwise the span is empty. Ask
// again before each round of writes, since levels or a drawable made in between would still show
// the older bytes.
std::span<std::uint8_t> Image::exclusivePixels(const std::shared_ptr<Image>& image) {
    // Other images over the same pixels (drawable() copies, level workers) hold the pixels too.
    if (!image || image.use_count() != 1 || image->m_pixels.use_count() != 1 || image->m_pixels->shared)
        return {};
    // Every Pixels is created non-const (fromBuffer, fromWriter, fromShared), and shared bytes were refused
    // above, so writing through it is sound.
    auto& pixels = const_cast<Pixels&>(*image->m_pixels);
    // Levels and the cached drawable were made from the old bytes, so both are dropped. No level
    // job can still be using them: its base would hold the pixels and fail the count above.
    pixels.levels = std::make_shared<ImageLevels>();
    std::lock_guard lock(image->m_mutex);
    image->m_drawable.reset();
    return pixels.bytes;
}

// Counts halvings, rounded down, until the longer side is 1: 4000 takes 11 and a 1×1 image none.
int Image::maxLevel() const {
    int n = 0;
    for (int side = std::max(pixelWidth(), pixelHeight()); side > 1; side /= 2)
        ++n;
    return n;
}

std::uint64_t Image::levelBuildCount() {
    return ImageLevels::buildCount();
}

} // namespace gfx
