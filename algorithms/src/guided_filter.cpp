#include <tesselo/contrast.h>
#include <tesselo/guided_filter.h>
#include <tesselo/log.h>
#include <tesselo/resize.h>

#include "box_filter_float.h"
#include "cpu_dispatch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

namespace TESSELO {
namespace {

using FloatPlane = std::unique_ptr<float[]>;

FloatPlane new_plane(size_t count) {
    return std::make_unique_for_overwrite<float[]>(count);
}

constexpr float kByteToUnit = 0.003921569f; // 1 / 255

TESSELO_MULTI_TARGET
void bytes_to_floats(const uint8_t* __restrict in, float* __restrict out, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        out[i] = static_cast<float>(in[i]) * kByteToUnit;
    }
}

// Saturating: below 0 (or not a number) gives 0, above 255 gives 255, the rest truncates.
TESSELO_MULTI_TARGET
void floats_to_bytes(const float* __restrict in, uint8_t* __restrict out, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const float t = in[i] * 255.0f;
        // Both comparisons are false for a value that is not a number, which is how it ends up as
        // 0. The range is tested before the cast because converting an out-of-range float to an
        // integer is undefined. An input of 0.5 gives 127.5 and is stored as 127.
        out[i] = t > 255.0f ? 255 : t >= 0.0f ? static_cast<uint8_t>(static_cast<int32_t>(t)) : 0;
    }
}

// a and b may be the same plane, as when squaring, since both are only read. out must be a
// separate one.
TESSELO_MULTI_TARGET
void multiply(const float* __restrict a, const float* __restrict b, float* __restrict out, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        out[i] = a[i] * b[i];
    }
}

// The sizes the statistics are computed at.
struct Working {
    int32_t width;
    int32_t height;
    int32_t radius;
    bool resized;
};

// Rounds each size to the nearest whole number: at scale 0.25 a width of 1000 becomes 250, and a
// radius of 8 gives 2.5 and truncates to 2. A small radius can become 0. Only a scale of exactly 1
// skips resizing, and a scale above 1 makes the working planes larger than the image.
Working working_size(int32_t width, int32_t height, int32_t radius, float scale) {
    if (scale == 1.0f) {
        return {width, height, radius, false};
    }
    return {static_cast<int32_t>(static_cast<float>(width) * scale + 0.5f),
            static_cast<int32_t>(static_cast<float>(height) * scale + 0.5f),
            static_cast<int32_t>(static_cast<float>(radius) * scale + 0.5f), true};
}

// Every plane a filter call needs, allocated once and reused for each channel.
struct Workspace {
    // guided asks for a resized copy of the filtered plane next to that of the guide. The
    // self-guided filter has only one input and leaves small_p null. The last four planes are
    // allocated only when resizing, so they may be used only under work.resized.
    Workspace(int32_t width, int32_t height, int32_t radius, float scale, int statistic_planes, bool guided)
        : full_width(width), full_height(height), work(working_size(width, height, radius, scale)),
          count(static_cast<size_t>(work.width) * work.height), box(work.width, work.height, work.radius) {
        for (int i = 0; i < statistic_planes; ++i) {
            statistics[i] = new_plane(count);
        }
        if (work.resized) {
            small_p = guided ? new_plane(count) : nullptr;
            small_i = new_plane(count);
            mean_a = new_plane(static_cast<size_t>(width) * height);
            mean_b = new_plane(static_cast<size_t>(width) * height);
        }
    }

    void shrink(const float* plane, float* out) const {
        resize_bilinear_c1_float(plane, out, full_width, full_height, full_width, work.width, work.height,
                                 work.width);
    }
    void grow(const float* plane, float* out) const {
        resize_bilinear_c1_float(plane, out, work.width, work.height, work.width, full_width, full_height,
                                 full_width);
    }

