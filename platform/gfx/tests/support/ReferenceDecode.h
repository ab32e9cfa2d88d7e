#pragma once

// What the format libraries themselves spend on a file, with none of the code under test: the yardsticks
// that a cost table holds a decode of the same size to (testkit::measureCallAgainst).
#include <gif_lib.h>
// jpeglib.h needs <cstdio> first.
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

namespace gfx::reference {

// libjpeg-turbo's decode of `jpeg` into a picture of its samples, as a decoder must hold it: at full size,
// or, with `atLeast`, at the smallest of 1/2, 1/4 and 1/8 whose sides are still that many pixels (as a
// thumbnail is decoded).
inline void decodeJpeg(std::span<const std::uint8_t> jpeg, unsigned atLeast = 0) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    // A file without entropy data warns at its end; the decode goes on, as the decoder's does.
    errors.emit_message = [](j_common_ptr, int) {};
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = 1;
    for (unsigned denominator : {8u, 4u, 2u}) {
        if (atLeast > 0 && info.image_width / denominator >= atLeast &&
            info.image_height / denominator >= atLeast) {
            info.scale_denom = denominator;
            break;
        }
    }
    jpeg_start_decompress(&info);
    const std::size_t stride = std::size_t(info.output_width) * std::size_t(info.output_components);
    auto picture = std::make_unique_for_overwrite<std::uint8_t[]>(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = picture.get() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}

// giflib's decode of every frame of `gif`, row by row into one row buffer (a decoder that shrinks rows
// as they arrive holds no more).
inline void decodeGif(std::span<const std::uint8_t> gif) {
    struct Source {
        std::span<const std::uint8_t> data;
        std::size_t at{0};
    } source{gif};
    auto read = [](GifFileType* file, GifByteType* into, int length) {
        auto* from = static_cast<Source*>(file->UserData);
        const std::size_t count = std::min(std::size_t(length), from->data.size() - from->at);
        std::copy_n(from->data.begin() + std::ptrdiff_t(from->at), count, into);
        from->at += count;
        return int(count);
    };
    int error = 0;
    GifFileType* file = DGifOpen(&source, read, &error);
    if (!file)
        throw std::runtime_error("DGifOpen failed");
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    while (DGifGetRecordType(file, &record) == GIF_OK && record != TERMINATE_RECORD_TYPE) {
        if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(file) != GIF_OK)
                break;
            std::vector<GifPixelType> row(std::size_t(file->Image.Width));
            for (int y = 0; y < file->Image.Height; ++y)
                if (DGifGetLine(file, row.data(), file->Image.Width) != GIF_OK)
                    break;
        } else if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* extension = nullptr;
            if (DGifGetExtension(file, &code, &extension) != GIF_OK)
                break;
            while (extension && DGifGetExtensionNext(file, &extension) == GIF_OK) {
            }
        }
    }
    DGifCloseFile(file, &error);
}

} // namespace gfx::reference
