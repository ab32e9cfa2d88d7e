#include "SegMattingData.h"

#include "LoadProgress.h"
#include "ModelCipherSettings.h"
#include "ModelDecryption.h"

#include <tesselo/log.h>
#include <tesselo/resize.h>
#include <tesselo/utilities.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include <malloc.h>

namespace SegMat {

namespace {

// Per-plane normalisation (x = byte * scale + offset) each network was trained with.
constexpr float kSegScale[3] = {0.017124753f, 0.017507004f, 0.019753087f};
constexpr float kSegOffset[3] = {-2.117904f, -2.0357144f, -2.045037f};
constexpr float kMattingScale[3] = {0.017125f, 0.0175f, 0.01743f};
constexpr float kMattingOffset[3] = {-2.1179342f, -2.0349f, -1.8045279f};

// Coarse-mask bytes (0 or 255) to the matting network's range; deliberately not 1/255.
constexpr float kMaskNormalisation = 0.00392f;

size_t square(int side) {
    return static_cast<size_t>(side) * static_cast<size_t>(side);
}

// Truncates value * 255 toward zero, saturating to 0..255 (NaN gives 0).
uint8_t toByte(float value) {
    float scaled = value * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<uint8_t>(static_cast<int>(scaled));
}

std::atomic<bool> g_stopLoading{false};

// What a load does at the end of its stream, and when it gives up early.
struct StreamHooks {
    // Runs on the streaming thread when the stream has ended (whether the whole model went into the
    // reader), before the reader sees its end: waiting here holds the reader back from building the network.
    std::function<void(bool streamed)> afterStreaming;
    // Set: the stream stops at the next piece.
    const std::atomic<bool>* abandon = nullptr;
};

// Deciphers one model and makes its interpreter and session; logs the stage's message on failure.
//
// Models are large (a 176 MB graph here), so no whole plaintext copy is kept beside the reader's own: the
// file is deciphered once, piece by piece, as it streams into the reader, which learns its inputs and
// outputs on the way. What the reader no longer needs goes back to the system once the session exists.
bool loadModel(const char* path, const char* stage, const orlin::ScheduleConfig& config,
               const orlin::RuntimeInfo& runtime, std::unique_ptr<orlin::Interpreter>& interpreter,
               orlin::Session*& session, const StreamHooks& hooks = {}) {
    if (path != nullptr && !g_stopLoading) {
        const ModelCipherSettings settings = ModelCipherSettings::current();
        interpreter = orlin::Interpreter::createStreaming([&](const orlin::ModelSink& sink) {
            const bool streamed =
                decrypt_cbc_to(path, settings.key.data(), static_cast<int>(settings.key.size()), settings.iv,
                               [&](std::span<const uint8_t> piece) {
                                   return !g_stopLoading && !(hooks.abandon && *hooks.abandon) && sink(piece);
                               });
            if (hooks.afterStreaming)
                hooks.afterStreaming(streamed);
            return streamed;
        });
    }
    // Given up because the other model failed: that one's message says why.
    if (hooks.abandon && *hooks.abandon)
        return false;
    if (!interpreter) {
        TESSELO::log_print("%s create buffer error!\n", stage);
        return false;
    }
    session = interpreter->createSession(config, runtime);
    if (session == nullptr) {
        TESSELO::log_print("%s create session error!\n", stage);
        return false;
    }
    interpreter->releaseModel();
    malloc_trim(0);
    return true;
}

bool hasElements(const orlin::Tensor* tensor, size_t wanted) {
    return tensor != nullptr && tensor->elementSize() >= wanted;
}

void fillPlanes(float* planes, int side, const uint8_t* rgb, int width, int height, int left, int top,
                const float (&scale)[3], const float (&offset)[3]) {
    std::fill(planes, planes + 3 * square(side), 0.0f);
    for (int c = 0; c < 3; ++c) {
        float* plane = planes + c * square(side);
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = rgb + static_cast<size_t>(y) * width * 3;
            float* out = plane + static_cast<size_t>(top + y) * side + left;
            for (int x = 0; x < width; ++x)
                out[x] = std::fma(static_cast<float>(row[x * 3 + c]), scale[c], offset[c]);
        }
    }
}

// Host planes → session input, run, session output → host.
bool infer(orlin::Interpreter& interpreter, orlin::Session* session, const char* stage) {
    if (interpreter.runSession(session) != orlin::ErrorCode::NoError) {
        TESSELO::log_print("%s inference error!\n", stage);
        return false;
    }
    return true;
}

int run(Seg_matting_data& d, const TESSELO::ImageData& input, TESSELO::ImageData& output);

std::atomic<int> g_loadCount{0};

} // namespace

