/*
 * Shows a photo inside a bordered canvas and lets a drag place it. Layout fits the photo to the
 * view by its aspect, divides that size by `scale` and centres it on `imageViewCenter`, or in the
 * middle while that is unset. A pan limits the wanted centre to the canvas, snaps it to the centre
 * lines and stores it in `imageViewCenter`, so a later layout keeps the place. Code that changes
 * `scale` or the centre from outside has to ask for layout itself.
 */
#include <ai/expand/AIExpandResizeView.h>

#include <foundation/ColorUtilities.h>

#include <media/Haptics.h>

#include <ui/GestureRecognizer.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/ShapeLayer.h>

#include <gfx/Image.h>
#include <gfx/Path.h>

#include <core/Bundle.h>

#include <algorithm>
#include <cmath>

namespace ai {

namespace {

// The zone on each side of a centre line where the image snaps onto it, and the ticks' length.
constexpr double kSnapDistance = 2;
constexpr double kTickLength = 48;
// A short haptic tick.
constexpr int kSnapSoundID = 1519;

} // namespace

void AIExpandResizeView::initialize() {
    ui::View::initialize();
    layer()->setBorderColor(foundation::ColorUtilities::mainColor());
    layer()->setBorderWidth(2);
    m_imageView = ui::make<ui::ImageView>();
    m_imageView->setUserInteractionEnabled(true);
    addSubview(m_imageView);
    // The handler holds the view weakly: the recognizer belongs to a child of this view, and a
    // strong hold would keep the view alive in a cycle.
    auto pan = ui::make<ui::PanGestureRecognizer>([weak = weakAs<AIExpandResizeView>()](auto& recognizer) {
        if (auto self = weak.lock())
            self->handleGesture(recognizer);
    });
    m_imageView->addGestureRecognizer(std::move(pan));
    layer()->addSublayer(referenceLineLayer());
    updatePattern();
}

// Made on the first call and then reused, so the drag code can set its path without checking for a
// layer.
const std::shared_ptr<ui::ShapeLayer>& AIExpandResizeView::referenceLineLayer() {
    if (!m_referenceLineLayer) {
        m_referenceLineLayer = ui::make<ui::ShapeLayer>();
        m_referenceLineLayer->setFillColor(gfx::Color::clear());
        m_referenceLineLayer->setStrokeColor(foundation::ColorUtilities::mainColor());
        m_referenceLineLayer->setLineWidth(1);
    }
    return m_referenceLineLayer;
}

// The tile is picked for the current traits, so this has to run again whenever they change.
// Without a tile the canvas is clear.
void AIExpandResizeView::updatePattern() {
    const auto traits = traitCollection();
    const bool dark = traits.userInterfaceStyle == gfx::UserInterfaceStyle::Dark;
    auto tile =
        ui::ImageAssets::named(dark ? "bg_alpha_black" : "bg_alpha_white", core::Bundle::main(), traits);
    setBackgroundColor(tile ? gfx::Color::pattern(std::move(tile)) : gfx::Color::clear());
}

void AIExpandResizeView::traitCollectionDidChange(const ui::TraitCollection& previous) {
    ui::View::traitCollectionDidChange(previous);
    updatePattern();
}

// A 400 by 200 photo in a 300 by 300 box has aspect 2, above the box's 1, so it is fitted to 300
// by 150; a scale of 1.25 then shows it at 240 by 120.
void AIExpandResizeView::layoutSubviews() {
    ui::View::layoutSubviews();
    const auto box = bounds();
    m_imageView->setCenter(imageViewCenter.value_or(gfx::Point{box.width() / 2, box.height() / 2}));
    const auto& image = m_imageView->image();
    if (!image)
        return;
    const auto size = image->size();
    if (size.width <= 0 || size.height <= 0 || box.width() <= 0 || box.height() <= 0)
        return;
    const double aspect = size.width / size.height;
    gfx::Size fitted = aspect > box.width() / box.height() ? gfx::Size{box.width(), box.width() / aspect}
                                                           : gfx::Size{aspect * box.height(), box.height()};
    // Zero or a negative scale counts as 1, which keeps the division below valid.
    const double shown = scale > 0 ? scale : 1;
    // Setting the bounds and not the frame leaves the centre chosen above as it is.
    m_imageView->setBounds({0, 0, fitted.width / shown, fitted.height / shown});
}

void AIExpandResizeView::handleGesture(ui::GestureRecognizer& recognizer) {
    using State = ui::GestureRecognizer::State;
    if (!canMoveImage)
        return;
    // The cast holds because the pan made in initialize is what calls this handler.
    auto& pan = static_cast<ui::PanGestureRecognizer&>(recognizer);
    const auto state = recognizer.state();
    // Later translations are added to this centre, so it stays fixed for the whole drag.
    if (state == State::Began)
        m_startPoint = m_imageView->center();
    // A start, an end or a cancel only clears the guide lines and the translation; the image moves
    // on changes alone.
    if (state != State::Changed) {
        referenceLineLayer()->setPath({});
        pan.setTranslation({0, 0}, this);
        return;
    }
    const auto box = bounds();
    const auto size = m_imageView->bounds().size;
    const auto translation = pan.translation(this);
    const gfx::Point wanted{m_startPoint.x + translation.x, m_startPoint.y + translation.y};
    // Keeps the whole image inside: 240 wide in a 300 wide canvas, its centre stays between 120
    // and 180.
    gfx::Point kept{std::max(std::min(wanted.x, box.width() - size.width / 2), size.width / 2),
                    std::max(std::min(wanted.y, box.height() - size.height / 2), size.height / 2)};
    kept = snapCenter(kept);
    m_imageView->setCenter(kept);
    imageViewCenter = kept;
    // The drag goes on from where the image is, not from where the finger went.
    gfx::Point corrected = translation;
    // With a start at 150 and the finger 100 further, 250 is cut to 180 and the translation
    // becomes 30, so turning back moves the image at once.
    if (kept.x != wanted.x)
        corrected.x = kept.x - m_startPoint.x;
    if (kept.y != wanted.y)
        corrected.y = kept.y - m_startPoint.y;
    if (corrected.x != translation.x || corrected.y != translation.y)
        pan.setTranslation(corrected, this);
}

// In a canvas 300 wide, an x from 148 to 152 becomes 150. Each axis has a flag that lets the
// haptic play once on entering its zone and is set again on leaving, so resting on the line does
// not repeat it.
gfx::Point AIExpandResizeView::snapCenter(gfx::Point point) {
    const auto box = bounds();
    const double width = box.width(), height = box.height();
    bool playX = false, playY = false;
    const bool snapX = std::fabs(point.x - width / 2) <= kSnapDistance;
    if (snapX) {
        point.x = width / 2;
        playX = m_canPlayX;
        m_canPlayX = false;
    } else {
        m_canPlayX = true;
    }
    const bool snapY = std::fabs(point.y - height / 2) <= kSnapDistance;
    if (snapY) {
        point.y = height / 2;
        playY = m_canPlayY;
        m_canPlayY = false;
    } else {
        m_canPlayY = true;
    }
    if (playX || playY)
        media::Haptics::shared()->playSystemSound(kSnapSoundID);
    gfx::Path lines;
    if (snapX) {
        lines.moveTo({width / 2, 0});
        lines.lineTo({width / 2, kTickLength});
        lines.moveTo({width / 2, height - kTickLength});
        lines.lineTo({width / 2, height});
    }
    if (snapY) {
        lines.moveTo({0, height / 2});
        lines.lineTo({kTickLength, height / 2});
        lines.moveTo({width - kTickLength, height / 2});
        lines.lineTo({width, height / 2});
    }
    referenceLineLayer()->setPath(std::move(lines));
    return point;
}

} // namespace ai
