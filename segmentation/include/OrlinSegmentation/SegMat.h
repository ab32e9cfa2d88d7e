#pragma once

#include <OrlinSegmentation/Export.h>
#include <tesselo/types.h>

// Segmentation and matting engine: one four-channel image in, one foreground alpha mask out, through a
// segmentation network at a small square size S followed by a matting network at a larger size M.
// Messages go through the tesselo log sink.
namespace SegMat {

// The engine handle; opaque to callers.
struct Seg_matting_data;

// Loads both models (enciphered files) and prepares their sessions. Returns the handle, or null after a
// logged message.
ORLIN_API void* seg_matting_init(const char* seg_model_path, const char* matting_model_path, int seg_size,
                                 int matting_size, bool use_matting, bool low_precision);

// Writes every pixel of the caller-allocated one-channel output (any width, height and stride) from the
// four-channel input. Returns 0, or 1 after a logged message with the output untouched.
ORLIN_API int seg_matting_run(void* handle, const TESSELO::ImageData& input, TESSELO::ImageData& output);

// Frees everything the handle owns and the handle itself. Null is ignored.
ORLIN_API void seg_matting_release(void* handle);

} // namespace SegMat