int seg_matting_load_count() {
    return g_loadCount.load();
}

void seg_matting_stop_loading() {
    g_stopLoading = true;
}

int seg_matting_default_threads() {
    // One CPU is left to whatever else runs: the network splits each layer into as many equal parts as it
    // has threads, so with every CPU asked for, one busy CPU holds every layer up for the part that shares
    // it. Measured in segmentation/bench/README.md.
    return std::max(1, TESSELO::get_cpu_core_num() - 1);
}

void* seg_matting_init(const char* seg_model_path, const char* matting_model_path, int seg_size,
                       int matting_size, bool use_matting, bool low_precision) {
    const int threads = seg_matting_default_threads();
    TESSELO::log_print("thread num: %d\n", threads);
    return seg_matting_init_with_threads(seg_model_path, matting_model_path, seg_size, matting_size,
                                         use_matting, low_precision, threads);
}

namespace {

// Loads the segmentation model and, with `use_matting`, the matting model. Reading a model parses the
// stream, then builds the network from what was parsed. The matting model streams (on a thread of its
// own) while the segmentation network is being built, and its stream's end is held back until that
// network exists, so the two readers never build at once: what is held at any moment (two parsed models
// and one network, or one parsed model and two networks) is no more than at the end of loading them one
// after the other, which is also what happens when no thread can be had.
bool loadBoth(const char* seg_model_path, const char* matting_model_path, bool use_matting,
              const orlin::ScheduleConfig& config, const orlin::RuntimeInfo& runtime,
              std::unique_ptr<orlin::Interpreter>& segInterpreter, orlin::Session*& segSession,
              std::unique_ptr<orlin::Interpreter>& mattingInterpreter, orlin::Session*& mattingSession) {
    using Stage = LoadProgress::Stage;
    LoadProgress seg;
    std::atomic<bool> abandonMatting{false};
    bool mattingLoaded = false;
    auto loadMatting = [&] {
        try {
            mattingLoaded =
                loadModel(matting_model_path, "matting", config, runtime, mattingInterpreter, mattingSession,
                          {[&](bool) { seg.waitFor(Stage::Loaded); }, &abandonMatting});
        } catch (const std::bad_alloc&) {
            TESSELO::log_print("init memory malloc error!\n");
        }
    };
    // Whatever way this function is left, the matting thread is released and joined.
    struct Joiner {
        std::thread thread;
        LoadProgress& seg;
        std::atomic<bool>& abandon;
        ~Joiner() {
            if (!thread.joinable())
                return;
            abandon = true;
            seg.reach(Stage::Loaded);
            thread.join();
        }
    } matting{{}, seg, abandonMatting};
    if (use_matting) {
        try {
            matting.thread = std::thread([&] {
                seg.waitFor(Stage::Streamed);
                if (!abandonMatting)
                    loadMatting();
            });
        } catch (const std::system_error&) {
            // No thread: the matting model loads after the segmentation model, below.
        }
    }
    const bool segLoaded = loadModel(seg_model_path, "seg", config, runtime, segInterpreter, segSession,
                                     {[&](bool streamed) {
                                          if (streamed)
                                              seg.reach(Stage::Streamed);
                                      },
                                      nullptr});
    if (!segLoaded)
        abandonMatting = true;
    seg.reach(Stage::Loaded);
    if (matting.thread.joinable())
        matting.thread.join();
    else if (use_matting && segLoaded)
        loadMatting();
    return segLoaded && (!use_matting || mattingLoaded);
}

void* init(const char* seg_model_path, const char* matting_model_path, int seg_size, int matting_size,
           bool use_matting, bool low_precision, int threads) {
    orlin::ScheduleConfig config;
    config.type = orlin::ForwardType::CPU;
    config.numThread = std::max(threads, 1);
    config.backupType = orlin::ForwardType::CPU;
    orlin::BackendConfig backend;
    backend.memory = orlin::BackendConfig::MemoryMode::Normal;
    backend.power = orlin::BackendConfig::PowerMode::Normal;
    backend.precision = low_precision ? orlin::BackendConfig::PrecisionMode::Low
                                      : orlin::BackendConfig::PrecisionMode::Normal;
    config.backendConfig = backend;
    orlin::RuntimeInfo runtime = orlin::Interpreter::createRuntime({config});

    std::unique_ptr<orlin::Interpreter> segInterpreter, mattingInterpreter;
    orlin::Session* segSession = nullptr;
    orlin::Session* mattingSession = nullptr;
    if (!loadBoth(seg_model_path, matting_model_path, use_matting, config, runtime, segInterpreter,
                  segSession, mattingInterpreter, mattingSession))
        return nullptr;

    // The models come from outside: their tensors must hold what the engine copies.
    const int S = seg_size, M = matting_size;
    orlin::Tensor* segInput = segInterpreter->getSessionInput(segSession, nullptr);
    orlin::Tensor* segOutput = segInterpreter->getSessionOutput(segSession, nullptr);
    if (S < 2 || segInput == nullptr || segInput->elementSize() != 3 * square(S) ||
        !hasElements(segOutput, (use_matting ? 2 : 1) * square(S))) {
        TESSELO::log_print("seg create session error!\n");
        return nullptr;
    }
    orlin::Tensor* mattingImage = nullptr;
    orlin::Tensor* mattingMask = nullptr;
    orlin::Tensor* mattingOutput = nullptr;
    if (use_matting) {
        mattingImage = mattingInterpreter->getSessionInput(mattingSession, "image");
        mattingMask = mattingInterpreter->getSessionInput(mattingSession, "mask");
        mattingOutput = mattingInterpreter->getSessionOutput(mattingSession, nullptr);
        if (M < 2 || mattingImage == nullptr || mattingImage->elementSize() != 3 * square(M) ||
            mattingMask == nullptr || mattingMask->elementSize() != square(M) ||
            !hasElements(mattingOutput, square(M))) {
            TESSELO::log_print("matting create session error!\n");
            return nullptr;
        }
    }

    std::unique_ptr<Seg_matting_data> data;
    try {
        data = std::make_unique<Seg_matting_data>();
        if (use_matting) {
            data->float_area.assign(2 * square(S) + 4 * square(M), 0.0f);
            data->byte_area.assign(3 * square(S) + 4 * square(M), 0);
        } else {
            data->float_area.assign(3 * square(S), 0.0f);
            data->byte_area.assign(3 * square(S), 0);
        }
        data->seg_input_host = orlin::Tensor::createHostLike(*segInput, orlin::Tensor::DimensionType::Caffe);
        data->seg_output_host =
            orlin::Tensor::createHostLike(*segOutput, orlin::Tensor::DimensionType::Tensorflow);
        if (use_matting) {
            constexpr auto planes = orlin::Tensor::DimensionType::Caffe;
            data->matting_image_host = orlin::Tensor::createHostLike(*mattingImage, planes);
            data->matting_mask_host = orlin::Tensor::createHostLike(*mattingMask, planes);
            data->matting_output_host = orlin::Tensor::createHostLike(*mattingOutput, planes);
        }
    } catch (const std::bad_alloc&) {
        TESSELO::log_print("init memory malloc error!\n");
        return nullptr;
    }

    data->seg_input = segInput;
    data->seg_output = segOutput;
    if (use_matting) {
        data->matting_image = mattingImage;
        data->matting_mask = mattingMask;
        data->matting_output = mattingOutput;
    }
    data->seg_interpreter = std::move(segInterpreter);
    data->seg_session = segSession;
    data->matting_interpreter = std::move(mattingInterpreter);
    data->matting_session = mattingSession;
    data->seg_size = S;
    data->matting_size = M;
    data->matting_rgb = data->byte_area.data();
    data->use_matting = use_matting;
    data->seg_class_scores = !use_matting && segOutput->elementSize() >= 2 * square(S);
    TESSELO::log_print("init done!\n");
    return data.release();
}

} // namespace

