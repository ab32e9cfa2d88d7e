#include <OrlinSegmentation/OrlinPortraitSegmentation.h>
#include <OrlinSegmentation/SegMat.h>

#include <core/Bundle.h>
#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageRenderer.h>
#include <gfx/Rect.h>

#include <cstdlib>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

namespace {

constexpr int kSide = 512;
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

struct FreeDeleter {
    void operator()(uint8_t* buffer) const { std::free(buffer); }
};

} // namespace

std::shared_ptr<OrlinPortraitSegmentation> OrlinPortraitSegmentation::share() {
    static const std::shared_ptr<OrlinPortraitSegmentation> sharedInstance = create();
    return sharedInstance;
}

OrlinPortraitSegmentation::OrlinPortraitSegmentation() = default;

OrlinPortraitSegmentation::~OrlinPortraitSegmentation() {
    m_queue.cancelAllOperations();
    if (m_handler != nullptr)
        SegMat::seg_matting_release(m_handler);
}

void OrlinPortraitSegmentation::initHandler() {
    // The job holds the object, so the handle is always stored into a live object.
    m_queue.addOperation([self = shared_from_this()] { self->loadModels(); });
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
    m_handler = SegMat::seg_matting_init(seg.c_str(), matting.c_str(), 320, kSide, true, true);
}

void OrlinPortraitSegmentation::maskForImage(std::shared_ptr<const gfx::Image> image, Completion complete) {
    m_queue.addOperation(
        [self = shared_from_this(), image = std::move(image), complete = std::move(complete)] {
            std::shared_ptr<gfx::Image> mask = image ? self->makeMask(*image) : nullptr;
            if (complete)
                complete(std::move(mask));
        });
}

void OrlinPortraitSegmentation::cancelAllOperations() {
    m_queue.cancelAllOperations();
}

std::shared_ptr<gfx::Image> OrlinPortraitSegmentation::makeMask(const gfx::Image& image) {
    gfx::Size photoSize = image.size();
    if (photoSize.isEmpty())
        return nullptr;
    auto square = resizeImageTo512x512(image);
    if (!square)
        return nullptr;

    TESSELO::ImageData input;
    CGImageToImageData(*square, {kSide, kSide}, &input);
    std::unique_ptr<uint8_t, FreeDeleter> inputPixels(input.data);
    TESSELO::ImageData mask = output(kSide, kSide);
    std::unique_ptr<uint8_t, FreeDeleter> maskPixels(mask.data);
    if (!inputPixels || !maskPixels)
        return nullptr;

    // A failed run leaves the mask zero: a fully transparent result.
    (void)SegMat::seg_matting_run(m_handler, input, mask);

    auto maskImage = imageDataToUIImage(&mask);
    if (!maskImage)
        return nullptr;
    return cropImageToOriginalAspectRatio(*maskImage, photoSize);
}

std::shared_ptr<gfx::Image> OrlinPortraitSegmentation::resizeImageTo512x512(const gfx::Image& image) const {
    gfx::Size size = image.size();
    double aspect = size.width / size.height;
    gfx::Rect rect;
    if (aspect <= 1)
        rect = {{(kSide - kSide * aspect) / 2, 0}, {kSide * aspect, kSide}};
    else
        rect = {{0, (kSide - kSide / aspect) / 2}, {kSide, kSide / aspect}};
    // Not opaque: the area the photo does not cover stays transparent.
    gfx::ImageRenderer renderer({kSide, kSide}, 1, false);
    return renderer.image([&](gfx::Context& context) { context.drawImage(image, rect); });
}

void OrlinPortraitSegmentation::CGImageToImageData(const gfx::Image& image, gfx::Size size,
                                                   TESSELO::ImageData* imageData) const {
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);
    *imageData = {};
    if (width <= 0 || height <= 0)
        return;
    auto* pixels = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(width) * height * 4, 1));
    if (pixels == nullptr)
        return;
    {
        gfx::Context context(pixels, width, height, width * 4, 1);
        context.drawImage(image, {{0, 0}, {static_cast<double>(width), static_cast<double>(height)}});
    }
    // The context wrote premultiplied B, G, R, A; the engine reads R, G, B, A.
    for (size_t i = 0; i < static_cast<size_t>(width) * height * 4; i += 4)
        std::swap(pixels[i], pixels[i + 2]);
    *imageData = {pixels, width, height, 4, width * 4, 0, 0};
}

TESSELO::ImageData OrlinPortraitSegmentation::output(int width, int height) const {
    auto* pixels = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(width) * height, 1));
    return {pixels, width, height, 1, width, 0, 0};
}

std::shared_ptr<gfx::Image>
OrlinPortraitSegmentation::imageDataToUIImage(const TESSELO::ImageData* imageData) const {
    const int width = imageData->width, height = imageData->height;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = imageData->data + static_cast<size_t>(y) * imageData->stride;
        uint8_t* out = pixels.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            if (imageData->channels == 1) {
                out[x * 4 + 3] = row[x]; // black, alpha = mask
            } else {
                // Premultiplied R, G, B, A to the drawing order B, G, R, A.
                out[x * 4] = row[x * 4 + 2];
                out[x * 4 + 1] = row[x * 4 + 1];
                out[x * 4 + 2] = row[x * 4];
                out[x * 4 + 3] = row[x * 4 + 3];
            }
        }
    }
    return gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, width, height, std::move(pixels));
}

std::shared_ptr<gfx::Image>
OrlinPortraitSegmentation::cropImageToOriginalAspectRatio(const gfx::Image& mask,
                                                          gfx::Size originalSize) const {
    const double W = originalSize.width, H = originalSize.height;
    const gfx::Size maskSize = mask.size();
    const double mw = maskSize.width, mh = maskSize.height;
    gfx::Rect rect;
    // Scale the square to cover the photo's frame, centred: the band the photo occupied maps back onto it.
    if (W / H <= mw / mh) {
        double c = mw * (H / mh);
        rect = {{(W - c) / 2, 0}, {c, H}};
    } else {
        double d = mh * (W / mw);
        rect = {{0, (H - d) / 2}, {W, d}};
    }
    gfx::ImageRenderer renderer(originalSize, 1, false);
    return renderer.image([&](gfx::Context& context) { context.drawImage(mask, rect); });
}
