#include <OrlinSegmentation/OrlinPortraitSegmentation.h>

#include "inference/Session.h"

#include <core/Bundle.h>
#include <gfx/Image.h>
#include <tesselo/log.h>
#include <tesselo/resize.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace {

constexpr const char* kSegModel = "portrait_seg_v5.1.model";
constexpr const char* kMattingModel = "portrait_matting_v5.1.model";

// The library's resource bundle: Models.bundle beside the shared library that holds this class. Found
// once per process, so concurrent model loads never replace it under each other.
const std::filesystem::path& modelURL() {
    static const std::filesystem::path url = [] {
        auto bundle = core::Bundle::forLibrary(reinterpret_cast<const void*>(&modelURL), "Models.bundle");
        return bundle ? bundle->bundlePath() : std::filesystem::path();
    }();
    return url;
}

// Whole pixels for a length in points, as image renderers count them.
int pixelsFor(double points) {
    return static_cast<int>(std::ceil(points - 1e-9));
}

// The index inside [0, length) that `index` maps to when a run of `length` pixels is mirrored at its ends
// without repeating the end pixels (..., 2, 1, 0, 1, 2, ..., length - 1, length - 2, ...).
int mirrored(int index, int length) {
    if (length == 1)
        return 0;
    const int period = 2 * (length - 1);
    index %= period;
    if (index < 0)
        index += period;
    return index < length ? index : period - index;
}

// Around the photo (in pixels of the square): its mirror in full, then fading to the mean colour of the
// photo's outermost pixels.
constexpr int kMirroredBand = 4;
constexpr int kFadeBand = 16;

// The mean colour (R, G, B) of the pixels along the four edges of the photo's rectangle.
std::array<int, 3> borderMean(const SegMat::ImageBuffer& square, int left, int top, int width, int height) {
    std::array<int64_t, 3> sum{};
    int64_t count = 0;
    auto add = [&](int x, int y) {
        const uint8_t* pixel = square.row(y) + static_cast<size_t>(x) * 4;
        for (int c = 0; c < 3; ++c)
            sum[c] += pixel[c];
        ++count;
    };
    for (int x = left; x < left + width; ++x) {
        add(x, top);
        if (height > 1)
            add(x, top + height - 1);
    }
    for (int y = top + 1; y < top + height - 1; ++y) {
        add(left, y);
        if (width > 1)
            add(left + width - 1, y);
    }
    std::array<int, 3> mean{};
    for (int c = 0; c < 3; ++c)
        mean[c] = static_cast<int>((sum[c] + count / 2) / count);
    return mean;
}

// Fills the square around the photo's rectangle with the photo mirrored at its edges, fading after
// kMirroredBand pixels to the mean colour of the photo's edges. Near the edge the networks see the photo
// continue, so no seam runs along the frame (repeating only the edge pixels smeared a dark visor at the
// bottom of a crop into a backdrop the networks dropped). Farther out the mirror is not kept: beside a tall
// photo it put a twin of an object at the frame's edge (a held helmet) next to it, and the networks took
// the pair for background. Nor is plain grey: bands of it above and below a wide photo of a cat made the
// networks take a patch of the backdrop for part of the subject; the backdrop's own colour does not.
void fillAroundPhoto(SegMat::ImageBuffer& square, int left, int top, int width, int height) {
    const int side = square.width();
    const std::array<int, 3> backdrop = borderMean(square, left, top, width, height);
    for (int y = 0; y < side; ++y) {
        const int sourceY = top + mirrored(y - top, height);
        const int outsideY = std::max({top - y, y - (top + height - 1), 0});
        const uint8_t* source = square.row(sourceY);
        uint8_t* row = square.row(y);
        for (int x = 0; x < side; ++x) {
            const int outside = std::max({outsideY, left - x, x - (left + width - 1)});
            if (outside == 0)
                continue;
            uint8_t* pixel = row + static_cast<size_t>(x) * 4;
            const int kept = std::clamp(kMirroredBand + kFadeBand - outside, 0, kFadeBand);
            const uint8_t* mirror = source + static_cast<size_t>(left + mirrored(x - left, width)) * 4;
            for (int c = 0; c < 3; ++c)
                pixel[c] = static_cast<uint8_t>(
                    (mirror[c] * kept + backdrop[c] * (kFadeBand - kept) + kFadeBand / 2) / kFadeBand);
            pixel[3] = 255;
        }
    }
}

} // namespace

OrlinPortraitSegmentation::Shared& OrlinPortraitSegmentation::sharedSlot() {
    static Shared slot;
    return slot;
}

