#pragma once

#include <editor/EditRenderModel.h>

#include <cutout/CutoutStyleModel.h>

#include <optional>
#include <string>

namespace editor {

// A photo layer showing a cut-out result; a template's layer may be marked replaceable. In undo
// snapshots its pictures live in the edit folder, named after the result's id and mask id.
class CutoutEditRenderModel : public EditRenderModel {
public:
    // The layer shows the result's cut-out (its photo when it has none); none gives a layer without image.
    CutoutEditRenderModel(std::optional<cutout::CutoutStyleModel> cutoutModel, bool canReplace);

    bool canReplace{false};
    // The template's cartoon style, handed on when the photo is replaced.
    std::optional<std::string> cartoon;
    std::optional<cutout::CutoutStyleModel> cutoutModel;
    bool isInitFromTemplate{false};

    // Takes a new result: source, image rebuild, outline reset and the flag. The view refreshes after.
    void replaceCutout(cutout::CutoutStyleModel model, bool canReplace);

    bool isReplaceable() const override;
    std::shared_ptr<EditRenderModel> snapshotCopy() const override;
    std::vector<std::filesystem::path> writeSnapshotImages() override;
    // Reads the result's pictures back from their files (the ones in memory where a file is missing).
    std::shared_ptr<EditRenderModel> copy() const override;
    void copyAppearance(const EditRenderModel& other) override;
    bool isEqual(const EditRenderModel& other) const override;
    std::shared_ptr<EditRenderModel> makeEmptyModel() const override;

private:
    // The receiver's settings and flags onto `model`.
    void copyFlagsInto(CutoutEditRenderModel& model) const;
};

} // namespace editor
