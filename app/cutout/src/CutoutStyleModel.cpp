/*
 * Keeps a cut-out's original, cut and mask images either in memory or as PNG files in the edit
 * folder. saveImages and loadImages both work on a copy and leave the object they are called on as
 * it was. File names come from id and maskID, and since a file already on disk is not written
 * again, changed images need a new maskID, which applyShape provides.
 */
#include <cutout/CutoutStyleModel.h>

#include <foundation/FilePath.h>

#include <core/FileManager.h>
#include <core/SafeFileStem.h>
#include <core/UUID.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include <span>
#include <string_view>

namespace cutout {

namespace {

std::string newUUID() {
    return core::UUID().uuidString();
}

// Ids may come from downloaded templates: they become file names only as safe stems, so the
// files always stay inside the edit folder.
std::string originalPath(const std::string& folder, const CutoutStyleModel& model) {
    return folder + core::safeFileStem(model.id) + ".png";
}

std::string savePath(const std::string& folder, const CutoutStyleModel& model) {
    return folder + core::safeFileStem(model.maskID) + "_c_save.png";
}

std::string maskPath(const std::string& folder, const CutoutStyleModel& model) {
    return folder + core::safeFileStem(model.maskID) + "_c_mask.png";
}

// Drops `image` from the copy once it is on disk; keeps it when it cannot be encoded or written,
// so the copy still has it.
void store(std::shared_ptr<gfx::Image>& image, const std::string& path) {
    // A file under this name counts as the same image, so the content is not compared and the
    // in-memory copy is dropped.
    if (core::FileManager::fileExists(path)) {
        image.reset();
        return;
    }
    if (!image)
        return;
    auto png = gfx::ImageEncoder::png(*image);
    if (!png)
        return;
    const std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
    if (core::FileManager::writeAtomically(path, bytes))
        image.reset();
}

enum class Read { Unreadable, Undecodable, Decoded };

// Sets image on success alone. With the two failures kept apart, a caller can tell a file that
// cannot be read from one that holds no usable picture.
Read read(const std::string& path, std::shared_ptr<gfx::Image>& image) {
    auto bytes = core::FileManager::readFile(path);
    if (!bytes)
        return Read::Unreadable;
    auto decoded = gfx::ImageDecoder::decode(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    if (!decoded)
        return Read::Undecodable;
    image = *decoded;
    return Read::Decoded;
}

} // namespace

CutoutStyleModel::CutoutStyleModel(std::shared_ptr<gfx::Image> originalImage, std::optional<std::string> id)
    : id(id ? std::move(*id) : newUUID()), originalImage(std::move(originalImage)), maskID(newUUID()) {}

CutoutStyleModel::CutoutStyleModel(std::shared_ptr<gfx::Image> originalImage,
                                   std::shared_ptr<gfx::Image> maskImage,
                                   std::shared_ptr<gfx::Image> saveImage)
    : id(newUUID()), originalImage(std::move(originalImage)), maskID(newUUID()),
      maskImage(std::move(maskImage)), saveImage(std::move(saveImage)) {}

void CutoutStyleModel::applyShape(CutoutShapeStyleModel newShape) {
    maskImage = newShape.maskImage;
    saveImage = newShape.image;
    shape = std::move(newShape);
    // The new id gives the cut and the mask fresh paths; under the old one store would find the
    // earlier files and drop the new images unsaved.
    maskID = newUUID();
}

CutoutStyleModel CutoutStyleModel::saveImages() const {
    const std::string folder = foundation::FilePath::editPath();
    CutoutStyleModel copy = *this;
    store(copy.originalImage, originalPath(folder, copy));
    store(copy.saveImage, savePath(folder, copy));
    store(copy.maskImage, maskPath(folder, copy));
    // After applyShape these point to the same images as saveImage and maskImage, so the shape
    // keeps its id and transform while its image pointers go.
    if (copy.shape) {
        copy.shape->image.reset();
        copy.shape->maskImage.reset();
    }
    return copy;
}

// An image whose file cannot be read keeps what the copy already had; the shape's own image
// pointers are not filled in.
CutoutStyleModel CutoutStyleModel::loadImages() const {
    const std::string folder = foundation::FilePath::editPath();
    CutoutStyleModel copy = *this;
    read(originalPath(folder, copy), copy.originalImage);
    // A cut-out or mask file that is there but does not decode stands for no image.
    if (read(savePath(folder, copy), copy.saveImage) == Read::Undecodable)
        copy.saveImage.reset();
    if (read(maskPath(folder, copy), copy.maskImage) == Read::Undecodable)
        copy.maskImage.reset();
    return copy;
}

} // namespace cutout
