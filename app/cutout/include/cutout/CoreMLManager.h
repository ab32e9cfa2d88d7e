#pragma once

#include <cutout/PortraitMaskSource.h>

#include <gfx/Forward.h>
#include <gfx/Rect.h>

#include <functional>
#include <memory>
#include <optional>

namespace media {
class FaceDetector;
}

namespace cutout {

class KOPortraitSegmentation;

// The app's front to the two on-device analyses of a photo: the person mask of the cutout screens, and
// the square around the main face used to check or crop portraits. Keeps no mutable state of its own.
//
// Every holder made with the plain constructor shares the process's one segmentation object: a model
// load costs seconds and hundreds of megabytes here, so the models load once per process (started
// right after the first frame, see preloadSegmentation) and stay, rather than once per screen.
class CoreMLManager {
public:
    // Holds the process's shared KOPortraitSegmentation, starting its model load if it has not started;
    // a request made while it loads waits for that load.
    CoreMLManager();
    explicit CoreMLManager(std::shared_ptr<KOPortraitSegmentation> portraitSegmentation);
    explicit CoreMLManager(std::shared_ptr<PortraitMaskSource> portraitSegmentation);

    // Starts the shared segmentation's model load (as batch work, on a thread of its own) unless it
    // has started. Any thread.
    static void preloadSegmentation();

    // Asks the segmentation for the photo's person mask. On the segmentation's own thread: when no mask
    // came, "AICutOut_Fail_Cartoon" (with `isCartoon`) or "AICutOut_Fail" is tracked with content
    // "Empty"; then `completion` gets the mask as it came. The caller moves to the main queue itself.
    void requestMask(std::shared_ptr<const gfx::Image> image, bool isCartoon,
                     PortraitMaskSource::Completion completion) const;

    // The face square of the photo's largest face, in the upright photo's pixels, origin top left. Run
    // inside a core::Task body (never on the main thread): detection runs on the global queue and resumes
    // the task exactly once; none when there is no photo, no face, or detection fails (logged).
    static std::optional<gfx::Rect> detectFace(std::shared_ptr<const gfx::Image> sourceImage);
    // The upright photo cropped to the face square from (max(x, 0), max(y, 0)) with the square's side,
    // cut by the photo's edges. Inside a core::Task body, as detectFace; none on any failure.
    static std::shared_ptr<gfx::Image> faceImage(std::shared_ptr<const gfx::Image> sourceImage);
    // detectFace on the calling thread.
    static std::optional<gfx::Rect> detectFaceSync(const std::shared_ptr<const gfx::Image>& sourceImage);

    // The square around a face box in a photo of `photoSize` pixels: side ceil(min(2.3 × width, photo
    // width, 2.3 × height, photo height)), centred on the box, not clipped to the photo.
    static gfx::Rect faceSquare(const gfx::Rect& face, gfx::Size photoSize);

    // The detector the face operations use; a CascadeFaceDetector made on first use unless one was set.
    // Any thread.
    static std::shared_ptr<const media::FaceDetector> faceDetector();
    static void setFaceDetector(std::shared_ptr<const media::FaceDetector> detector);

private:
    std::shared_ptr<PortraitMaskSource> m_portraitSegmentation;
};

} // namespace cutout
