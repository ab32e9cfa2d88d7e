/*
 * Shows an expanded picture over the original and lets the user hold a button to compare them. The
 * public fields describe the geometry in result pixels, and layoutSubviews turns them into the
 * view frames and the paths of two shape layers. Pressing the button then only switches visibility
 * and a mask, so a layout pass with the geometry set must come first. A separate helper pulses a
 * layer's opacity and reports when it ends.
 */
#include <ai/expand/ExpandResultCompareView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ScreenFonts.h>

#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/KeyframeAnimation.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/ShapeLayer.h>
#include <ui/TimingFunction.h>
#include <ui/Transaction.h>

#include <gfx/Font.h>
#include <gfx/Image.h>
#include <gfx/Path.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace ai {

namespace {

constexpr double kButtonSide = 46;
constexpr double kButtonMargin = 16;
constexpr double kLabelInset = 8;
constexpr double kLabelHeight = 22;
// Total for both sides: the centred text gets 8 points on each.
constexpr double kLabelPadding = 16;
constexpr double kFlashOpacity = 0.3;

} // namespace

void ExpandResultCompareView::initialize() {
    ui::View::initialize();
    m_originalImageView = ui::make<ui::ImageView>();
    m_resultImageView = ui::make<ui::ImageView>();
    // The original goes in first and so lies beneath the result, where it becomes visible once the
    // result is hidden.
    addSubview(m_originalImageView);
    addSubview(m_resultImageView);

    m_scaleLabel = ui::make<ui::Label>();
    m_scaleLabel->setBackgroundColor(gfx::Color::grey(0, 0.2));
    m_scaleLabel->setFont(foundation::ScreenFonts::medium(12));
    m_scaleLabel->setClipsToBounds(true);
    m_scaleLabel->setTextColor(foundation::ColorUtilities::gray98());
    m_scaleLabel->setTextAlignment(gfx::TextAlignment::Center);
    m_scaleLabel->setHidden(true);
    addSubview(m_scaleLabel);

    m_compareButton = ui::make<ui::Button>(gfx::Rect{0, 0, kButtonSide, kButtonSide});
    m_compareButton->addTarget(*this, &ExpandResultCompareView::hideResultImage, ui::ControlEvent::TouchDown);
    // All three ways a touch can end restore the result. Without the cancel event, an interrupted
    // touch would leave the comparison stuck on.
    m_compareButton->addTarget(*this, &ExpandResultCompareView::showResultImage,
                               ui::ControlEvent::TouchUpInside | ui::ControlEvent::TouchUpOutside |
                                   ui::ControlEvent::TouchCancel);
    m_compareButton->setImage(ui::ImageAssets::named("remove_compared"), ui::ControlState::Normal);
    auto dimmed = ui::ImageAssets::named("remove_compared_disable");
    m_compareButton->setImage(dimmed, ui::ControlState::Highlighted);
    m_compareButton->setImage(dimmed, ui::ControlState::Disabled);
    addSubview(m_compareButton);

    m_imageMaskLayer = ui::make<ui::ShapeLayer>();
    m_imageMaskLayer->setFillColor(gfx::Color::white());
    m_animationMaskLayer = ui::make<ui::ShapeLayer>();
    m_animationMaskLayer->setFillColor(foundation::ColorUtilities::mainColor());
    // Starts fully transparent, so the layer shows only while an animation raises its opacity.
    m_animationMaskLayer->setOpacity(0);
}

// An empty scale hides the label. Otherwise the percentage is cut off, not rounded: 1.259 shows as
// 125%.
void ExpandResultCompareView::setScale(std::optional<double> scale) {
    m_scale = scale;
    if (!scale) {
        m_scaleLabel->setHidden(true);
        return;
    }
    m_scaleLabel->setText(std::to_string(static_cast<long long>(std::trunc(*scale * 100))) + "%");
    m_scaleLabel->setHidden(false);
    // The label's width is worked out from its text in layoutSubviews, so new text needs a new
    // pass.
    setNeedsLayout();
}

