/*
 * Shows a movable divider between a before and an after picture, with a caption on each side and a
 * drag handle. m_progress, the divider's position as a fraction of the width, is the state that
 * everything is placed from. A pan on the handle updates it in panChanged, which tells the
 * delegate and then lays the parts out again. hitTest sends touches on the divider's band and
 * captions to the handle, so they can start the same pan.
 */
#include <foundation/ComparedIndicatorView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ScreenFonts.h>

#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/PanGestureRecognizer.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

#include <algorithm>
#include <limits>

namespace foundation {

namespace {

std::shared_ptr<ui::Label> makeCaption(std::string_view key) {
    auto label = ui::make<ui::Label>();
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setText(LanguageUtil::stringWithKey(key));
    label->setFont(ScreenFonts::semibold(12));
    label->setBackgroundColor(
        ColorUtilities::dynamic(ColorUtilities::fromHexWithAlpha("#282828", 0.5), gfx::Color::white()));
    label->setTextColor(ColorUtilities::text1());
    // Needed for the corner radius set during layout to cut the caption's background.
    label->setClipsToBounds(true);
    return label;
}

// The caption's width: its text's plus padding, never narrower than it is tall.
double captionWidth(ui::Label& label) {
    // This changes the label's own frame, so callers must set the final frame after asking for the
    // width.
    label.sizeToFit();
    return std::max(label.frame().size.width + ComparedIndicatorView::kCaptionPadding,
                    ComparedIndicatorView::kCaptionHeight);
}

} // namespace

void ComparedIndicatorView::initialize() {
    View::initialize();
    setupViews();
}

void ComparedIndicatorView::setupViews() {
    m_lineImageView = ui::make<ui::ImageView>(ui::ImageAssets::named("enhancer_line"));
    m_lineImageView->setContentMode(ui::ContentMode::ScaleToFill);
    addSubview(m_lineImageView);

    m_beforeLabel = makeCaption("text_before");
    addSubview(m_beforeLabel);
    m_afterLabel = makeCaption("text_after");
    addSubview(m_afterLabel);

    m_button = ui::make<ui::Button>(ui::Button::Type::Custom);
    auto arrows = ui::ImageAssets::named("enhancer_arr_l_r");
    m_button->setImage(arrows, ui::ControlState::Normal);
    m_button->setImage(arrows, ui::ControlState::Highlighted);
    addSubview(m_button);
    auto pan = ui::make<ui::PanGestureRecognizer>();
    // The view owns the button, which holds the recognizer and its handler; a strong pointer here
    // would close a cycle and keep the view alive.
    std::weak_ptr<ComparedIndicatorView> weak = weakAs<ComparedIndicatorView>();
    pan->addTarget([weak](ui::GestureRecognizer& gesture) {
        if (auto indicator = weak.lock())
            indicator->panChanged(gesture);
    });
    m_button->addGestureRecognizer(pan);
}

void ComparedIndicatorView::layoutSubviews() {
    View::layoutSubviews();
    // Positions depend on the size, so a resize places the divider again at the same fraction.
    layoutIndicator();
}

void ComparedIndicatorView::layoutIndicator() {
    double width = bounds().size.width;
    double height = bounds().size.height;
    double x = width * m_progress;
    // The line is 2 wide and centred: at width 300 and progress 0.5, x is 150 and the line covers
    // 149 to 151.
    m_lineImageView->setFrame({x - 1, 0, 2, height});

    double before = captionWidth(*m_beforeLabel);
    // The before caption ends a gap to the left of the line, so its own width has to be
    // subtracted; the after caption simply starts a gap to the right.
    m_beforeLabel->setFrame({x - kCaptionGap - before, kCaptionTop, before, kCaptionHeight});
    m_beforeLabel->layer()->setCornerRadius(kCaptionHeight / 2);
    double after = captionWidth(*m_afterLabel);
    m_afterLabel->setFrame({x + kCaptionGap, kCaptionTop, after, kCaptionHeight});
    m_afterLabel->layer()->setCornerRadius(kCaptionHeight / 2);

    m_button->setFrame({x - kHandleWidth / 2, height * kHandleTop, kHandleWidth, kHandleHeight});
}

void ComparedIndicatorView::panChanged(ui::GestureRecognizer& gesture) {
    double width = bounds().size.width;
    // Guards the division below; the negated form also catches a NaN width.
    if (!(width > 0))
        return;
    // End and cancel states change nothing, so the divider stays where the last move put it.
    if (gesture.state() != ui::GestureRecognizer::State::Began &&
        gesture.state() != ui::GestureRecognizer::State::Changed)
        return;
    // The position is measured in this view, not in the button, which itself moves during the
    // drag. At width 300, a finger at 75 gives 0.25.
    m_progress = gesture.location(this).x / width;
    // The delegate is held weakly; if it is gone, the divider still follows the finger.
    if (auto screen = delegate.lock())
        screen->splitMoved(m_progress);
    layoutIndicator();
}

ui::View* ComparedIndicatorView::hitTest(gfx::Point point, const ui::Event* event) {
    if (isHidden() || !isUserInteractionEnabled())
        return nullptr;
    gfx::Rect handle = m_button->frame();
    // Only x is compared, so the handle's column can be grabbed at any height, not just on the
    // button image.
    bool inBand = point.x > handle.origin.x && point.x < handle.origin.x + handle.size.width;
    if (inBand || m_beforeLabel->frame().contains(point) || m_afterLabel->frame().contains(point))
        return m_button.get();
    (void)event;
    // Elsewhere the view claims no touch, which leaves it to the views underneath.
    return nullptr;
}

} // namespace foundation
