#pragma once

// Progressive JPEG photos as encoders write them, built with libjpeg for the scan budget's table test and
// benchmark, and libjpeg's own decode of a file as the reference.
#include "HostilePictures.h"

#include <jerror.h>

#include <csetjmp>
#include <cstdint>
#include <vector>

namespace gfx::hostile {

// A photo-like `width` × `height` picture of `components` samples a pixel (1 grey, 3 RGB): smooth light
// with a little grain, deterministic.
inline Bytes photoSamples(int width, int height, int components) {
    Bytes samples(std::size_t(width) * std::size_t(height) * std::size_t(components));
    std::uint32_t seed = 2024;
    std::uint8_t* out = samples.data();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c) {
                seed = seed * 1664525u + 1013904223u;
                const int light = (x * (2 + c) + y * (3 - c)) * 200 / (5 * (width + height));
                *out++ = std::uint8_t(30 + light + (seed >> 28));
            }
    return samples;
}

// How the scans of a progressive file are laid out.
enum class Progression {
    // libjpeg's standard progression (jpeg_simple_progression): 10 scans for colour, 6 for grey.
    Standard,
    // Spectral selection only, a scan for the DC and each of two AC bands of each component, as some
    // editors write.
    SpectralBands,
    // Successive approximation in two steps for every component, chroma included: the most passes over
    // the blocks of the scripts in common use.
    EveryComponentRefined,
};

inline std::vector<jpeg_scan_info> scanScript(Progression progression, int components) {
    std::vector<jpeg_scan_info> script;
    const auto scan = [&](const std::vector<int>& ids, int ss, int se, int ah, int al) {
        jpeg_scan_info info{};
        info.comps_in_scan = int(ids.size());
        int k = 0;
        for (int id : ids)
            info.component_index[k++] = id;
        info.Ss = ss;
        info.Se = se;
        info.Ah = ah;
        info.Al = al;
        script.push_back(info);
    };
    const std::vector<int> all = components == 3 ? std::vector<int>{0, 1, 2} : std::vector<int>{0};
    switch (progression) {
    case Progression::Standard:
        break; // libjpeg's own
    case Progression::SpectralBands:
        scan(all, 0, 0, 0, 0);
        for (int c = 0; c < components; ++c) {
            scan({c}, 1, 5, 0, 0);
            scan({c}, 6, 63, 0, 0);
        }
        break;
    case Progression::EveryComponentRefined:
        scan(all, 0, 0, 0, 1);
        for (int c = 0; c < components; ++c) {
            scan({c}, 1, 5, 0, 2);
            scan({c}, 6, 63, 0, 2);
        }
        for (int c = 0; c < components; ++c)
            scan({c}, 1, 63, 2, 1);
        scan(all, 0, 0, 1, 0);
        for (int c = 0; c < components; ++c)
            scan({c}, 1, 63, 1, 0);
        break;
    }
    return script;
}

// A progressive photo (quality 90, colour as 4:2:0 YCbCr, as libjpeg's defaults give it).
inline Bytes progressivePhoto(int width, int height, int components, Progression progression) {
    const Bytes samples = photoSamples(width, height, components);
    return libjpegEncode(samples.data(), width, height, components, components == 3 ? JCS_RGB : JCS_GRAYSCALE,
                         std::size_t(width) * std::size_t(components), scanScript(progression, components),
                         true);
}

// libjpeg's own decode of `jpeg`, as BGRA for colour and grey for grey, with DCT scaling by
// `scaleNum`/8: what a program that uses libjpeg plainly gets. Empty when libjpeg fails.
struct LibjpegPicture {
    int width{0};
    int height{0};
    int components{0};
    Bytes samples;
};

inline LibjpegPicture libjpegDecode(const Bytes& jpeg, unsigned scaleNum = 8) {
    struct Errors {
        jpeg_error_mgr base;
        std::jmp_buf jump;
    };
    jpeg_decompress_struct info{};
    Errors errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<Errors*>(common->err)->jump, 1);
    };
    errors.base.output_message = [](j_common_ptr) {};
    LibjpegPicture picture;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    info.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRA;
    info.scale_num = scaleNum;
    info.scale_denom = 8;
    jpeg_start_decompress(&info);
    picture.width = int(info.output_width);
    picture.height = int(info.output_height);
    picture.components = grey ? 1 : 4;
    const std::size_t rowBytes = std::size_t(picture.width) * std::size_t(picture.components);
    picture.samples.resize(rowBytes * std::size_t(picture.height));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = picture.samples.data() + rowBytes * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return picture;
}

} // namespace gfx::hostile
