/*
 * Keeps a cut-out layer's result next to the picture it is drawn from, and moves that result
 * between memory and files. snapshotCopy takes the result as it stands, writeSnapshotImages puts
 * its pictures into files, and copy reads them back into a new layer. Both kinds of copy get their
 * flags through copyFlagsInto, so a new flag has to be added there to survive a round trip.
 */
#include <editor/CutoutEditRenderModel.h>

#include <foundation/FilePath.h>

#include <core/FileManager.h>
#include <core/SafeFileStem.h>

namespace editor {

namespace {

EditRenderModel::ImagePtr shownImage(const std::optional<cutout::CutoutStyleModel>& model) {
    if (!model)
        return nullptr;
    // The saved picture wins over the original one; a result with neither gives null.
    return model->saveImage ? model->saveImage : model->originalImage;
}

// The files a result's pictures are kept in, as the result names them.
std::vector<std::filesystem::path> resultFiles(const cutout::CutoutStyleModel& model) {
    const std::filesystem::path folder = foundation::FilePath::editPath();
    // saveImages has to write to these same paths, or writeSnapshotImages would not notice the new
    // files.
    return {folder / (core::safeFileStem(model.id) + ".png"),
            folder / (core::safeFileStem(model.maskID) + "_c_save.png"),
            folder / (core::safeFileStem(model.maskID) + "_c_mask.png")};
}

} // namespace

CutoutEditRenderModel::CutoutEditRenderModel(std::optional<cutout::CutoutStyleModel> model, bool replace)
    : canReplace(replace), cutoutModel(std::move(model)) {
    setOriginalImage(shownImage(cutoutModel));
    makeBorderBuilder();
}

void CutoutEditRenderModel::replaceCutout(cutout::CutoutStyleModel model, bool replace) {
    cutoutModel = std::move(model);
    setOriginalImage(shownImage(cutoutModel));
    resetBorder();
    canReplace = replace;
}

bool CutoutEditRenderModel::isReplaceable() const {
    return canReplace && cutoutModel && cutoutModel->isTemplate;
}

void CutoutEditRenderModel::copyFlagsInto(CutoutEditRenderModel& model) const {
    model.copyProperties(*this);
    model.canReplace = canReplace;
    model.isInitFromTemplate = isInitFromTemplate;
    model.cartoon = cartoon;
}

std::shared_ptr<EditRenderModel> CutoutEditRenderModel::snapshotCopy() const {
    // Built empty and filled afterwards, so the constructor does not set a shown picture from the
    // result; the pictures stay with cutoutModel.
    auto snapshot = std::make_shared<CutoutEditRenderModel>(std::nullopt, false);
    snapshot->cutoutModel = cutoutModel;
    copyFlagsInto(*snapshot);
    return snapshot;
}

std::vector<std::filesystem::path> CutoutEditRenderModel::writeSnapshotImages() {
    if (!cutoutModel)
        return {};
    const auto files = resultFiles(*cutoutModel);
    // Noted before saving, so that a file that was there already is not reported as written by
    // this call.
    std::vector<bool> existed;
    for (const auto& file : files)
        existed.push_back(core::FileManager::fileExists(file.string()));
    cutoutModel = cutoutModel->saveImages();
    std::vector<std::filesystem::path> written;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!existed[i] && core::FileManager::fileExists(files[i].string()))
            written.push_back(files[i]);
    return written;
}

std::shared_ptr<EditRenderModel> CutoutEditRenderModel::copy() const {
    std::optional<cutout::CutoutStyleModel> loaded;
    if (cutoutModel)
        loaded = cutoutModel->loadImages();
    // The false is only a start value: copyFlagsInto takes canReplace from this layer.
    auto restored = std::make_shared<CutoutEditRenderModel>(std::move(loaded), false);
    copyFlagsInto(*restored);
    return restored;
}

void CutoutEditRenderModel::copyAppearance(const EditRenderModel& other) {
    EditRenderModel::copyAppearance(other);
    if (const auto* cutoutLayer = dynamic_cast<const CutoutEditRenderModel*>(&other)) {
        canReplace = cutoutLayer->canReplace;
        cutoutModel = cutoutLayer->cutoutModel;
        cartoon = cutoutLayer->cartoon;
    }
}

bool CutoutEditRenderModel::isEqual(const EditRenderModel& other) const {
    if (!EditRenderModel::isEqual(other))
        return false;
    // A layer of another type is never equal, even when the base properties match.
    const auto* cutoutLayer = dynamic_cast<const CutoutEditRenderModel*>(&other);
    if (!cutoutLayer)
        return false;
    // CutoutStyleModel compares its id and mask id only.
    return cutoutModel == cutoutLayer->cutoutModel;
}

std::shared_ptr<EditRenderModel> CutoutEditRenderModel::makeEmptyModel() const {
    return std::make_shared<CutoutEditRenderModel>(std::nullopt, false);
}

} // namespace editor
