/*
 * Produces portrait masks and finds faces in photos. Mask requests go to a PortraitMaskSource, by
 * default a thin wrapper round the process's shared segmentation object, and a missing mask is
 * reported to analytics before the caller hears of it. Face requests take the shared detector, run
 * it on the calling thread or on a background queue, and widen the largest face to a square, which
 * faceImage then crops out. The detector sits in one process-wide slot guarded by a mutex.
 */
#include <cutout/CoreMLManager.h>

#include <cutout/KOPortraitSegmentation.h>

#include "ReducedCopy.h"

#include <core/DispatchQueue.h>
#include <core/Logger.h>
#include <core/Task.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <gfx/Image.h>
#include <media/CascadeFaceDetector.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace cutout {

namespace {

constexpr double kFaceSquareFactor = 2.3;
constexpr const char* kEmptyContent = "Empty";

class SegmentationMaskSource final : public PortraitMaskSource {
public:
    explicit SegmentationMaskSource(std::shared_ptr<OrlinPortraitSegmentation> segmentation)
        : m_segmentation(std::move(segmentation)) {}

    void maskForImage(std::shared_ptr<const gfx::Image> image, Completion complete) override {
        m_segmentation->maskForImage(std::move(image), std::move(complete));
    }

private:
    std::shared_ptr<OrlinPortraitSegmentation> m_segmentation;
};

// The process's one segmentation object. Made as the app's own class; should something have made it as
// the library's class first, that one serves (still one load).
std::shared_ptr<OrlinPortraitSegmentation> sharedSegmentation() {
    if (auto shared = OrlinPortraitSegmentation::share<KOPortraitSegmentation>())
        return shared;
    return OrlinPortraitSegmentation::share();
}

// Guards detectorSlot: hold it for each read or write of the slot. Being a function-local static,
// it is built on first use, so the start-up order of source files does not matter.
std::mutex& detectorMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const media::FaceDetector>& detectorSlot() {
    static std::shared_ptr<const media::FaceDetector> detector;
    return detector;
}

// The square of the largest face the detector found; none (logged when it failed) otherwise.
std::optional<gfx::Rect> squareOf(const media::FaceDetector::Result& result, const gfx::Image& image) {
    if (!result.succeeded()) {
        core::Logger::error("Face detection failed: " + result.error);
        return std::nullopt;
    }
    if (result.faces.empty())
        return std::nullopt;
    // Largest means largest area: 100 by 120 (12000) beats 150 by 70 (10500), and of equal areas
    // the first in the list wins. The empty check above must stay, because the iterator is
    // dereferenced below.
    const auto largest =
        std::max_element(result.faces.begin(), result.faces.end(), [](const auto& a, const auto& b) {
            return a.size.width * a.size.height < b.size.width * b.size.height;
        });
    const auto size = PixelSize::of(image);
    return CoreMLManager::faceSquare(*largest, {double(size.width), double(size.height)});
}

} // namespace

CoreMLManager::CoreMLManager()
    : m_portraitSegmentation(std::make_shared<SegmentationMaskSource>(sharedSegmentation())) {}

CoreMLManager::CoreMLManager(std::shared_ptr<KOPortraitSegmentation> portraitSegmentation)
    : m_portraitSegmentation(std::make_shared<SegmentationMaskSource>(std::move(portraitSegmentation))) {}

CoreMLManager::CoreMLManager(std::shared_ptr<PortraitMaskSource> portraitSegmentation)
    : m_portraitSegmentation(std::move(portraitSegmentation)) {}

void CoreMLManager::preloadSegmentation() {
    sharedSegmentation();
}