    int32_t full_width;
    int32_t full_height;
    // Must stay declared before count and box, whose initialisers read it; members are initialised
    // in declaration order.
    Working work;
    size_t count;
    BoxFilterFloat box;
    // The guided form uses all four planes, the self-guided form only the first two.
    FloatPlane statistics[4];
    FloatPlane small_p, small_i, mean_a, mean_b;
};

// q = mean_a * I + mean_b. q may be the guide itself (the self-guided filter writes over its input).
TESSELO_MULTI_TARGET
void combine(const float* __restrict mean_a, const float* guide, const float* __restrict mean_b, float* q,
             size_t count) {
    for (size_t i = 0; i < count; ++i) {
        q[i] = mean_a[i] * guide[i] + mean_b[i];
    }
}

// a = cov / (var + eps), b = mean_p - a * mean_I, with var = corr_I - mean_I^2 and
// cov = corr_Ip - mean_I * mean_p. a replaces corr_Ip, b replaces mean_p.
TESSELO_MULTI_TARGET
void coefficients(const float* __restrict mean_i, float* __restrict mean_p_to_b,
                  const float* __restrict corr_i, float* __restrict corr_ip_to_a, float eps, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const float var = corr_i[i] - mean_i[i] * mean_i[i];
        const float cov = corr_ip_to_a[i] - mean_i[i] * mean_p_to_b[i];
        // With mean_I = 0.5, corr_I = 0.29, mean_p = 0.4 and corr_Ip = 0.22, var is 0.04 and cov
        // 0.02. An eps of 0.01 then gives a = 0.4 and b = 0.4 - 0.4 * 0.5 = 0.2. eps should be
        // above 0, as a flat guide window has var 0 and would divide by zero.
        const float a = cov / (var + eps);
        corr_ip_to_a[i] = a;
        mean_p_to_b[i] = mean_p_to_b[i] - a * mean_i[i];
    }
}

// The self-guided form: a = var / (var + eps), b = mean_I - a * mean_I. a replaces corr_I, b mean_I.
TESSELO_MULTI_TARGET
void self_coefficients(float* __restrict mean_i_to_b, float* __restrict corr_i_to_a, float eps,
                       size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // Kept in a local because the plane it comes from is overwritten below.
        const float mean = mean_i_to_b[i];
        const float var = corr_i_to_a[i] - mean * mean;
        // eps sets how much contrast counts as an edge. For var = 0.04 and eps = 0.01, a is 0.8
        // and most detail stays; for var = 0, a is 0 and the result is the window mean.
        const float a = var / (var + eps);
        corr_i_to_a[i] = a;
        mean_i_to_b[i] = mean - a * mean;
    }
}

// One plane under a guide plane. q may be p or I.
void guided_filter_ch1(const float* p, const float* guide, float* q, float eps, Workspace& ws) {
    const size_t n = ws.count;
    const float* pw = p;
    const float* iw = guide;
    if (ws.work.resized) {
        ws.shrink(p, ws.small_p.get());
        ws.shrink(guide, ws.small_i.get());
        pw = ws.small_p.get();
        iw = ws.small_i.get();
    }
    float* mean_i = ws.statistics[0].get();
    float* mean_p = ws.statistics[1].get();
    float* corr_i = ws.statistics[2].get();
    float* corr_ip = ws.statistics[3].get();
    ws.box.apply(iw, mean_i);
    ws.box.apply(pw, mean_p);
    multiply(iw, iw, corr_i, n);
    ws.box.apply(corr_i, corr_i);
    multiply(iw, pw, corr_ip, n);
    ws.box.apply(corr_ip, corr_ip);
    coefficients(mean_i, mean_p, corr_i, corr_ip, eps, n);
    // mean_a into corr_I's plane, mean_b into mean_I's.
    ws.box.apply(corr_ip, corr_i);
    ws.box.apply(mean_p, mean_i);
    // After coefficients() the planes corr_ip and mean_p hold a and b, while corr_i and mean_i are
    // no longer needed. They take the averaged a and b, so their names no longer match their
    // contents from here on.
    const float* mean_a = corr_i;
    const float* mean_b = mean_i;
    if (ws.work.resized) {
        ws.grow(corr_i, ws.mean_a.get());
        ws.grow(mean_i, ws.mean_b.get());
        mean_a = ws.mean_a.get();
        mean_b = ws.mean_b.get();
    }
    // Uses the full-size guide, not its resized copy, so fine detail comes from the original even
    // when a and b are coarse. q is first written here, after the last read of p, which is why it
    // may share p's plane.
    combine(mean_a, guide, mean_b, q, static_cast<size_t>(ws.full_width) * ws.full_height);
}

