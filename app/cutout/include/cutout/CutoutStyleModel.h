#pragma once

#include <cutout/CutoutShapeStyleModel.h>

#include <memory>
#include <optional>
#include <string>

namespace gfx {
class Image;
}

namespace cutout {

// One photo and its cut-out, carried from the photo picker through the cutout screen into the
// editor. A value: copies share the (immutable) images. Its identity is (id, maskID); a new
// maskID marks every new result, so files named after an older one are never overwritten.
struct CutoutStyleModel {
    // Made for an image layer of a template (set by the template loader).
    bool isTemplate{false};
    // Whether the cutout screen runs the automatic cutout as it opens.
    bool isNeedAi{true};
    // The photo is one of the picker's built-in samples.
    bool isSample{false};
    // Names the photo's file.
    std::string id;
    std::shared_ptr<gfx::Image> originalImage;
    // Names the files of the current mask and cut-out.
    std::string maskID;
    // Alpha is the kept part of the photo.
    std::shared_ptr<gfx::Image> maskImage;
    // The photo through the mask, cropped to its visible pixels.
    std::shared_ptr<gfx::Image> saveImage;
    // The shape cutout that made the current result; none after the brush tools.
    std::optional<CutoutShapeStyleModel> shape;

    // A picked photo (a new id unless one is given: a template layer's id).
    explicit CutoutStyleModel(std::shared_ptr<gfx::Image> originalImage,
                              std::optional<std::string> id = std::nullopt);
    // A photo with its mask and cut-out, under new ids.
    CutoutStyleModel(std::shared_ptr<gfx::Image> originalImage, std::shared_ptr<gfx::Image> maskImage,
                     std::shared_ptr<gfx::Image> saveImage);

    // Takes the shape cutout's result: its mask and cut-out, under a new maskID.
    void applyShape(CutoutShapeStyleModel shape);

    // A copy without the images that are stored in the edit folder: each image whose file is
    // missing is written first ("<id>.png", "<maskID>_c_save.png", "<maskID>_c_mask.png"); one
    // that cannot be written or encoded stays in the copy. A shape keeps its id and transform
    // only. Any thread.
    CutoutStyleModel saveImages() const;
    // A copy with the images read back from those files. An image whose file cannot be read keeps
    // this model's value; a file that does not decode gives no cut-out or mask (the photo keeps
    // this model's). Any thread.
    CutoutStyleModel loadImages() const;

    // Equal ids and mask ids; flags, images and shape are not compared.
    bool operator==(const CutoutStyleModel& other) const { return id == other.id && maskID == other.maskID; }
};

} // namespace cutout
