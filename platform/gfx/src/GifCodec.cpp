/*
 * Decodes a GIF held in memory into frames of the full logical screen, using giflib. giflib pulls
 * its bytes through readFromMemory, which moves the Reader's offset on; decodeGif uses that offset
 * to tell how much input is left. The record loop keeps the latest graphics control for the image
 * that follows, draws the image over a canvas shared by all frames, makes a frame of the canvas
 * and then disposes of the drawing. A failure ends the loop and returns the frames finished so
 * far.
 */
#include "Codecs.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace gfx::codec {

namespace {

struct Reader {
    Data data;
    std::size_t offset{0};
};

// Returns fewer bytes than asked for at the end of the data, which giflib takes as a read error. A
// negative length counts as 0, and the offset never passes the data's size, so the subtraction
// cannot wrap.
int readFromMemory(GifFileType* gif, GifByteType* out, int length) {
    auto* reader = static_cast<Reader*>(gif->UserData);
    const std::size_t n =
        std::min<std::size_t>(std::size_t(std::max(length, 0)), reader->data.size() - reader->offset);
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

// 4096 pixels × 8 / 12 bits is 2730.67 per byte, rounded up so that the bound errs towards
// accepting a frame.
constexpr std::uint64_t kMaxPixelsPerLzwByte = 2731;

// Rows of an interlaced frame arrive in four passes.
std::vector<int> rowOrder(int height, bool interlaced) {
    std::vector<int> order;
    order.reserve(height);
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
        return order;
    }
    // For a height of 10 the passes give rows 0 8, then 4, then 2 6, then 1 3 5 7 9.
    constexpr int start[] = {0, 4, 2, 1};
    constexpr int step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < height; y += step[pass])
            order.push_back(y);
    return order;
}

} // namespace

std::vector<ImageDecoder::Frame> decodeGif(Data data, const ImageDecoder::Options& options,
                                           bool firstFrameOnly) {
    std::vector<ImageDecoder::Frame> frames;
    Reader reader{data};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, readFromMemory, &error));
    if (!gif)
        return frames;
    const int width = gif->SWidth;
    const int height = gif->SHeight;
    if (!allowedSize(options, std::uint64_t(std::max(width, 0)), std::uint64_t(std::max(height, 0))))
        return frames;
    const std::size_t screenPixels = std::size_t(width) * height;

    // The logical screen as straight RGBA; transparent pixels are all zeros, so the bytes are
    // also valid premultiplied BGRA once red and blue are swapped. Allocated once the first frame
    // has been read, so that a header alone costs nothing.
    Bytes canvas;
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    std::uint64_t decodedPixels = 0;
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
            // The remaining sub-blocks have to be read through, or the next record type would be
            // read from the middle of the extension.
            while (extension) {
                if (DGifGetExtensionNext(gif.get(), &extension) == GIF_ERROR)
                    return frames;
            }
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
                break;
            const GifImageDesc& desc = gif->Image;
            // Each image is charged a whole screen, however small its rectangle, because each
            // frame holds one. With a 1000 × 1000 screen and a limit of 10,000,000 pixels, the
            // eleventh image ends the loop.
            decodedPixels += screenPixels;
            if (desc.Width <= 0 || desc.Height <= 0 || decodedPixels > options.maxPixelCount ||
                !allowedSize(options, std::uint64_t(desc.Width), std::uint64_t(desc.Height)))
                break;
            // The frame's LZW data has to be there before its pixels are allocated: one 12-bit code
            // stands for at most 4096 pixels, so each byte left can carry at most 2731 of them.
            const std::uint64_t bytesLeft = data.size() - reader.offset;
            if (std::uint64_t(desc.Width) * std::uint64_t(desc.Height) > bytesLeft * kMaxPixelsPerLzwByte)
                break;
            // A frame's own colour table takes precedence over the screen's.
            const ColorMapObject* colors = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
            std::vector<GifByteType> indices(std::size_t(desc.Width) * desc.Height);
            bool ok = true;
            for (int y : rowOrder(desc.Height, desc.Interlace))
                if (DGifGetLine(gif.get(), indices.data() + std::size_t(y) * desc.Width, desc.Width) ==
                    GIF_ERROR)
                    ok = false;
            if (!ok || !colors)
                break;
            if (canvas.empty())
                canvas.assign(screenPixels * 4, 0);

            // Saved before drawing, since the frame is drawn straight onto the canvas.
            Bytes previous;
            if (control.DisposalMode == DISPOSE_PREVIOUS)
                previous = canvas;
            for (int y = 0; y < desc.Height; ++y) {
                const int cy = desc.Top + y;
                if (cy < 0 || cy >= height)
                    continue;
                for (int x = 0; x < desc.Width; ++x) {
                    // Pixels that are off the screen, transparent or beyond the colour table leave
                    // what earlier frames drew.
                    const int cx = desc.Left + x;
                    const int index = indices[std::size_t(y) * desc.Width + x];
                    if (cx < 0 || cx >= width || index == control.TransparentColor ||
                        index >= colors->ColorCount)
                        continue;
                    const GifColorType& c = colors->Colors[index];
                    std::uint8_t* p = canvas.data() + (std::size_t(cy) * width + cx) * 4;
                    // Stored blue first with full alpha, so the canvas already is premultiplied
                    // BGRA and needs no swap.
                    p[0] = c.Blue;
                    p[1] = c.Green;
                    p[2] = c.Red;
                    p[3] = 255;
                }
            }
            auto image = Image::fromPixels(Image::Format::BGRA8Premultiplied, width, height, canvas);
            frames.push_back(
                {image->withScale(options.scale, Image::Orientation::Up), control.DelayTime / 100.0});
            if (firstFrameOnly)
                break;

            // Disposal comes after the frame is made, and prepares the canvas for the next one.
            // Background means transparent here, within the frame's rectangle clipped to the
            // screen.
            if (control.DisposalMode == DISPOSE_BACKGROUND) {
                for (int y = std::max(desc.Top, 0); y < std::min(desc.Top + desc.Height, height); ++y)
                    for (int x = std::max(desc.Left, 0); x < std::min(desc.Left + desc.Width, width); ++x)
                        std::memset(canvas.data() + (std::size_t(y) * width + x) * 4, 0, 4);
            } else if (control.DisposalMode == DISPOSE_PREVIOUS) {
                canvas = std::move(previous);
            }
            // A graphics control holds for one image; without the reset the next image would
            // inherit its delay, transparency and disposal.
            control = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        }
    } while (type != TERMINATE_RECORD_TYPE);
    return frames;
}

} // namespace gfx::codec