void CoreMLManager::requestMask(std::shared_ptr<const gfx::Image> image, bool isCartoon,
                                PortraitMaskSource::Completion completion) const {
    // The lambda captures the flag and the completion but not this, so the callback does not
    // depend on the manager still being there.
    m_portraitSegmentation->maskForImage(
        std::move(image), [isCartoon, completion = std::move(completion)](std::shared_ptr<gfx::Image> mask) {
            // isCartoon decides which failure event is sent and nothing else. The caller still
            // gets its completion, with a null mask, so it must handle null.
            if (!mask) {
                if (isCartoon)
                    foundation::EventAnalytics::track(foundation::AICutOutFailCartoon{kEmptyContent});
                else
                    foundation::EventAnalytics::track(foundation::AICutOutFail{kEmptyContent});
            }
            if (completion)
                completion(std::move(mask));
        });
}

// Grows the face about its centre to 2.3 times its shorter side, capped by the photo's sides and
// rounded up. A face of 100 by 120 at (50, 40) in a 1000 by 800 photo gives side 230 and origin
// (-15, -15); callers must expect negative origins.
gfx::Rect CoreMLManager::faceSquare(const gfx::Rect& face, gfx::Size photoSize) {
    const double fw = face.size.width, fh = face.size.height;
    const double side = std::ceil(
        std::min({kFaceSquareFactor * fw, photoSize.width, kFaceSquareFactor * fh, photoSize.height}));
    return {face.origin.x - (side - fw) / 2, face.origin.y - (side - fh) / 2, side, side};
}

std::optional<gfx::Rect> CoreMLManager::detectFace(std::shared_ptr<const gfx::Image> sourceImage) {
    if (!sourceImage)
        return std::nullopt;
    auto detector = faceDetector();
    // The work item resumes on every path, so the awaiting task is resumed exactly once.
    return core::Task::await<std::optional<gfx::Rect>>(
        [&](core::Continuation<std::optional<gfx::Rect>> continuation) {
            // The work item holds its own references to detector and photo, so setFaceDetector can
            // swap the slot while detection is still running.
            core::DispatchQueue::global().async([continuation, detector, sourceImage] {
                continuation.resume(squareOf(detector->detectFaces(*sourceImage), *sourceImage));
            });
        });
}

std::shared_ptr<gfx::Image> CoreMLManager::faceImage(std::shared_ptr<const gfx::Image> sourceImage) {
    const auto square = detectFace(sourceImage);
    if (!square)
        return nullptr;
    // An upright photo is used as it is, without a copy, so `upright` may be the caller's own
    // const image and must not be modified here.
    auto upright = sourceImage->orientation() == gfx::Image::Orientation::Up
                       ? std::const_pointer_cast<gfx::Image>(sourceImage)
                       : sourceImage->normalizedOrientation();
    if (!upright)
        return nullptr;
    // Negative origins move to zero while the side stays whole: the square (-15, -15, 230, 230)
    // becomes (0, 0, 230, 230), shifted rather than shrunk.
    return upright->cropped({std::max(square->origin.x, 0.0), std::max(square->origin.y, 0.0),
                             square->size.width, square->size.height});
}

std::optional<gfx::Rect> CoreMLManager::detectFaceSync(const std::shared_ptr<const gfx::Image>& sourceImage) {
    if (!sourceImage)
        return std::nullopt;
    return squareOf(faceDetector()->detectFaces(*sourceImage), *sourceImage);
}

// Makes the cascade detector on first need, under the lock, so two threads asking at once get the
// same one. The returned shared_ptr lets detection itself run outside the lock.
std::shared_ptr<const media::FaceDetector> CoreMLManager::faceDetector() {
    std::lock_guard lock(detectorMutex());
    auto& detector = detectorSlot();
    if (!detector)
        detector = std::make_shared<media::CascadeFaceDetector>();
    return detector;
}

// Passing null empties the slot, and the next faceDetector call then makes a fresh cascade
// detector.
void CoreMLManager::setFaceDetector(std::shared_ptr<const media::FaceDetector> detector) {
    std::lock_guard lock(detectorMutex());
    detectorSlot() = std::move(detector);
}

} // namespace cutout
