#pragma once

#include <editor/EditRenderModel.h>
#include <editor/StickerImageModel.h>

#include <optional>

namespace editor {

// A sticker layer. In undo snapshots its picture lives in the edit folder as "<id>.png".
class StickerRenderModel : public EditRenderModel {
public:
    explicit StickerRenderModel(std::optional<StickerImageModel> imageModel);

    std::optional<StickerImageModel> imageModel;

    // The file of a sticker's picture in the edit folder.
    static std::filesystem::path imagePath(const StickerImageModel& model);

    std::shared_ptr<EditRenderModel> snapshotCopy() const override;
    std::vector<std::filesystem::path> writeSnapshotImages() override;
    // Reads the picture back from its file; the one in memory when the file cannot be read.
    std::shared_ptr<EditRenderModel> copy() const override;
    void copyAppearance(const EditRenderModel& other) override;
    bool isEqual(const EditRenderModel& other) const override;
    std::shared_ptr<EditRenderModel> makeEmptyModel() const override;
};

} // namespace editor
