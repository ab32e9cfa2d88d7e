#pragma once

#include <tesselo/export.h>
#include <tesselo/types.h>

#include <cstdint>
#include <vector>

// Tensor preparation, box decoding and anchor tables around a single-stage object detector whose inference
// runs elsewhere. Nothing here logs.
namespace TESSELO {

// One detection, in the pixel space of the network input; multiplying by the preprocessing scale maps it to
// the source image.
struct BBox {
    float x1 = 0; // left
    float y1 = 0; // top
    float x2 = 0; // right
    float y2 = 0; // bottom
    float score = 0;
    int32_t label = 0; // class index
};

// Fills the width x height x 3 float tensor: zeros, then the image resized (aspect kept, bilinear) into the
// top-left corner. scale receives image size / resized size. keep_order false reverses the three channels;
// normalise maps a byte v of tensor channel c to (v - mean[c]) / std[c]; planar stores three planes,
// otherwise the channels are interleaved. A four-channel image drops its fourth channel and honours its
// mode (1 exchanges channels 0 and 2 first). Returns without writing anything (scale included) unless the
// image has 3 or 4 channels and a size of at least 1 x 1, the tensor is at least 1 x 1, and, when
// normalising, no std entry is 0.
TESSELO_API void object_detetion_preprocess(const ImageData& image, int32_t width, int32_t height,
                                            float* tensor, float& scale, const float* mean, const float* std,
                                            bool planar, bool normalise, bool keep_order);

// Decodes `count` prediction rows of (centre x, centre y, width, height, objectness, `classes` class scores)
// into boxes whose objectness x best class score reaches score_threshold, then keeps per class only boxes
// that overlap a better one by at most overlap_threshold (intersection over union). boxes is replaced; it
// comes out grouped by increasing class, each class by decreasing score. classes below 1 clears boxes.
TESSELO_API void object_detetion_postprocess(const float* predictions, int32_t count, int32_t classes,
                                             std::vector<BBox>& boxes, float score_threshold,
                                             float overlap_threshold);

// Writes 4 floats per anchor (centre x, centre y, width, height as fractions of the input size), ordered by
// level, row, column, size. Level i has (input_height / strides[i]) rows and (input_width / strides[i])
// columns and the n_sizes sizes sizes[i][0..n_sizes-1]; a level with a stride of 0 or larger than the input
// adds nothing. The caller sizes the table.
TESSELO_API void get_anchors(float* anchors, int32_t input_width, int32_t input_height,
                             const float* const* sizes, int32_t n_sizes, const int32_t* strides,
                             int32_t n_levels);

} // namespace TESSELO
