// The cutout screen's side of the undo history: steps go into the history, undo and redo load a step's
// mask into the mask view and the bitmap, and the buttons show which way the history can move.
#include <cutout/CutoutController.h>

#include <cutout/EraserUtil.h>
#include <cutout/StepHistory.h>

#include <foundation/BaseButton.h>
#include <foundation/BaseLabel.h>
#include <foundation/ColorUtilities.h>

#include <ui/ImageView.h>
#include <ui/Transaction.h>

#include <gfx/Image.h>

namespace cutout {

void CutoutController::saveStep(std::shared_ptr<gfx::Image> image) {
    m_stepHistory->saveStep(std::move(image));
    updateStepButtons();
}

void CutoutController::showMask(const std::shared_ptr<gfx::Image>& image) {
    if (!image)
        return;
    ui::Transaction::withoutActions([&] {
        maskView().setImage(image);
        if (m_eraserUtil)
            m_eraserUtil->reset(image.get());
    });
}

void CutoutController::undoAction() {
    const StepHistory::Move move = m_stepHistory->undoAction();
    if (!move.moved)
        return;
    showMask(move.image);
    updateStepButtons();
}

void CutoutController::redoAction() {
    const StepHistory::Move move = m_stepHistory->redoAction();
    if (!move.moved)
        return;
    showMask(move.image);
    updateStepButtons();
}

void CutoutController::reloadActiveStep() {
    showMask(m_stepHistory->reloadActiveStep());
}

void CutoutController::updateStepButtons() {
    namespace colors = foundation::ColorUtilities;
    const StepHistory::Buttons buttons = m_stepHistory->buttons();
    // The buttons stay enabled either way: the tint is the only sign.
    undoButton().imageView()->setTintColor(buttons.undo ? colors::text1() : colors::text2());
    redoButton().imageView()->setTintColor(buttons.redo ? colors::text1() : colors::text2());
    undoLabel().setText(buttons.undoLabel);
    redoLabel().setText(buttons.redoLabel);
}

} // namespace cutout
