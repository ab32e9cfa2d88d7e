/*
 * Erases regions of similar colour along a pan. The start of a stroke clears the stroke's state
 * and queues prepare, which builds the region finder from the photo and the mask then shown. Each
 * movement passes a photo point to eraseAt, which narrows the canvas and shows the new mask. The
 * end of the stroke saves at most one history step, however many movements changed the mask.
 */
#include <cutout/MagicTool.h>

#include <cutout/MagicHandler.h>
#include <cutout/MaskCanvas.h>
#include <cutout/ToolScreen.h>

#include <foundation/ImageUtilities.h>

#include <core/DispatchQueue.h>

#include <ui/PanGestureRecognizer.h>

#include <gfx/Image.h>

namespace cutout {

// The canvas is not owned and has to outlive the tool.
MagicTool::MagicTool(MaskCanvas& canvas) : m_canvas(&canvas) {}

MagicTool::~MagicTool() = default;

void MagicTool::prepare(const std::shared_ptr<gfx::Image>& photo, const std::shared_ptr<gfx::Image>& mask) {
    auto cutout = foundation::ImageUtilities::applyingMaskImage(photo, mask);
    if (cutout)
        m_magicMaskBuilder = std::make_unique<MagicHandler>(*cutout);
}

void MagicTool::begin() {
    m_shouldSaveStepForMagic = false;
    m_mask.reset();
}

// An empty optional means nothing was erased. A filled one can still hold a null image, when the
// canvas has no bitmap, which is why end checks m_mask as well as the flag.
std::optional<std::shared_ptr<gfx::Image>> MagicTool::eraseAt(gfx::Point point, int radius) {
    if (!m_magicMaskBuilder)
        return std::nullopt;
    auto region = m_magicMaskBuilder->magicStartPoint(point, radius);
    if (!region || region->pixelWidth() == 0 || region->pixelHeight() == 0)
        return std::nullopt;
    m_shouldSaveStepForMagic = true;
    m_mask = m_canvas->keepOnly(*region);
    return m_mask;
}

// Tells whether a step was saved. Clearing the flag keeps a second call from saving the same
// stroke again.
bool MagicTool::end() {
    const bool save = m_shouldSaveStepForMagic && m_mask;
    if (save)
        m_canvas->saveStep(m_mask);
    m_shouldSaveStepForMagic = false;
    return save;
}

void MagicTool::pan(ui::PanGestureRecognizer& pan, ToolScreen& screen) {
    if (!screen.photo())
        return;
    const gfx::Point finger = screen.finger(pan);
    const gfx::Point onBitmapView = screen.toBitmapView(finger);
    screen.moveCursors(onBitmapView);
    switch (pan.state()) {
    case ui::GestureRecognizer::State::Began:
        begin();
        if (auto mask = screen.shownMask()) {
            // Built once per stroke from the cut-out as the stroke found it.
            std::weak_ptr<MagicTool> weak = weak_from_this();
            // The task may run after the tool is gone, hence the weak pointer; the photo and mask
            // are captured by value so that they stay alive until then.
            core::DispatchQueue::main().async([weak, photo = screen.photo(), mask] {
                if (auto self = weak.lock())
                    self->prepare(photo, mask);
            });
        }
        return;
    case ui::GestureRecognizer::State::Changed: {
        const auto point = screen.photoPoint(screen.workingPoint(onBitmapView));
        if (!point)
            return;
        if (auto mask = eraseAt(*point, screen.magicRadius()))
            screen.showMask(*mask);
        return;
    }
    default:
        break;
    }
    end();
}

} // namespace cutout
