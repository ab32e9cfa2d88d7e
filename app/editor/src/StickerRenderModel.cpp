/*
 * Keeps a sticker's picture either in memory or as a PNG in the edit folder, named from the
 * sticker's id. snapshotCopy() carries the model over with its picture, writeSnapshotImages()
 * moves that picture to disk and drops it from memory, and copy() reads the file back into a new
 * layer. The id therefore has to stay the same between writing and restoring.
 */
#include <editor/StickerRenderModel.h>

#include <foundation/FilePath.h>

#include <core/FileManager.h>
#include <core/Logger.h>
#include <core/SafeFileStem.h>
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include <span>
#include <string_view>

namespace editor {

StickerRenderModel::StickerRenderModel(std::optional<StickerImageModel> model)
    : imageModel(std::move(model)) {
    setOriginalImage(imageModel ? imageModel->image : nullptr);
    makeBorderBuilder();
}

std::filesystem::path StickerRenderModel::imagePath(const StickerImageModel& model) {
    return std::filesystem::path(foundation::FilePath::editPath()) / (core::safeFileStem(model.id) + ".png");
}

std::shared_ptr<EditRenderModel> StickerRenderModel::snapshotCopy() const {
    // Starting from nullopt makes the constructor set a null original image; the assignment below
    // fills imageModel without going through setOriginalImage().
    auto snapshot = std::make_shared<StickerRenderModel>(std::nullopt);
    snapshot->imageModel = imageModel;
    snapshot->copyProperties(*this);
    return snapshot;
}

std::vector<std::filesystem::path> StickerRenderModel::writeSnapshotImages() {
    if (!imageModel)
        return {};
    const auto path = imagePath(*imageModel);
    // A file already there for this id stands in for the picture, without comparing contents. The
    // result is empty because it lists just the paths this call has written.
    if (core::FileManager::fileExists(path.string())) {
        imageModel->image = nullptr;
        return {};
    }
    if (!imageModel->image)
        return {};
    auto png = gfx::ImageEncoder::png(*imageModel->image);
    const bool written =
        png && core::FileManager::writeAtomically(
                   path.string(), std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
    if (!written) {
        // Keeping the picture in the snapshot is what lets undo still show the sticker.
        core::Logger::error("could not write the sticker picture " + path.string());
        return {};
    }
    imageModel->image = nullptr;
    return {path};
}

std::shared_ptr<EditRenderModel> StickerRenderModel::copy() const {
    auto model = imageModel;
    if (model) {
        // Without a readable file the model keeps the picture it holds, if any; a file that is
        // read but does not decode leaves a null picture.
        if (auto bytes = core::FileManager::readFile(imagePath(*model).string())) {
            auto decoded = gfx::ImageDecoder::decode(
                std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
            model->image = decoded ? *decoded : nullptr;
        }
    }
    auto restored = std::make_shared<StickerRenderModel>(std::move(model));
    restored->copyProperties(*this);
    return restored;
}

void StickerRenderModel::copyAppearance(const EditRenderModel& other) {
    EditRenderModel::copyAppearance(other);
    if (const auto* sticker = dynamic_cast<const StickerRenderModel*>(&other))
        imageModel = sticker->imageModel;
}

bool StickerRenderModel::isEqual(const EditRenderModel& other) const {
    if (!EditRenderModel::isEqual(other))
        return false;
    const auto* sticker = dynamic_cast<const StickerRenderModel*>(&other);
    return sticker && imageModel == sticker->imageModel;
}

std::shared_ptr<EditRenderModel> StickerRenderModel::makeEmptyModel() const {
    return std::make_shared<StickerRenderModel>(std::nullopt);
}

} // namespace editor