void* seg_matting_init_with_threads(const char* seg_model_path, const char* matting_model_path, int seg_size,
                                    int matting_size, bool use_matting, bool low_precision, int threads) {
    ++g_loadCount;
    try {
        return init(seg_model_path, matting_model_path, seg_size, matting_size, use_matting, low_precision,
                    threads);
    } catch (const std::bad_alloc&) {
        // Whatever was made so far is owned by smart pointers and gone again.
        TESSELO::log_print("init memory malloc error!\n");
        return nullptr;
    }
}

bool preprocess_seg_input(Seg_matting_data& d, const TESSELO::ImageData& input) {
    const int S = d.seg_size, M = d.matting_size;
    const int w = input.width, h = input.height;
    const int longest = std::max(w, h);
    uint8_t* bytes = d.byte_area.data();
    uint8_t* segRgb = nullptr;
    if (d.use_matting) {
        const float k = static_cast<float>(longest) / static_cast<float>(M);
        const float ratio = static_cast<float>(M) / static_cast<float>(S);
        const int WM = static_cast<int>(static_cast<float>(w) / k);
        const int HM = static_cast<int>(static_cast<float>(h) / k);
        const int WS = static_cast<int>(static_cast<float>(WM) / ratio);
        const int HS = static_cast<int>(static_cast<float>(HM) / ratio);
        if (WS < 2 || HS < 2)
            return false;
        d.matting_width = WM;
        d.matting_height = HM;
        d.seg_width = WS;
        d.seg_height = HS;
        segRgb = bytes + 3 * square(M);
        TESSELO::resize_bilinear_c4_to_c3(input.data, d.matting_rgb, w, h, input.stride, WM, HM, 3 * WM,
                                          input.mode);
        TESSELO::resize_bilinear_c3(d.matting_rgb, segRgb, WM, HM, 3 * WM, WS, HS, 3 * WS);
    } else {
        const int WS = static_cast<int>(int64_t{S} * w / longest);
        const int HS = static_cast<int>(int64_t{S} * h / longest);
        if (WS < 2 || HS < 2)
            return false;
        d.seg_width = WS;
        d.seg_height = HS;
        segRgb = bytes;
        TESSELO::resize_bilinear_c4_to_c3(input.data, segRgb, w, h, input.stride, WS, HS, 3 * WS, input.mode);
    }

    d.seg_left = (S - d.seg_width) >> 1;
    d.seg_right = S - d.seg_width - d.seg_left;
    d.seg_top = (S - d.seg_height) >> 1;
    d.seg_bottom = S - d.seg_height - d.seg_top;
    fillPlanes(d.float_area.data(), S, segRgb, d.seg_width, d.seg_height, d.seg_left, d.seg_top, kSegScale,
               kSegOffset);
    return true;
}

