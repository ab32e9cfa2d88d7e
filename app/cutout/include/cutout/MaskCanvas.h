#pragma once

#include <cutout/EraserModel.h>
#include <cutout/StepHistory.h>

#include <gfx/Size.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace gfx {
class Image;
class Path;
} // namespace gfx

namespace cutout {

class EraserUtil;

// The mask the cutout tools edit: the mask bitmap, the brush parameters of the stroke being drawn into it,
// and the undo steps of its finished changes. It knows nothing of views: callers show the images it answers.
// Main thread only (the steps' files are written on the step queue).
class MaskCanvas {
public:
    MaskCanvas();
    ~MaskCanvas();
    MaskCanvas(const MaskCanvas&) = delete;
    MaskCanvas& operator=(const MaskCanvas&) = delete;

    // Starts over for a photo of `photoSize` points: the step folder is emptied, the history begins anew,
    // and the bitmap (512 pixels on the longer side) is filled with the all-kept mask, which becomes the
    // first step. Without a size, or for a photo without area, there is no bitmap and no step. Answers the
    // all-kept mask (none without a bitmap).
    std::shared_ptr<gfx::Image> reset(std::optional<gfx::Size> photoSize);

    // None before reset() or for a photo without area.
    EraserUtil* eraserUtil() const { return m_bitmap.get(); }
    // The brush parameters of the current stroke segment; `eraserSize` is the bitmap's size (zero without).
    EraserModel& eraserModel() { return m_eraserModel; }
    const EraserModel& eraserModel() const { return m_eraserModel; }
    StepHistory& history() const { return *m_history; }
    // The all-kept mask of the last reset: what a step shows when its own mask cannot be had.
    const std::shared_ptr<gfx::Image>& initMaskImage() const { return m_history->initMaskImage(); }
    // An image of the bitmap as it is; none without a bitmap.
    std::shared_ptr<gfx::Image> image() const;

    // Replaces the bitmap's pixels by `mask` stretched over all of it; nothing without a bitmap or mask.
    void load(const std::shared_ptr<gfx::Image>& mask);

    // Records a finished change (none: nothing happens) as a new step after the active one.
    void saveStep(std::shared_ptr<gfx::Image> image);
    // Move the active step and load its mask into the bitmap. The answer's image is what to show.
    StepHistory::Move undo();
    StepHistory::Move redo();
    // The active step's mask, loaded into the bitmap again; none (and nothing changed) when there is none.
    std::shared_ptr<gfx::Image> reloadActiveStep();

    // A brush stroke: begin() keeps a copy of the bitmap's bytes, stamp() draws one segment of
    // eraserModel() and answers the bitmap's image, and changedSinceBegin() tells whether any byte differs
    // from the copy (true when there was no copy to compare with).
    void beginStroke();
    std::shared_ptr<gfx::Image> stamp();
    bool changedSinceBegin() const;

    // Keeps only the pixels inside `path` (bitmap pixels) and answers the new image.
    std::shared_ptr<gfx::Image> clip(const gfx::Path& path);
    // Keeps the mask only where `region` (stretched over the bitmap) is opaque and answers the new image.
    std::shared_ptr<gfx::Image> keepOnly(const gfx::Image& region);

    // Called after every change of the history (a step saved, undo, redo, a reset).
    void setHistoryChanged(std::function<void()> changed) { m_historyChanged = std::move(changed); }

private:
    void historyChanged();

    std::unique_ptr<EraserUtil> m_bitmap;
    EraserModel m_eraserModel;
    std::unique_ptr<StepHistory> m_history;
    std::optional<std::vector<std::uint8_t>> m_preEditData;
    std::function<void()> m_historyChanged;
};

} // namespace cutout