void ExpandResultCompareView::layoutSubviews() {
    ui::View::layoutSubviews();
    const auto box = bounds();
    const double width = box.width(), height = box.height();
    m_compareButton->setFrame({width - kButtonSide - kButtonMargin, height - kButtonSide - kButtonMargin,
                               kButtonSide, kButtonSide});

    const auto& image = m_resultImageView->image();
    // A container that has been set takes priority over the image's own proportions.
    if (containerBounds != gfx::Rect{}) {
        // The largest whole-point rectangle inside the container.
        const double x = std::ceil(containerBounds.minX()), y = std::ceil(containerBounds.minY());
        // Edges from 10.3 to 110.7 become 11 to 110, a width of 99. A container from 10.2 to 10.8
        // would give 10 - 11 = -1, hence the floor at 0. Only the size is used here, as the
        // position comes from the centring below.
        m_resultImageView->setBounds({0, 0, std::max(std::floor(containerBounds.maxX()) - x, 0.0),
                                      std::max(std::floor(containerBounds.maxY()) - y, 0.0)});
    } else if (image && image->size().width > 0 && image->size().height > 0 && width > 0 && height > 0) {
        // Fits the image inside the view. In a 300 by 400 view, a 1600 by 900 image is wider than
        // the view's ratio of 0.75 and gets 300 by 168.75, while a 900 by 1600 image gets 225 by
        // 400.
        const double aspect = image->size().width / image->size().height;
        m_resultImageView->setBounds(aspect > width / height
                                         ? gfx::Rect{0, 0, width, width / aspect}
                                         : gfx::Rect{0, 0, std::floor(aspect * height), std::floor(height)});
    }
    // Must come before the frame is read below, because the bounds alone do not place the view.
    m_resultImageView->setCenter({width / 2, height / 2});

    const auto result = m_resultImageView->frame();
    if (canvasSize && canvasSize->width > 0 && result.width() > 0 && imageFrame) {
        // Points of the view per pixel of the result.
        const double k = result.width() / canvasSize->width;
        // In the result view's own coordinates. With a canvas 2000 pixels wide shown at 300
        // points, k is 0.15, so an image at x 500 and 1000 wide lands at 75 and is 150 wide. The
        // same factor serves both axes, so the result must keep the canvas's proportions.
        const gfx::Rect r{imageFrame->x() * k, imageFrame->y() * k, imageFrame->width() * k,
                          imageFrame->height() * k};
        const auto resultBounds = m_resultImageView->bounds();
        m_imageMaskLayer->setFrame(resultBounds);
        m_imageMaskLayer->setPath(gfx::Path::rect(r));
        // Shifts from the result's coordinates to this view's, as the original is a sibling of the
        // result. The far edge is applied last and wins: with the result spanning 20 to 320 and a
        // width of 150, a start of 180 is pulled back to 170.
        const double x = std::min(std::max(r.x() + result.x(), 0.0), result.maxX() - r.width());
        const double y = std::min(std::max(r.y() + result.y(), 0.0), result.maxY() - r.height());
        m_originalImageView->setFrame({x, y, r.width(), r.height()});
        // The border the server painted: the result with the sent image's area cut out.
        auto generated = gfx::Path::rect(r).reversed();
        // The inner rectangle runs in the opposite direction, so the two windings cancel inside it
        // and only the border is filled.
        generated.addRect(resultBounds);
        m_animationMaskLayer->setFrame(resultBounds);
        m_animationMaskLayer->setPath(std::move(generated));
    }

    // Placed last because the label hangs from the result's top left corner, which is only known
    // after the fitting above.
    const double textWidth = m_scaleLabel->sizeThatFits({width, height}).width;
    m_scaleLabel->setFrame(
        {result.minX() + kLabelInset, result.minY() + kLabelInset, textWidth + kLabelPadding, kLabelHeight});
    m_scaleLabel->layer()->setCornerRadius(kLabelHeight / 2);
}

// Normally the result stays visible but is masked down to the sent image's area, so the generated
// border disappears. An original with transparency, or the force flag, hides the result entirely
// and lets the original beneath show instead.
void ExpandResultCompareView::hideResultImage() {
    const auto& original = m_originalImageView->image();
    if (forceShowOriginalImage || (original && original->hasAlpha()))
        m_resultImageView->setHidden(true);
    m_resultImageView->layer()->setMask(m_imageMaskLayer);
    m_scaleLabel->setHidden(true);
}

// Undoes both the mask and the hiding, so it needn't know which of them the press used. The label
// returns only if a scale is set.
void ExpandResultCompareView::showResultImage() {
    m_resultImageView->layer()->setMask(nullptr);
    m_resultImageView->setHidden(false);
    m_scaleLabel->setHidden(!m_scale);
}

void ExpandResultCompareView::flashLayer(ui::Layer& layer, int count, double duration,
                                         std::function<void()> completion) {
    // A count of zero or less is treated as one pass, which also keeps the division of the
    // duration below valid.
    const int passes = std::max(count, 1);
    // Held weakly so that the pending block does not keep the layer alive. The completion runs
    // even if the layer is gone by then.
    std::weak_ptr<ui::Layer> weak = layer.weakAs<ui::Layer>();
    ui::Transaction::begin();
    ui::Transaction::setCompletionBlock([weak, completion = std::move(completion)] {
        if (auto alive = weak.lock())
            alive->removeAllAnimations();
        if (completion)
            completion();
    });
    ui::KeyframeAnimation pulse("opacity");
    // Begins and ends at 0, matching the layer's resting opacity, so there is no jump at either
    // end.
    pulse.setValues({0.0, kFlashOpacity, 0.0});
    pulse.setTimingFunction(ui::TimingFunction::linear());
    // The duration is shared out among the passes: 1.5 seconds over 3 passes sets 0.5 for each.
    pulse.setDuration(duration / passes);
    pulse.setAutoreverses(true);
    pulse.setRepeatCount(passes);
    layer.addAnimation(pulse, "opacity");
    ui::Transaction::commit();
}

} // namespace ai