void guided_filter_self_ch1(const float* image, float* q, float eps, Workspace& ws) {
    const size_t n = ws.count;
    const float* iw = image;
    if (ws.work.resized) {
        ws.shrink(image, ws.small_i.get());
        iw = ws.small_i.get();
    }
    float* mean = ws.statistics[0].get();
    float* corr = ws.statistics[1].get();
    ws.box.apply(iw, mean);
    multiply(iw, iw, corr, n);
    ws.box.apply(corr, corr);
    self_coefficients(mean, corr, eps, n);
    // corr now holds a and mean holds b; both are averaged in place.
    ws.box.apply(corr, corr);
    ws.box.apply(mean, mean);
    const float* mean_a = corr;
    const float* mean_b = mean;
    if (ws.work.resized) {
        ws.grow(corr, ws.mean_a.get());
        ws.grow(mean, ws.mean_b.get());
        mean_a = ws.mean_a.get();
        mean_b = ws.mean_b.get();
    }
    combine(mean_a, image, mean_b, q, static_cast<size_t>(ws.full_width) * ws.full_height);
}

// The checks both wrappers share; false after the logged line.
bool accepted(const ImageData& src, const ImageData* guide, const ImageData& dst, int32_t radius,
              float scale) {
    bool ok = src.channels >= 1 && src.channels <= 4 && src.channels == dst.channels &&
              src.width == dst.width && src.height == dst.height && src.width >= 1 && src.height >= 1 &&
              radius >= 0;
    // One-channel planes are read and written without their stride.
    ok = ok && (src.channels != 1 || (src.stride == src.width && dst.stride == dst.width));
    if (ok && guide != nullptr) {
        // Only the first three channels are filtered, so a three-channel guide is enough for a
        // four-channel source. A one-channel guide serves every filtered channel, but must have no
        // row padding.
        const int32_t filtered = std::min(src.channels, 3);
        ok = guide->width == src.width && guide->height == src.height &&
             (guide->channels == 1 ? guide->stride == guide->width
                                   : guide->channels >= filtered && guide->channels <= 4);
    }
    // The scale must give sizes and a radius that are whole numbers in range (it is not a number, at most
    // 0 or too large otherwise).
    ok = ok && scale > 0.0f &&
         static_cast<double>(std::max({src.width, src.height, radius})) * scale + 0.5 < 2147483647.0;
    // working_size() converts floats to integers, so it is called only after the range check
    // above. A width of 4 at scale 0.1 gives 0.9, truncates to 0 and is refused.
    if (ok) {
        const Working work = working_size(src.width, src.height, radius, scale);
        ok = work.width >= 1 && work.height >= 1;
    }
    if (!ok) {
        log_print("input and output mismatch!");
    }
    return ok;
}

// Splits an image of several channels into contiguous planes (one block of width x height per channel).
std::unique_ptr<uint8_t[]> split(const ImageData& image) {
    const size_t plane = static_cast<size_t>(image.width) * image.height;
    auto bytes = std::make_unique_for_overwrite<uint8_t[]>(plane * image.channels);
    std::vector<ImageData> planes;
    for (int32_t c = 0; c < image.channels; ++c) {
        planes.push_back(ImageData{bytes.get() + c * plane, image.width, image.height, 1, image.width, 0, 0});
    }
    // The entries of planes only point into bytes, whose memory starts uninitialised and is filled
    // by this call. The caller owns the returned block.
    split_channels(image, planes);
    return bytes;
}

