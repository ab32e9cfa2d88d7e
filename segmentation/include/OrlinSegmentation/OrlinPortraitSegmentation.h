#pragma once

#include <OrlinSegmentation/Export.h>
#include <core/OperationQueue.h>
#include <gfx/Forward.h>
#include <gfx/Size.h>
#include <tesselo/types.h>

#include <filesystem>
#include <functional>
#include <memory>

// Turns photos into person masks. Each object loads the segmentation and matting models once, in the
// background, then answers mask requests one at a time, in order, on an operation queue of its own.
//
// A mask is an image at scale 1 whose pixel size is the photo's size in points; every pixel is black
// with (premultiplied) alpha = the foreground matte, 255 = person. When the models could not be loaded
// every request still completes, with a fully transparent mask.
class ORLIN_API OrlinPortraitSegmentation : public std::enable_shared_from_this<OrlinPortraitSegmentation> {
public:
    using Completion = std::function<void(std::shared_ptr<gfx::Image> mask)>;

    // Makes an object (of T, a subclass with a public default constructor) and starts its model load.
    template <typename T = OrlinPortraitSegmentation> static std::shared_ptr<T> create() {
        auto object = std::make_shared<T>();
        static_cast<OrlinPortraitSegmentation&>(*object).initHandler();
        return object;
    }

    // One process-wide object, made on the first call (also when several threads call at once).
    static std::shared_ptr<OrlinPortraitSegmentation> share();

    OrlinPortraitSegmentation();
    virtual ~OrlinPortraitSegmentation();
    OrlinPortraitSegmentation(const OrlinPortraitSegmentation&) = delete;
    OrlinPortraitSegmentation& operator=(const OrlinPortraitSegmentation&) = delete;

    // Queues one mask job and returns at once. The job keeps this object, the photo and the completion
    // alive until it has run; `complete` is called exactly once, on this object's queue (not the main
    // thread), with the mask — or with null when the photo has no pixels.
    void maskForImage(std::shared_ptr<const gfx::Image> image, Completion complete);

    // Drops the jobs that have not started; their completions are never called.
    void cancelAllOperations();

protected:
    // The folder that holds the two model files; by default the library's own Models.bundle.
    virtual std::filesystem::path modelsBundlePath() const;

    // Steps of a mask job, in order.
    std::shared_ptr<gfx::Image> resizeImageTo512x512(const gfx::Image& image) const;
    // Fills `imageData` with a new zero-initialised RGBA buffer (premultiplied alpha last) holding the
    // image drawn to fill `size`; release the buffer with std::free.
    void CGImageToImageData(const gfx::Image& image, gfx::Size size, TESSELO::ImageData* imageData) const;
    // A new zero-filled one-channel image; release its buffer with std::free.
    TESSELO::ImageData output(int width, int height) const;
    std::shared_ptr<gfx::Image> imageDataToUIImage(const TESSELO::ImageData* imageData) const;
    std::shared_ptr<gfx::Image> cropImageToOriginalAspectRatio(const gfx::Image& mask,
                                                               gfx::Size originalSize) const;

private:
    void initHandler();
    void loadModels();
    std::shared_ptr<gfx::Image> makeMask(const gfx::Image& image);

    // Written by the load job and read by the mask jobs, all on m_queue; null until (or unless) the load
    // succeeded.
    void* m_handler = nullptr;
    core::OperationQueue m_queue{"OrlinPortraitSegmentation"};
};
