// Detector tensor preparation (letterbox into the top-left corner), box decoding with per-class
// non-maximum suppression, and multi-stride anchor tables.
#include <tesselo/object_detection.h>

#include <tesselo/resize.h>

#include "nms.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace TESSELO {

// The image keeps its aspect ratio and sits at the top-left, so multiplying tensor coordinates by
// `scale` leads back to image coordinates with no offset. Each early return leaves both `tensor`
// and `scale` untouched. `mean` and `std` are read only when `normalise` is set.
void object_detetion_preprocess(const ImageData& image, int32_t width, int32_t height, float* tensor,
                                float& scale, const float* mean, const float* std, bool planar,
                                bool normalise, bool keep_order) {
    if (image.channels != 3 && image.channels != 4) {
        return;
    }
    if (image.width < 1 || image.height < 1 || width < 1 || height < 1) {
        return;
    }
    if (normalise && (std[0] == 0.0f || std[1] == 0.0f || std[2] == 0.0f)) {
        return;
    }
    const std::size_t plane = static_cast<std::size_t>(width) * height;
    // The resized image may cover only part of the tensor. Cells to its right and below keep this
    // plain 0, which is not passed through mean and std.
    std::fill_n(tensor, plane * 3, 0.0f);

    // The larger ratio wins so that both sides fit: 1280x720 into 640x640 gives max(1.125, 2) = 2,
    // hence a 640x360 image and 280 zero rows under it.
    const float s = std::max(static_cast<float>(image.height) / static_cast<float>(height),
                             static_cast<float>(image.width) / static_cast<float>(width));
    scale = s;
    // Rounding of the divisions can never push the resized size past the tensor.
    const int32_t rw = std::min(static_cast<int32_t>(static_cast<float>(image.width) / s), width);
    const int32_t rh = std::min(static_cast<int32_t>(static_cast<float>(image.height) / s), height);

    // A very thin image can truncate to 0 columns or rows. The resizer then returns at once, the
    // loops below do not run and the tensor stays zero.
    std::vector<uint8_t> resized(static_cast<std::size_t>(rw) * rh * 3);
    if (image.channels == 3) {
        resize_bilinear_c3(image.data, resized.data(), image.width, image.height, image.stride, rw, rh,
                           rw * 3);
    } else {
        // Mode 1 already exchanges the first and third channels here, before `keep_order` picks
        // the order for the tensor.
        resize_bilinear_c4_to_c3(image.data, resized.data(), image.width, image.height, image.stride, rw, rh,
                                 rw * 3, image.mode);
    }

    // source[c]: the resized byte that feeds tensor channel c.
    const int source[3] = {keep_order ? 0 : 2, 1, keep_order ? 2 : 0};
    float offset[3] = {0, 0, 0};
    float factor[3] = {1, 1, 1};
    if (normalise) {
        for (int c = 0; c < 3; ++c) {
            offset[c] = mean[c];
            factor[c] = 1.0f / std[c];
        }
    }
    for (int32_t y = 0; y < rh; ++y) {
        const uint8_t* row = resized.data() + static_cast<std::size_t>(y) * rw * 3;
        for (int32_t x = 0; x < rw; ++x) {
            // Rows advance by the tensor width, not by `rw`, which leaves the padding columns in
            // place.
            const std::size_t at = static_cast<std::size_t>(y) * width + x;
            for (int c = 0; c < 3; ++c) {
                const float byte = static_cast<float>(row[x * 3 + source[c]]);
                const float value = normalise ? (byte - offset[c]) * factor[c] : byte;
                // With width 640, x = 2, y = 1 and c = 1, `at` is 642: the planar index is plane +
                // 642, the interleaved one 1927.
                tensor[planar ? c * plane + at : at * 3 + c] = value;
            }
        }
    }
}

// Boxes come out grouped by ascending class and by decreasing score within a class, not sorted
// overall. They stay in the coordinates of the predictions.
void object_detetion_postprocess(const float* predictions, int32_t count, int32_t classes,
                                 std::vector<BBox>& boxes, float score_threshold, float overlap_threshold) {
    boxes.clear();
    if (classes < 1) {
        return;
    }
    std::vector<std::vector<BBox>> per_class(classes);
    // A row holds centre x, centre y, width, height, an overall score and then one score per
    // class.
    const std::size_t row_length = static_cast<std::size_t>(classes) + 5;
    for (int32_t i = 0; i < count; ++i) {
        const float* row = predictions + i * row_length;
        // With no positive class score the row keeps label 0 and best 0. Equal scores go to the
        // lower class index.
        float best = 0.0f;
        int32_t label = 0;
        for (int32_t k = 0; k < classes; ++k) {
            // Comparisons with a NaN are false, so a NaN score neither wins nor replaces the best.
            if (row[5 + k] > best) {
                label = k;
                best = row[5 + k];
            }
        }
        const float confidence = row[4] * best;
        // Written as a negation so that a NaN confidence is rejected too.
        if (!(confidence >= score_threshold)) {
            continue;
        }
        const float cx = row[0], cy = row[1], half_w = row[2] * 0.5f, half_h = row[3] * 0.5f;
        // Corners are cut toward zero before suppression, so overlaps are measured on whole
        // coordinates: centre 10 and width 5 give 7 and 12.
        per_class[label].push_back(BBox{std::trunc(cx - half_w), std::trunc(cy - half_h),
                                        std::trunc(cx + half_w), std::trunc(cy + half_h), confidence, label});
    }
    // One list per class keeps overlapping boxes of different classes from suppressing each other.
    for (auto& list : per_class) {
        if (!list.empty()) {
            const std::vector<BBox> kept = nms(list, overlap_threshold);
            boxes.insert(boxes.end(), kept.begin(), kept.end());
        }
    }
}

// Writes centre x, centre y, width and height as fractions of the input, ordered by level, row,
// column and size. `anchors` must have room for all of them: 640x640 with strides 8, 16, 32 and 3
// sizes gives 8400 * 3 = 25200 anchors, or 100800 floats.
void get_anchors(float* anchors, int32_t input_width, int32_t input_height, const float* const* sizes,
                 int32_t n_sizes, const int32_t* strides, int32_t n_levels) {
    if (n_levels < 1 || n_sizes < 1) {
        return;
    }
    const float in_w = static_cast<float>(input_width);
    const float in_h = static_cast<float>(input_height);
    const double step_w = 1.0 / static_cast<double>(in_w);
    const double step_h = 1.0 / static_cast<double>(in_h);
    const float size_w = 1.0f / in_w;
    const float size_h = 1.0f / in_h;
    float* out = anchors;
    for (int32_t level = 0; level < n_levels; ++level) {
        const int32_t stride = strides[level];
        if (stride == 0) {
            // A skipped level takes no space in the table; the next level follows directly.
            continue;
        }
        const int32_t rows = input_height / stride;
        const int32_t cols = input_width / stride;
        if (rows <= 0 || cols <= 0) {
            continue;
        }
        for (int32_t j = 0; j < rows; ++j) {
            // Centres are computed in double and rounded to float once: row 0 at stride 8 and
            // height 640 gives 4 / 640 = 0.00625.
            const float cy = static_cast<float>((j + 0.5) * stride * step_h);
            for (int32_t k = 0; k < cols; ++k) {
                const float cx = static_cast<float>((k + 0.5) * stride * step_w);
                for (int32_t z = 0; z < n_sizes; ++z) {
                    out[0] = cx;
                    out[1] = cy;
                    out[2] = sizes[level][z] * size_w;
                    out[3] = sizes[level][z] * size_h;
                    out += 4;
                }
            }
        }
    }
}

} // namespace TESSELO
