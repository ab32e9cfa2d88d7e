#pragma once

#include <OrlinSegmentation/Export.h>
#include <tesselo/types.h>

#include <memory>

// Segmentation and matting engine: one four-channel image in, one foreground alpha mask out, through a
// segmentation network at a small square size S followed by a matting network at a larger size M.
// Messages go through the tesselo log sink.
namespace SegMat {

// The engine handle; opaque to callers.
struct Seg_matting_data;

// Loads both models (enciphered files) and prepares their sessions. Returns the handle, or null after a
// logged message. Prefer Handle (below) to hold it.
ORLIN_API void* seg_matting_init(const char* seg_model_path, const char* matting_model_path, int seg_size,
                                 int matting_size, bool use_matting, bool low_precision);

// Writes every pixel of the caller-allocated one-channel output (any width and height of at least 1, a
// stride of at least the width) from the four-channel input (stride at least 4 × width). Without matting
// the output is the segmentation stage's foreground mask. Returns 0, or 1 after a logged message with the
// output untouched.
ORLIN_API int seg_matting_run(void* handle, const TESSELO::ImageData& input, TESSELO::ImageData& output);

// How many model loads (seg_matting_init calls, whatever their outcome) this process has started. Any
// thread.
ORLIN_API int seg_matting_load_count();

// For a process that is ending: model loads still running give up as soon as they can (within one
// piece of the model file; the reader's own work on what it already has still runs to its end), and later
// ones fail at once, each with its stage's "create buffer error!" line. Cannot be undone. Any thread.
ORLIN_API void seg_matting_stop_loading();

// Frees everything the handle owns and the handle itself. Null is ignored.
ORLIN_API void seg_matting_release(void* handle);

struct HandleRelease {
    void operator()(Seg_matting_data* handle) const { seg_matting_release(handle); }
};

// Owns one engine handle and releases it with seg_matting_release.
using Handle = std::unique_ptr<Seg_matting_data, HandleRelease>;

inline Handle adoptHandle(void* handle) {
    return Handle(static_cast<Seg_matting_data*>(handle));
}

} // namespace SegMat