// The inverse of split(): bytes must hold the planes one after another, with the size and channel
// count of like.
void merge(uint8_t* bytes, const ImageData& like, ImageData& dst) {
    const size_t plane = static_cast<size_t>(like.width) * like.height;
    std::vector<ImageData> planes;
    for (int32_t c = 0; c < like.channels; ++c) {
        planes.push_back(ImageData{bytes + c * plane, like.width, like.height, 1, like.width, 0, 0});
    }
    merge_channels(planes, dst);
}

// Runs `filter(p, guide_or_null, q)` on every filtered plane of src and writes dst.
template <typename Filter>
void filter_planes(const ImageData& src, const ImageData* guide, ImageData& dst, const Filter& filter) {
    const size_t n = static_cast<size_t>(src.width) * src.height;
    // The filtered plane replaces its input (the filters allow q over p).
    FloatPlane p = new_plane(n), g = guide != nullptr ? new_plane(n) : nullptr;
    std::unique_ptr<uint8_t[]> guide_planes;
    if (guide != nullptr && guide->channels > 1) {
        guide_planes = split(*guide);
    }
    const auto guide_plane = [&](int32_t c) {
        // A one-channel guide was never split, so its own data is returned whatever c is.
        return guide->channels == 1 ? guide->data : guide_planes.get() + c * n;
    };
    // One channel needs neither split nor merge. Reading n bytes in one run is valid because
    // accepted() requires the stride to equal the width.
    if (src.channels == 1) {
        bytes_to_floats(src.data, p.get(), n);
        if (guide != nullptr) {
            bytes_to_floats(guide_plane(0), g.get(), n);
        }
        filter(p.get(), g.get(), p.get());
        floats_to_bytes(p.get(), dst.data, n);
        return;
    }
    std::unique_ptr<uint8_t[]> planes = split(src);
    // A fourth channel is split and merged but not filtered, so its bytes go through unchanged.
    for (int32_t c = 0; c < std::min(src.channels, 3); ++c) {
        uint8_t* plane = planes.get() + c * n;
        bytes_to_floats(plane, p.get(), n);
        if (guide != nullptr) {
            bytes_to_floats(guide_plane(c), g.get(), n);
        }
        filter(p.get(), g.get(), p.get());
        // Written back over the source's split copy, which merge() then interleaves into dst.
        floats_to_bytes(p.get(), plane, n);
    }
    merge(planes.get(), src, dst);
}

} // namespace

// When the arguments are refused, a line is logged and dst is left as it was; the caller gets no
// other sign of it.
void guided_filter_general(const ImageData& src, const ImageData& guide, ImageData& dst, int32_t radius,
                           float scale, float eps) {
    if (!accepted(src, &guide, dst, radius, scale)) {
        return;
    }
    Workspace workspace(src.width, src.height, radius, scale, 4, true);
    // One workspace serves all channels in turn, so these calls must not run at the same time.
    filter_planes(src, &guide, dst, [&](const float* p, const float* g, float* q) {
        guided_filter_ch1(p, g, q, eps, workspace);
    });
}

void guided_filter_self(const ImageData& src, ImageData& dst, int32_t radius, float scale, float eps) {
    if (!accepted(src, nullptr, dst, radius, scale)) {
        return;
    }
    Workspace workspace(src.width, src.height, radius, scale, 2, false);
    // The guide argument is null here and ignored; p acts as image and guide at once.
    filter_planes(src, nullptr, dst, [&](const float* p, const float*, float* q) {
        guided_filter_self_ch1(p, q, eps, workspace);
    });
}

} // namespace TESSELO
