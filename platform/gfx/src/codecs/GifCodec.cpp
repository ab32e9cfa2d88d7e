#include "Codecs.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace gfx::codec {

namespace {

struct Reader {
    Data data;
    std::size_t offset{0};
    // A read asked for more than was left: the data ended before the picture did.
    bool ended{false};
};

int readFromMemory(GifFileType* gif, GifByteType* out, int length) {
    auto* reader = static_cast<Reader*>(gif->UserData);
    const std::size_t wanted = std::size_t(std::max(length, 0));
    const std::size_t n = std::min(wanted, reader->data.size() - reader->offset);
    reader->ended = reader->ended || n < wanted;
    std::memcpy(out, reader->data.data() + reader->offset, n);
    reader->offset += n;
    return int(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

using GifFile = std::unique_ptr<GifFileType, GifCloser>;

// One 12-bit LZW code stands for at most 4096 pixels, so each byte of image data can carry at most 2731
// of them.
constexpr std::uint64_t kMaxPixelsPerLzwByte = 2731;
// The library decodes LZW data a pixel at a time, at about 10 ns a pixel: a frame of the whole pixel
// limit would take about a second of CPU before anything else is done with it, so a GIF gets this share
// of the limit.
constexpr std::uint64_t kGifShareOfPixelLimit = 2;

// Rows of an interlaced frame arrive in four passes.
std::vector<int> rowOrder(int height, bool interlaced) {
    std::vector<int> order;
    order.reserve(height);
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
        return order;
    }
    constexpr int start[] = {0, 4, 2, 1};
    constexpr int step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < height; y += step[pass])
            order.push_back(y);
    return order;
}

// The part of the logical screen that frames paint, and the image data there is to paint it, read
// without decoding any frame. With `firstFrameOnly`, the first frame's own part and data alone: the first
// picture is transparent outside that frame, so later frames' rectangles and data make nothing of it.
struct PaintedExtent {
    int left{0}, top{0}, right{0}, bottom{0};
    std::uint64_t codeBytes{0};

    bool isEmpty() const { return right <= left || bottom <= top; }
    std::uint64_t pixels() const { return isEmpty() ? 0 : std::uint64_t(right - left) * (bottom - top); }
};

PaintedExtent paintedExtent(Data data, int screenWidth, int screenHeight, bool firstFrameOnly) {
    PaintedExtent extent{screenWidth, screenHeight, 0, 0, 0};
    Reader reader{data};
    int error = 0;
    GifFile gif(DGifOpen(&reader, readFromMemory, &error));
    if (!gif)
        return {};
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    while (type != TERMINATE_RECORD_TYPE && DGifGetRecordType(gif.get(), &type) != GIF_ERROR) {
        int code = 0;
        GifByteType* block = nullptr;
        if (type == EXTENSION_RECORD_TYPE) {
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
                break;
            while (block)
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
                    return extent;
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
                break;
            const GifImageDesc& desc = gif->Image;
            const int left = std::max(desc.Left, 0);
            const int top = std::max(desc.Top, 0);
            const int right = std::min(desc.Left + desc.Width, screenWidth);
            const int bottom = std::min(desc.Top + desc.Height, screenHeight);
            if (right > left && bottom > top) {
                extent.left = std::min(extent.left, left);
                extent.top = std::min(extent.top, top);
                extent.right = std::max(extent.right, right);
                extent.bottom = std::max(extent.bottom, bottom);
            }
            if (DGifGetCode(gif.get(), &code, &block) == GIF_ERROR)
                break;
            while (block) {
                extent.codeBytes += block[0];
                if (DGifGetCodeNext(gif.get(), &block) == GIF_ERROR)
                    return extent;
            }
            if (firstFrameOnly)
                break;
        }
    }
    return extent;
}

// A frame's colours as canvas pixels, looked up once per frame rather than once per pixel. Painted pixels
// are opaque, so 0 is free to mean "leave the canvas as it is" (the transparent index and indices past
// the colour table).
struct FramePalette {
    std::array<std::uint32_t, 256> pixels{};