void resize_normalize_mask(Seg_matting_data& d) {
    const int S = d.seg_size, M = d.matting_size;
    const int WS = d.seg_width, HS = d.seg_height;
    const float* scores = d.float_area.data() + 4 * square(M);
    float* maskPlane = d.float_area.data() + 3 * square(M);
    uint8_t* classMask = d.byte_area.data() + 3 * square(M);
    uint8_t* resized = classMask + square(S);

    // Foreground only where class 1 strictly beats class 0.
    for (int y = 0; y < HS; ++y) {
        for (int x = 0; x < WS; ++x) {
            size_t pixel = static_cast<size_t>(d.seg_top + y) * S + d.seg_left + x;
            classMask[static_cast<size_t>(y) * WS + x] = scores[2 * pixel + 1] > scores[2 * pixel] ? 255 : 0;
        }
    }
    const int longest = std::max(WS, HS);
    const int WC = M * WS / longest;
    const int HC = M * HS / longest;
    TESSELO::resize_nn_c1(classMask, resized, WS, HS, WS, WC, HC, WC);

    std::fill(maskPlane, maskPlane + square(M), 0.0f);
    const int left = (M - WC) >> 1, top = (M - HC) >> 1;
    for (int y = 0; y < HC; ++y) {
        float* out = maskPlane + static_cast<size_t>(top + y) * M + left;
        for (int x = 0; x < WC; ++x)
            out[x] = static_cast<float>(resized[static_cast<size_t>(y) * WC + x]);
    }
    for (size_t i = 0; i < square(M); ++i)
        maskPlane[i] *= kMaskNormalisation;
}

void preprocess_matting_input(Seg_matting_data& d) {
    const int M = d.matting_size;
    d.matting_left = (M - d.matting_width) >> 1;
    d.matting_right = M - d.matting_width - d.matting_left;
    d.matting_top = (M - d.matting_height) >> 1;
    d.matting_bottom = M - d.matting_height - d.matting_top;
    fillPlanes(d.float_area.data(), M, d.matting_rgb, d.matting_width, d.matting_height, d.matting_left,
               d.matting_top, kMattingScale, kMattingOffset);
    resize_normalize_mask(d);
}

int seg_matting_run(void* handle, const TESSELO::ImageData& input, TESSELO::ImageData& output) {
    TESSELO::log_print("start!\n");
    // A stride shorter than a row would make rows overlap (a wrong mask reported as success).
    if (input.width < 10 || input.height < 10 || input.channels != 4 || input.data == nullptr ||
        int64_t{input.stride} < int64_t{input.width} * 4) {
        TESSELO::log_print("input format error!\n");
        return 1;
    }
    if (output.data == nullptr || output.channels != 1 || output.width < 1 || output.height < 1 ||
        output.stride < output.width) {
        TESSELO::log_print("output format error!\n");
        return 1;
    }
    if (input.mode != 0 && input.mode != 1) {
        TESSELO::log_print("input mode must 0 or 1\n");
        return 1;
    }
    if (handle == nullptr) {
        TESSELO::log_print("handle is invalild\n");
        return 1;
    }
    try {
        return run(*static_cast<Seg_matting_data*>(handle), input, output);
    } catch (const std::bad_alloc&) {
        // The resizers' temporaries: the output is written only at the end, so it is untouched.
        TESSELO::log_print("run memory malloc error!\n");
        return 1;
    }
}

