#pragma once

#include <OrlinSegmentation/Export.h>
#include <OrlinSegmentation/ImageBuffer.h>
#include <OrlinSegmentation/SegMat.h>
#include <core/OperationQueue.h>
#include <gfx/Forward.h>
#include <gfx/Size.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>

// Turns photos into person masks. Each object loads the segmentation and matting models once, in the
// background, then answers mask requests one at a time, in order, on an operation queue of its own.
// A load costs seconds and hundreds of megabytes, so a program that masks photos in several places
// shares one object (share()) rather than making one per place.
//
// A mask is an alpha-only image (black, alpha = the foreground matte, 255 = person) at scale 1 whose
// pixel size is the photo's size in points. A request that cannot give a real mask — no models loaded,
// a failed run, memory that cannot be had, a photo without pixels or too thin to fit — completes with
// null, after a log line: a transparent mask would silently erase the whole cut-out.
class ORLIN_API OrlinPortraitSegmentation : public std::enable_shared_from_this<OrlinPortraitSegmentation> {
public:
    using Completion = std::function<void(std::shared_ptr<gfx::Image> mask)>;

    // Makes an object (of T, a subclass with a public default constructor) and starts its model load.
    template <typename T = OrlinPortraitSegmentation> static std::shared_ptr<T> create() {
        auto object = std::make_shared<T>();
        static_cast<OrlinPortraitSegmentation&>(*object).initHandler();
        return object;
    }

    // The one process-wide object, made as a T (a subclass with a public default constructor) on the first
    // call, also when several threads call at once, and kept for the life of the process. Its models start
    // loading at once, on a background thread scheduled as batch work (the screens' threads preempt it, yet
    // it keeps its fair share of the processor, so a request never waits on a starved load); requests made
    // meanwhile wait for that one load. Null when the
    // object was already made as a class that is not a T. When the process exits (exit(), or main
    // returning) while the object still works, requests not started are dropped and the process ends at
    // once with the exit's status, abandoning the load or request that runs (standard streams flushed,
    // no static objects torn down under it).
    template <typename T = OrlinPortraitSegmentation> static std::shared_ptr<T> share() {
        return std::dynamic_pointer_cast<T>(sharedInstance(
            +[]() -> std::shared_ptr<OrlinPortraitSegmentation> { return std::make_shared<T>(); }));
    }

    OrlinPortraitSegmentation();
    virtual ~OrlinPortraitSegmentation();
    OrlinPortraitSegmentation(const OrlinPortraitSegmentation&) = delete;
    OrlinPortraitSegmentation& operator=(const OrlinPortraitSegmentation&) = delete;

    // Queues one mask job and returns at once. The job keeps this object, the photo and the completion
    // alive until it has run; `complete` is called exactly once, on this object's queue (not the main
    // thread), with the mask or null.
    void maskForImage(std::shared_ptr<const gfx::Image> image, Completion complete);

    // Drops the jobs that have not started; their completions are never called.
    void cancelAllOperations();

    static constexpr int kSide = 512;
    // A photo whose shorter side would fit into fewer pixels of the square is refused.
    static constexpr int kMinimumFittedSide = 16;

protected:
    // The folder that holds the two model files; by default the library's own Models.bundle.
    virtual std::filesystem::path modelsBundlePath() const;

    // The photo fitted into the kSide × kSide square, centred at whole-pixel offsets.
    struct Square {
        SegMat::ImageBuffer pixels; // R, G, B, A; outside the photo, its mirror fading to its edges' colour
        int left = 0, top = 0, width = 0, height = 0;
    };

    // Steps of a mask job, in order; the buffer steps throw std::bad_alloc when memory runs out (the job
    // then completes with null).
    // Null, after the engine's "input format error!" line, when a fitted side would fall below
    // kMinimumFittedSide.
    std::optional<Square> resizeImageTo512x512(const gfx::Image& image) const;
    // The image's pixels (orientation applied) scaled to `size` (fractions dropped), as R, G, B, A.
    virtual SegMat::ImageBuffer CGImageToImageData(const gfx::Image& image, gfx::Size size) const;
    // A zero-filled one-channel buffer.
    virtual SegMat::ImageBuffer output(int width, int height) const;
    // One channel gives an alpha-only image, four channels (R, G, B, A premultiplied) a colour image.
    std::shared_ptr<gfx::Image> imageDataToUIImage(SegMat::ImageBuffer&& imageData) const;
    // The part of the square's mask that the photo covered, scaled to the photo's size in points.
    std::shared_ptr<gfx::Image> cropImageToOriginalAspectRatio(const SegMat::ImageBuffer& mask,
                                                               const Square& square,
                                                               gfx::Size originalSize) const;

private:
    struct Shared {
        std::shared_ptr<OrlinPortraitSegmentation> object;
        pid_t process = 0; // the process that made it
    };
    static Shared& sharedSlot();
    static std::shared_ptr<OrlinPortraitSegmentation>
        sharedInstance(std::shared_ptr<OrlinPortraitSegmentation> (*make)());
    // Registers finishSharedWorkAtExit to run at exit (again: it does nothing once the work has ended).
    static void armExitHandler();
    static void finishSharedWorkAtExit(int status, void*);
    void initHandler();
    void loadModels();
    void loadModelsInBackground();
    std::shared_ptr<gfx::Image> makeMask(const gfx::Image& image);

    // Written by the load job and read by the mask jobs, all on m_queue; null until (or unless) the load
    // succeeded.
    SegMat::Handle m_handler;
    // Set before the load is queued, never changed after.
    bool m_lowPriorityLoad = false;
    core::OperationQueue m_queue{"OrlinPortraitSegmentation"};
};
