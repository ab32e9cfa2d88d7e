/*
 * Keeps a mask bitmap and its undo history in step. Editing methods change the bitmap and return a
 * snapshot, but the caller decides when that becomes a history step through saveStep. Undo and
 * redo go the other way and load a stored step into the bitmap. reset creates the bitmap; while
 * there is none, edits return null.
 */
#include <cutout/MaskCanvas.h>

#include <cutout/EraserUtil.h>

#include <gfx/BlendMode.h>
#include <gfx/Color.h>
#include <gfx/Context.h>
#include <gfx/Image.h>

#include <algorithm>

namespace cutout {

MaskCanvas::MaskCanvas() : m_history(std::make_unique<StepHistory>()) {}

MaskCanvas::~MaskCanvas() = default;

// Starts over for a photo. With no size, or one bitmapSize refuses, there is no bitmap and the
// initial mask is null. The history receives that mask both as its initial image and as its first
// step.
std::shared_ptr<gfx::Image> MaskCanvas::reset(std::optional<gfx::Size> photoSize) {
    // A new model starts a new history: the old steps' files are gone with the folder. A history without
    // steps is as good as new (the screen's first model): replacing it would only free it.
    StepHistory::clearStepFolder();
    if (m_history->stepUtil().head)
        m_history = std::make_unique<StepHistory>();
    historyChanged();

    const std::optional<gfx::Size> size = photoSize ? EraserUtil::bitmapSize(*photoSize) : std::nullopt;
    m_eraserModel.eraserSize = size.value_or(gfx::Size{});
    m_bitmap = size ? EraserUtil::create(gfx::Color::black(), size->width, size->height) : nullptr;
    m_preEditData.reset();
    std::shared_ptr<gfx::Image> initMask = m_bitmap ? m_bitmap->image() : nullptr;
    m_history->setInitMaskImage(initMask);
    saveStep(initMask);
    return initMask;
}

std::shared_ptr<gfx::Image> MaskCanvas::image() const {
    return m_bitmap ? m_bitmap->image() : nullptr;
}

// A null mask is skipped because passing it on would make the bitmap fully opaque instead of
// leaving it as it is.
void MaskCanvas::load(const std::shared_ptr<gfx::Image>& mask) {
    if (m_bitmap && mask)
        m_bitmap->reset(mask.get());
}

void MaskCanvas::saveStep(std::shared_ptr<gfx::Image> image) {
    m_history->saveStep(std::move(image));
    historyChanged();
}

// When the history cannot move, the bitmap stays as it is and no change is announced.
StepHistory::Move MaskCanvas::undo() {
    StepHistory::Move move = m_history->undoAction();
    if (move.moved) {
        load(move.image);
        historyChanged();
    }
    return move;
}

StepHistory::Move MaskCanvas::redo() {
    StepHistory::Move move = m_history->redoAction();
    if (move.moved) {
        load(move.image);
        historyChanged();
    }
    return move;
}

std::shared_ptr<gfx::Image> MaskCanvas::reloadActiveStep() {
    std::shared_ptr<gfx::Image> image = m_history->reloadActiveStep();
    load(image);
    return image;
}

// Copies the bytes, since later stamps alter the bitmap in place and would alter a mere view of it
// too.
void MaskCanvas::beginStroke() {
    if (!m_bitmap) {
        m_preEditData.reset();
        return;
    }
    const auto bytes = m_bitmap->bitmapData();
    m_preEditData.emplace(bytes.begin(), bytes.end());
}

std::shared_ptr<gfx::Image> MaskCanvas::stamp() {
    return m_bitmap ? m_bitmap->draw(m_eraserModel) : nullptr;
}

// Without a copy or a bitmap there is nothing to compare, and the answer is true. The
// four-iterator comparison also treats differing lengths as a change.
bool MaskCanvas::changedSinceBegin() const {
    if (!m_preEditData || !m_bitmap)
        return true;
    const auto bytes = m_bitmap->bitmapData();
    return !std::equal(bytes.begin(), bytes.end(), m_preEditData->begin(), m_preEditData->end());
}

std::shared_ptr<gfx::Image> MaskCanvas::clip(const gfx::Path& path) {
    return m_bitmap ? m_bitmap->clip(path) : nullptr;
}

// DestinationIn multiplies the mask by the region's alpha, so this can lower alpha but never raise
// it. The region is stretched over the whole bitmap, and restore keeps the blend mode from
// affecting later drawing.
std::shared_ptr<gfx::Image> MaskCanvas::keepOnly(const gfx::Image& region) {
    if (!m_bitmap)
        return nullptr;
    auto& context = m_bitmap->context();
    context.save();
    context.setBlendMode(gfx::BlendMode::DestinationIn);
    context.drawImage(region, {0, 0, double(m_bitmap->pixelsWide()), double(m_bitmap->pixelsHigh())});
    context.restore();
    return m_bitmap->image();
}

void MaskCanvas::historyChanged() {
    if (m_historyChanged)
        m_historyChanged();
}

} // namespace cutout