namespace {

int run(Seg_matting_data& d, const TESSELO::ImageData& input, TESSELO::ImageData& output) {
    const int S = d.seg_size, M = d.matting_size;
    d.image_width = input.width;
    d.image_height = input.height;

    if (!preprocess_seg_input(d, input)) {
        TESSELO::log_print("input format error!\n");
        return 1;
    }
    auto segPlanes = d.seg_input_host->host();
    std::copy_n(d.float_area.data(), 3 * square(S), segPlanes.data());
    d.seg_input->copyFromHostTensor(*d.seg_input_host);
    if (!infer(*d.seg_interpreter, d.seg_session, "seg"))
        return 1;
    d.seg_output->copyToHostTensor(*d.seg_output_host);
    const float* segScores = d.seg_output_host->host().data();

    const uint8_t* result = nullptr;
    int resultWidth = 0, resultHeight = 0;
    if (!d.use_matting) {
        uint8_t* bytes = d.byte_area.data();
        for (int y = 0; y < d.seg_height; ++y) {
            const size_t first = static_cast<size_t>(d.seg_top + y) * S + d.seg_left;
            uint8_t* out = bytes + static_cast<size_t>(y) * d.seg_width;
            if (d.seg_class_scores) {
                // Two interleaved class scores: foreground where class 1 strictly wins, as in the coarse
                // mask.
                const float* scores = segScores + 2 * first;
                for (int x = 0; x < d.seg_width; ++x)
                    out[x] = scores[2 * x + 1] > scores[2 * x] ? 255 : 0;
            } else {
                for (int x = 0; x < d.seg_width; ++x)
                    out[x] = toByte(segScores[first + x]);
            }
        }
        result = bytes;
        resultWidth = d.seg_width;
        resultHeight = d.seg_height;
    } else {
        std::copy_n(segScores, 2 * square(S), d.float_area.data() + 4 * square(M));
        preprocess_matting_input(d);
        std::copy_n(d.float_area.data(), 3 * square(M), d.matting_image_host->host().data());
        d.matting_image->copyFromHostTensor(*d.matting_image_host);
        std::copy_n(d.float_area.data() + 3 * square(M), square(M), d.matting_mask_host->host().data());
        d.matting_mask->copyFromHostTensor(*d.matting_mask_host);
        if (!infer(*d.matting_interpreter, d.matting_session, "matting"))
            return 1;
        d.matting_output->copyToHostTensor(*d.matting_output_host);
        float* alpha = d.float_area.data();
        std::copy_n(d.matting_output_host->host().data(), square(M), alpha);

        uint8_t* bytes = d.byte_area.data();
        for (int y = 0; y < d.matting_height; ++y) {
            const float* row = alpha + static_cast<size_t>(d.matting_top + y) * M + d.matting_left;
            for (int x = 0; x < d.matting_width; ++x)
                bytes[static_cast<size_t>(y) * d.matting_width + x] = toByte(row[x]);
        }
        result = bytes;
        resultWidth = d.matting_width;
        resultHeight = d.matting_height;
    }

    TESSELO::resize_bilinear_c1(result, output.data, resultWidth, resultHeight, resultWidth, output.width,
                                output.height, output.stride);
    TESSELO::log_print("run done!\n");
    return 0;
}

} // namespace

void seg_matting_release(void* handle) {
    std::unique_ptr<Seg_matting_data> data(static_cast<Seg_matting_data*>(handle));
    if (!data)
        return;
    // Host copies and sessions go before the interpreters that own the sessions.
    data->seg_input_host.reset();
    data->seg_output_host.reset();
    if (data->seg_interpreter)
        data->seg_interpreter->releaseSession(data->seg_session);
    data->seg_interpreter.reset();
    data->matting_image_host.reset();
    data->matting_mask_host.reset();
    data->matting_output_host.reset();
    if (data->matting_interpreter)
        data->matting_interpreter->releaseSession(data->matting_session);
    data->matting_interpreter.reset();
}

} // namespace SegMat