std::shared_ptr<OrlinPortraitSegmentation>
OrlinPortraitSegmentation::sharedInstance(std::shared_ptr<OrlinPortraitSegmentation> (*make)()) {
    static std::once_flag once;
    Shared& slot = sharedSlot();
    std::call_once(once, [make, &slot] {
        // What the load uses is made before the exit handler is registered, so it is torn down after the
        // handler has run; the load starts after it.
        (void)modelURL();
        orlin::Session::prepareBackEnd();
        auto object = make();
        object->m_lowPriorityLoad = true;
        armExitHandler();
        slot.object = object;
        slot.process = getpid();
        object->initHandler();
    });
    return slot.object;
}

void OrlinPortraitSegmentation::armExitHandler() {
    if (on_exit(&OrlinPortraitSegmentation::finishSharedWorkAtExit, nullptr) != 0)
        TESSELO::log_print("no exit handler: work still running at exit is not ended\n");
}

void OrlinPortraitSegmentation::finishSharedWorkAtExit(int status, void*) {
    Shared& slot = sharedSlot();
    // A child forked from this process has none of its threads: nothing of the object's runs there.
    if (!slot.object || slot.process != getpid() || slot.object->m_queue.isCurrent())
        return;
    // Requests not started are dropped and a load stops reading its model.
    slot.object->m_queue.cancelAllOperations();
    SegMat::seg_matting_stop_loading();
    if (slot.object->m_queue.operationCount() == 0)
        return;
    // Still running inside the networks' library: a mask run cannot be stopped there and may take
    // seconds, and a load may still be building what it read. Its result has no one left to go to, and
    // the static objects torn down after this handler must not go while it runs: the process ends here,
    // with what it wrote flushed.
    std::fflush(nullptr);
    _exit(status);
}

OrlinPortraitSegmentation::OrlinPortraitSegmentation() = default;

OrlinPortraitSegmentation::~OrlinPortraitSegmentation() {
    m_queue.cancelAllOperations();
}

void OrlinPortraitSegmentation::initHandler() {
    // The job holds the object, so the handle is always stored into a live object.
    m_queue.addOperation([self = shared_from_this()] {
        if (self->m_lowPriorityLoad)
            self->loadModelsInBackground();
        else
            self->loadModels();
    });
}

void OrlinPortraitSegmentation::loadModelsInBackground() {
    // A thread of its own for the load, scheduled as batch work: the screens' threads preempt it when they
    // wake, yet it keeps its fair share of the processor. A raised nice value starved it on a busy machine
    // while a request waited for it, and cannot be lowered again without privileges. The queue's thread,
    // which later runs the requests, keeps its own scheduling; the queue waits for the load, so requests
    // still run after it.
    try {
        std::thread loader([this] {
            const sched_param parameters{};
            pthread_setschedparam(pthread_self(), SCHED_BATCH, &parameters);
            loadModels();
        });
        loader.join();
    } catch (const std::system_error&) {
        // No thread to be had: load here, at the queue's priority, rather than not at all.
        loadModels();
    }
}

std::filesystem::path OrlinPortraitSegmentation::modelsBundlePath() const {
    return modelURL();
}

void OrlinPortraitSegmentation::loadModels() {
    std::filesystem::path bundle = modelsBundlePath();
    if (bundle.empty())
        return;
    std::filesystem::path matting = bundle / kMattingModel;
    std::filesystem::path seg = bundle / kSegModel;
    std::error_code error;
    if (!std::filesystem::exists(matting, error) || !std::filesystem::exists(seg, error))
        return;
    try {
        m_handler = SegMat::adoptHandle(
            SegMat::seg_matting_init(seg.c_str(), matting.c_str(), 320, kSide, true, true));
    } catch (const std::bad_alloc&) {
        TESSELO::log_print("init memory malloc error!\n");
    }
}

void OrlinPortraitSegmentation::maskForImage(std::shared_ptr<const gfx::Image> image, Completion complete) {
    m_queue.addOperation(
        [self = shared_from_this(), image = std::move(image), complete = std::move(complete)] {
            // An exit runs its handlers newest first, so what was made after the handler was registered
            // (the networks' layer registry, made by the load) would be torn down under this run before
            // the handler ends the process. Registered again now, it comes before all of that.
            const Shared& slot = sharedSlot();
            if (slot.object.get() == self.get() && slot.process == getpid())
                armExitHandler();
            std::shared_ptr<gfx::Image> mask;
            if (image) {
                try {
                    mask = self->makeMask(*image);
                } catch (const std::bad_alloc&) {
                    mask = nullptr;
                    TESSELO::log_print("mask memory malloc error!\n");
                }
            }
            if (complete)
                complete(std::move(mask));
        });
}

void OrlinPortraitSegmentation::cancelAllOperations() {
    m_queue.cancelAllOperations();
}

