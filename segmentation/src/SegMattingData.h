#pragma once

#include "inference/Interpreter.h"
#include "inference/Tensor.h"

#include <OrlinSegmentation/SegMat.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace SegMat {

// Everything one engine owns. A run recomputes the sizes and margins from its input; the work areas,
// sessions and host tensors are made once at initialisation.
struct Seg_matting_data {
    int seg_size = 0;     // S
    int matting_size = 0; // M

    int seg_left = 0, seg_right = 0, seg_top = 0, seg_bottom = 0;
    int matting_left = 0, matting_right = 0, matting_top = 0, matting_bottom = 0;

    int image_width = 0, image_height = 0;
    uint8_t* matting_rgb = nullptr; // the M-scaled RGB image, inside byte_area
    int seg_width = 0, seg_height = 0;
    int matting_width = 0, matting_height = 0;

    // With matting 2·S² + 4·M² floats and 3·S² + 4·M² bytes; without, 3·S² of each.
    std::vector<float> float_area;
    std::vector<uint8_t> byte_area;

    std::unique_ptr<orlin::Interpreter> seg_interpreter;
    std::unique_ptr<orlin::Interpreter> matting_interpreter;
    orlin::Session* seg_session = nullptr;     // owned by seg_interpreter
    orlin::Session* matting_session = nullptr; // owned by matting_interpreter

    orlin::Tensor* seg_input = nullptr; // owned by the session
    orlin::Tensor* seg_output = nullptr;
    std::unique_ptr<orlin::Tensor> seg_input_host;  // channel planes
    std::unique_ptr<orlin::Tensor> seg_output_host; // interleaved

    orlin::Tensor* matting_image = nullptr; // owned by the session
    orlin::Tensor* matting_mask = nullptr;
    orlin::Tensor* matting_output = nullptr;
    std::unique_ptr<orlin::Tensor> matting_image_host; // channel planes, all three
    std::unique_ptr<orlin::Tensor> matting_mask_host;
    std::unique_ptr<orlin::Tensor> matting_output_host;

    bool use_matting = false;
    // Without matting: the segmentation network gives two class scores per pixel (not one foreground
    // score), so its mask is where class 1 wins.
    bool seg_class_scores = false;
};

// The worker-thread count seg_matting_init asks for, from the CPUs the process may use.
int seg_matting_default_threads();

// Initialisation with an explicit worker-thread count (at least 1); seg_matting_init passes
// seg_matting_default_threads().
void* seg_matting_init_with_threads(const char* seg_model_path, const char* matting_model_path, int seg_size,
                                    int matting_size, bool use_matting, bool low_precision, int threads);

// Stages of a run, in order. preprocess_seg_input also sets the sizes and is false, writing nothing, when
// the input is too thin to scale (a side would shrink below two pixels).
bool preprocess_seg_input(Seg_matting_data& data, const TESSELO::ImageData& input);
void preprocess_matting_input(Seg_matting_data& data);
void resize_normalize_mask(Seg_matting_data& data);

} // namespace SegMat