    FramePalette(const ColorMapObject& colors, int transparent) {
        const int count = std::min(colors.ColorCount, int(pixels.size()));
        for (int i = 0; i < count; ++i) {
            if (i == transparent)
                continue;
            const GifColorType& c = colors.Colors[i];
            const std::uint8_t bgra[4] = {c.Blue, c.Green, c.Red, 255};
            std::memcpy(&pixels[std::size_t(i)], bgra, sizeof bgra);
        }
    }
};

// Straight colours of a frame's row, written over the canvas where not transparent; transparent
// pixels are all zeros, so the canvas bytes are also valid premultiplied BGRA.
void paintFrameRow(std::uint8_t* canvasRow, int canvasWidth, int left, std::span<const GifByteType> indices,
                   const FramePalette& palette) {
    const int from = std::max(0, -left);
    const int to = std::min(int(indices.size()), canvasWidth - left);
    std::uint8_t* p = canvasRow + std::size_t(left + from) * 4;
    for (int x = from; x < to; ++x, p += 4) {
        const std::uint32_t pixel = palette.pixels[indices[std::size_t(x)]];
        if (pixel != 0)
            std::memcpy(p, &pixel, 4);
    }
}

} // namespace

std::vector<ImageDecoder::Frame> decodeGif(Data data, const ImageDecoder::Options& options,
                                           bool firstFrameOnly) {
    std::vector<ImageDecoder::Frame> frames;
    Reader reader{data};
    int error = 0;
    GifFile gif(DGifOpen(&reader, readFromMemory, &error));
    if (!gif) {
        if (reader.ended)
            noteTruncated(options);
        return frames;
    }
    // The screen is cut to what the frames paint (for the first picture, to what the first frame paints),
    // and is allocated only when their image data can fill it: a header naming a huge screen over
    // one-pixel frames costs nothing, however much data other frames carry.
    const PaintedExtent extent = paintedExtent(data, gif->SWidth, gif->SHeight, firstFrameOnly);
    const int width = extent.right - extent.left;
    const int height = extent.bottom - extent.top;
    if (extent.isEmpty() || !allowedSize(options, std::uint64_t(width), std::uint64_t(height)) ||
        extent.pixels() > extent.codeBytes * kMaxPixelsPerLzwByte)
        return frames;
    const std::uint64_t frameLimit = options.maxPixelCount / kGifShareOfPixelLimit;
    if (!withinLimit(std::uint64_t(width), std::uint64_t(height), frameLimit)) {
        noteRefused(options, std::uint64_t(width), std::uint64_t(height), frameLimit);
        return frames;
    }
    const std::size_t canvasPixels = std::size_t(width) * height;
    // The first frame alone may be wanted smaller (the frames of an animation are not).
    const double factor = firstFrameOnly ? targetFactor(width, height, options) : 1;
    const int targetWidth = factor < 1 ? std::max(1, int(std::lround(width * factor))) : width;
    const int targetHeight = factor < 1 ? std::max(1, int(std::lround(height * factor))) : height;
    std::shared_ptr<Image> shrunk;

    // Allocated once the first frame's data is there, so that a header alone costs nothing. A frame's
    // image is made when the next frame starts (a copy, before that frame's disposal) or at the end (the
    // canvas itself).
    Bytes canvas;
    Bytes previous;
    bool pending = false;
    double pendingDelay = 0;
    int pendingDisposal = DISPOSAL_UNSPECIFIED;
    GifImageDesc pendingDesc{};
    auto imageOfCanvas = [&](bool last) {
        auto image =
            last ? Image::fromBuffer(Image::Format::BGRA8Premultiplied, width, height, std::move(canvas))
                 : Image::fromPixels(Image::Format::BGRA8Premultiplied, width, height, canvas);
        return image->withScale(options.scale, Image::Orientation::Up);
    };
    auto dispose = [&] {
        if (pendingDisposal == DISPOSE_BACKGROUND) {
            const int top = std::max(pendingDesc.Top - extent.top, 0);
            const int bottom = std::min(pendingDesc.Top + pendingDesc.Height - extent.top, height);
            const int left = std::max(pendingDesc.Left - extent.left, 0);
            const int right = std::min(pendingDesc.Left + pendingDesc.Width - extent.left, width);
            for (int y = top; y < bottom; ++y)
                if (right > left)
                    std::memset(canvas.data() + (std::size_t(y) * width + left) * 4, 0,
                                std::size_t(right - left) * 4);
        } else if (pendingDisposal == DISPOSE_PREVIOUS) {
            canvas = std::move(previous);
        }
    };

    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    std::uint64_t decodedPixels = 0;
    std::vector<GifByteType> line;
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    do {
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR)
            break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* extension = nullptr;
            if (DGifGetExtension(gif.get(), &code, &extension) == GIF_ERROR)
                break;
            if (code == GRAPHICS_EXT_FUNC_CODE && extension && extension[0] >= 4)
                DGifExtensionToGCB(extension[0], extension + 1, &control);
            bool read = true;
            while (extension && read)
                read = DGifGetExtensionNext(gif.get(), &extension) != GIF_ERROR;
            if (!read)
                break;
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
                break;
            const GifImageDesc desc = gif->Image;
            decodedPixels += canvasPixels;
            if (desc.Width <= 0 || desc.Height <= 0 || decodedPixels > frameLimit ||
                !allowedSize(options, std::uint64_t(desc.Width), std::uint64_t(desc.Height)))
                break;
            // The frame's LZW data has to be there before its pixels are decoded (the first picture's in
            // the first frame's own blocks).
            const std::uint64_t codeBytes = firstFrameOnly ? extent.codeBytes : data.size() - reader.offset;
            if (std::uint64_t(desc.Width) * std::uint64_t(desc.Height) > codeBytes * kMaxPixelsPerLzwByte)
                break;
            const ColorMapObject* colors = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
            if (!colors)
                break;
            const FramePalette palette(*colors, control.TransparentColor);
            if (pending) {
                frames.push_back({imageOfCanvas(false), pendingDelay});
                dispose();
                pending = false;
            }
            line.resize(std::size_t(desc.Width));
            if (factor < 1 && !desc.Interlace) {
                // Rows in order: the first frame is shrunk as they arrive, and the screen never made.
                noteAllocation(options, std::uint64_t(targetWidth) * targetHeight);
                shrunk = shrinkRows(
                    width, height, targetWidth, targetHeight, false, [&](int y, std::span<std::uint8_t> row) {
                        std::memset(row.data(), 0, row.size());
                        const int frameRow = y + extent.top - desc.Top;
                        if (frameRow < 0 || frameRow >= desc.Height)
                            return true;
                        if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR)
                            return false;
                        paintFrameRow(row.data(), width, desc.Left - extent.left, line, palette);
                        return true;
                    });
                if (shrunk) {
                    pending = true;
                    pendingDelay = control.DelayTime / 100.0;
                }
                break;
            }
            if (canvas.empty()) {
                noteAllocation(options, canvasPixels);
                canvas.assign(canvasPixels * 4, 0);
            }
            if (control.DisposalMode == DISPOSE_PREVIOUS)
                previous = canvas;
            bool ok = true;
            for (int y : rowOrder(desc.Height, desc.Interlace)) {
                if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) {
                    ok = false;
                    break;
                }
                const int cy = desc.Top + y - extent.top;
                if (cy >= 0 && cy < height)
                    paintFrameRow(canvas.data() + std::size_t(cy) * width * 4, width, desc.Left - extent.left,
                                  line, palette);
            }
            if (!ok)
                break;
            pending = true;
            pendingDelay = control.DelayTime / 100.0;
            pendingDisposal = control.DisposalMode;
            pendingDesc = desc;
            if (firstFrameOnly)
                break;
            control = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        }
    } while (type != TERMINATE_RECORD_TYPE);
    if (reader.ended) {
        noteTruncated(options);
        if (options.requireComplete)
            return {};
    }
    if (!pending)
        return frames;
    if (shrunk)
        frames.push_back({shrunk->withScale(options.scale, Image::Orientation::Up), pendingDelay});
    else if (factor < 1)
        frames.push_back({shrink(*imageOfCanvas(true), targetWidth, targetHeight), pendingDelay});
    else
        frames.push_back({imageOfCanvas(true), pendingDelay});
    return frames;
}

} // namespace gfx::codec