std::shared_ptr<gfx::Image> OrlinPortraitSegmentation::makeMask(const gfx::Image& image) {
    gfx::Size photoSize = image.size();
    if (pixelsFor(photoSize.width) < 1 || pixelsFor(photoSize.height) < 1 || image.pixelWidth() < 1 ||
        image.pixelHeight() < 1)
        return nullptr;
    auto square = resizeImageTo512x512(image);
    if (!square)
        return nullptr;
    SegMat::ImageBuffer mask = output(kSide, kSide);
    TESSELO::ImageData input = square->pixels.imageData();
    TESSELO::ImageData result = mask.imageData();
    if (SegMat::seg_matting_run(m_handler.get(), input, result) != 0) {
        TESSELO::log_print("mask request failed!\n");
        return nullptr;
    }
    return cropImageToOriginalAspectRatio(mask, *square, photoSize);
}

std::optional<OrlinPortraitSegmentation::Square>
OrlinPortraitSegmentation::resizeImageTo512x512(const gfx::Image& image) const {
    // Pixel sides of the upright photo (a quarter turn swaps them).
    const gfx::Size points = image.size();
    const double aspect = points.width / points.height;
    int width = kSide, height = kSide;
    if (aspect <= 1)
        width = static_cast<int>(std::lround(kSide * aspect));
    else
        height = static_cast<int>(std::lround(kSide / aspect));
    if (width < kMinimumFittedSide || height < kMinimumFittedSide) {
        TESSELO::log_print("input format error!\n");
        return std::nullopt;
    }
    SegMat::ImageBuffer photo =
        CGImageToImageData(image, {static_cast<double>(width), static_cast<double>(height)});
    if (photo.empty())
        return std::nullopt;

    Square square{SegMat::ImageBuffer(kSide, kSide, 4), (kSide - width) / 2, (kSide - height) / 2, width,
                  height};
    for (int y = 0; y < height; ++y)
        std::memcpy(square.pixels.row(square.top + y) + static_cast<size_t>(square.left) * 4, photo.row(y),
                    static_cast<size_t>(width) * 4);
    fillAroundPhoto(square.pixels, square.left, square.top, width, height);
    return square;
}

SegMat::ImageBuffer OrlinPortraitSegmentation::CGImageToImageData(const gfx::Image& image,
                                                                  gfx::Size size) const {
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);
    if (width <= 0 || height <= 0 || image.pixelWidth() < 1 || image.pixelHeight() < 1)
        return {};
    std::shared_ptr<const gfx::Image> source(std::shared_ptr<const gfx::Image>{}, &image);
    if (source->orientation() != gfx::Image::Orientation::Up)
        source = source->normalizedOrientation();
    int mode = 0; // R, G, B, A as stored
    switch (source->format()) {
    case gfx::Image::Format::BGRA8Premultiplied:
        mode = 1; // B and R exchanged on the way
        break;
    case gfx::Image::Format::RGBA8:
        break;
    case gfx::Image::Format::Gray8:
    case gfx::Image::Format::A8:
        source = source->converted(gfx::Image::Format::RGBA8);
        break;
    }
    SegMat::ImageBuffer pixels(width, height, 4);
    TESSELO::resize_bilinear_c4(source->pixels().data(), pixels.row(0), source->pixelWidth(),
                                source->pixelHeight(), source->bytesPerRow(), width, height, width * 4, mode);
    return pixels;
}

SegMat::ImageBuffer OrlinPortraitSegmentation::output(int width, int height) const {
    return SegMat::ImageBuffer(width, height, 1);
}

std::shared_ptr<gfx::Image>
OrlinPortraitSegmentation::imageDataToUIImage(SegMat::ImageBuffer&& imageData) const {
    const int width = imageData.width(), height = imageData.height();
    if (imageData.empty())
        return nullptr;
    if (imageData.channels() == 1)
        return gfx::Image::fromBuffer(gfx::Image::Format::A8, width, height,
                                      std::move(imageData).takePixels());
    // Premultiplied R, G, B, A to the drawing order B, G, R, A.
    auto pixels = std::move(imageData).takePixels();
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        std::swap(pixels[i], pixels[i + 2]);
    return gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, width, height, std::move(pixels));
}

std::shared_ptr<gfx::Image> OrlinPortraitSegmentation::cropImageToOriginalAspectRatio(
    const SegMat::ImageBuffer& mask, const Square& square, gfx::Size originalSize) const {
    const int width = pixelsFor(originalSize.width), height = pixelsFor(originalSize.height);
    SegMat::ImageBuffer scaled(width, height, 1);
    if (scaled.empty())
        return nullptr;
    // Exactly the photo's rectangle of the square, so no padding blends into the frame's edge.
    const TESSELO::ImageData source = mask.imageData();
    const uint8_t* corner = source.data + static_cast<size_t>(square.top) * source.stride + square.left;
    TESSELO::resize_bilinear_c1(corner, scaled.row(0), square.width, square.height, source.stride, width,
                                height, width);
    return imageDataToUIImage(std::move(scaled));
}
