/*
 * Shows a series of tips on a dimmed overlay, one per touch, each with an arrow near its target, a
 * text and optional copies of highlighted views. show() stores the items and loads the view, which
 * lays out the first tip; each later touch goes through shouldShowNext(). Once the index has
 * passed the last tip, dismiss() fades the overlay out, detaches the controller and reports to the
 * callback.
 */
#include <components/HelpTipsViewController.h>

#include <components/ViewImage.h>

#include <ui/Application.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/View.h>
#include <ui/Window.h>

#include <gfx/AffineTransform.h>
#include <gfx/Image.h>

#include <algorithm>
#include <limits>
#include <numbers>

namespace {

// Margins keep the text off the screen edges; the gap separates text and arrow.
constexpr double margin = 20;
// The side room of 28 is the margin of 20 plus this gap of 8, so text placed beside the arrow
// still keeps its margin.
constexpr double gap = 8;
// How much room beside the arrow the text needs before it goes there.
constexpr double sideRoom = 28;

// Leaves the given image as it is, which matters because the bundle's cache hands the same one to
// every tip. Null stays null.
std::shared_ptr<gfx::Image> mirrored(const std::shared_ptr<gfx::Image>& image) {
    return image ? image->withScale(image->scale(), gfx::Image::Orientation::UpMirrored) : nullptr;
}

} // namespace

std::shared_ptr<HelpTipsViewController>
HelpTipsViewController::show(std::vector<HelpTipsItem> items, ui::ViewController& rootVC, Finished finished) {
    auto controller = ui::make<HelpTipsViewController>();
    // Callback and items must be stored before view() is called below: loading the view shows the
    // first tip, and without items it would start the dismissal.
    controller->m_finished = std::move(finished);
    controller->m_items = std::move(items);
    controller->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    // Loading the view lays out the first tip.
    const auto& overlay = controller->view();
    const auto& rootView = rootVC.view();
    overlay->setFrame(rootView->bounds());
    // The controller becomes a child before its view enters the window, so that it gets its appearance
    // calls (the fade-in starts in viewDidAppear).
    rootVC.addChild(controller);
    rootView->addSubview(overlay);
    controller->didMove(&rootVC);
    return controller;
}

const std::shared_ptr<ui::ImageView>& HelpTipsViewController::arrowImageView() {
    if (!m_arrowImageView)
        m_arrowImageView = ui::make<ui::ImageView>();
    return m_arrowImageView;
}

const std::shared_ptr<ui::Label>& HelpTipsViewController::tipLabel() {
    if (!m_tipLabel)
        m_tipLabel = ui::make<ui::Label>();
    return m_tipLabel;
}

void HelpTipsViewController::loadView() {
    ui::ViewController::loadView();
    // A freshly made screen view has the screen's size until it is placed.
    if (auto window = ui::Application::shared().keyWindow(); window && view()->bounds().isEmpty())
        view()->setFrame(window->bounds());
}

void HelpTipsViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    const auto& overlay = view();
    overlay->setBackgroundColor(gfx::Color::black().withAlphaComponent(0.7));
    const auto& label = tipLabel();
    label->setFont(m_font.value_or(gfx::Font::systemFont(12, gfx::Font::Weight::Medium)));
    label->setTextColor(gfx::Color::white());
    label->setNumberOfLines(0);
    // Starts invisible; viewDidAppear() fades it in.
    overlay->setAlpha(0);
    // Runs before the arrow and label are added, so the first tip's highlight copies end up
    // beneath them. The lazy getters create both views on first use.
    shouldShowNext();
    overlay->addSubview(arrowImageView());
    overlay->addSubview(tipLabel());
}

void HelpTipsViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    // Held weakly so that a running animation doesn't keep the controller alive.
    std::weak_ptr<HelpTipsViewController> weak = weakAs<HelpTipsViewController>();
    ui::View::animate(fadeDuration, 0, {.curve = ui::View::AnimationCurve::EaseIn}, [weak] {
        if (auto self = weak.lock())
            self->view()->setAlpha(1);
    });
}

void HelpTipsViewController::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    ui::ViewController::touchesBegan(touches, event);
    shouldShowNext();
}

// m_showIndex is the number of tips already taken, so it is also the index of the next one. It
// moves on even when a tip has no usable target, or the touches would stay stuck on that tip.
void HelpTipsViewController::shouldShowNext() {
    if (!m_items || m_showIndex >= m_items->size()) {
        dismiss();
        return;
    }
    const HelpTipsItem& item = (*m_items)[m_showIndex];
    // Also undoes the mirrored image an earlier tip may have left; topRight and bottomLeft rely on
    // this.
    arrowImageView()->setImage(item.image);
    // A target outside any view hierarchy has no place on screen: only the arrow image changes.
    if (item.targetView && item.targetView->superview()) {
        layoutTip(item);
        showHighlights(item);
    }
    ++m_showIndex;
}

void HelpTipsViewController::layoutTip(const HelpTipsItem& item) {
    const auto& overlay = view();
    const auto& arrow = arrowImageView();
    const auto& label = tipLabel();
    const ui::View& target = *item.targetView;
    // The target's frame is in its superview's coordinates, while arrow and label are placed in
    // the overlay's.
    const gfx::Rect targetFrame = target.superview()->convert(target.frame(), overlay.get());
    const double width = overlay->bounds().width();

    label->setText(item.title);
    const gfx::Size fitted = label->sizeThatFits({width - 2 * margin, std::numeric_limits<double>::max()});
    // Resizing through the bounds keeps the label's centre, which is what shows when the location
    // stays automatic and no placement follows.
    label->setBounds({label->bounds().origin, fitted});
    const double textWidth = fitted.width;
    const double textHeight = fitted.height;

    arrow->setFrame({targetFrame.minX() + item.offset.x, targetFrame.minY() + item.offset.y, item.size.width,
                     item.size.height});
    const double labelWidth = std::min(width - 2 * margin, textWidth);
    auto placeLabel = [&](double x, double y) { label->setFrame({x, y, labelWidth, textHeight}); };

    switch (item.location) {
    case HelpTipsLocation::topLeft: {
        arrow->setTransform(gfx::AffineTransform::identity());
        if (item.image)
            arrow->setImage(mirrored(item.image));
        const gfx::Rect a = arrow->frame();
        // Text at least as wide as the arrow starts at its left edge, pulled back from the right
        // margin: with width 375, text 150 and arrow x 340, x is min(340, 205) = 205. Narrower
        // text ends at the arrow's right edge instead.
        const double x = a.width() <= labelWidth ? std::min(a.minX(), width - labelWidth - margin)
                                                 : std::max(a.maxX() - labelWidth, margin);
        placeLabel(x, a.maxY() + gap);
        break;
    }
    case HelpTipsLocation::topRight: {
        arrow->setTransform(gfx::AffineTransform::rotation(std::numbers::pi));
        const gfx::Rect a = arrow->frame();
        // With the arrow at x 300 and text 150 wide, 150 > 28 puts the text at 300 - 150 - 8 =
        // 142, its bottom level with the arrow's. Otherwise it goes below, at the left margin if
        // the arrow ends too far left for the text.
        if (a.minX() - labelWidth > sideRoom)
            placeLabel(a.minX() - labelWidth - gap, a.maxY() - textHeight);
        else if (a.maxX() < textWidth + margin)
            placeLabel(margin, a.maxY() + gap);
        else
            placeLabel(std::min(a.minX(), width - margin - labelWidth), a.maxY() + gap);
        break;
    }
    case HelpTipsLocation::bottomLeft: {
        const gfx::Rect a = arrow->frame();
        // An arrow ending at 85 with text 150 wide needs 150 + 85 + 28 = 263 of 375, so the text
        // goes beside it at 93. An arrow ending at 355 needs 533, so the text goes above,
        // right-aligned at 355 - 150 = 205.
        if (labelWidth + a.maxX() + sideRoom <= width)
            placeLabel(a.maxX() + gap, a.minY());
        else
            placeLabel(std::max(a.maxX() - labelWidth, margin), a.minY() - textHeight - gap);
        arrow->setTransform(gfx::AffineTransform::identity());
        break;
    }
    case HelpTipsLocation::bottomRight: {
        arrow->setTransform(gfx::AffineTransform::identity());
        if (item.image)
            arrow->setImage(mirrored(item.image));
        const gfx::Rect a = arrow->frame();
        if (a.minX() - labelWidth > sideRoom)
            placeLabel(a.minX() - labelWidth - gap, a.minY());
        else
            placeLabel(margin, a.minY() - textHeight - gap);
        break;
    }
    case HelpTipsLocation::automatic:
        // The offset gave no direction: the arrow is placed, the text stays where it was.
        break;
    }
}

void HelpTipsViewController::showHighlights(const HelpTipsItem& item) {
    const auto& overlay = view();
    // Comes before the early return, so a tip without highlights still clears the previous tip's
    // copies from the overlay.
    for (const auto& copy : m_highlightViews)
        copy->removeFromSuperview();
    if (!item.highlightViews)
        return;
    for (const auto& source : *item.highlightViews) {
        if (!source)
            continue;
        // A snapshot is shown rather than the view itself, which stays in its own hierarchy.
        // Without a superview there is no position to convert, so the copy gets an empty frame.
        auto copy = ui::make<ui::ImageView>(asImage(*source));
        const ui::View* superview = source->superview();
        copy->setFrame(superview ? superview->convert(source->frame(), overlay.get()) : gfx::Rect{});
        overlay->addSubview(copy);
        m_highlightViews.push_back(std::move(copy));
    }
}

void HelpTipsViewController::dismiss() {
    std::weak_ptr<HelpTipsViewController> weak = weakAs<HelpTipsViewController>();
    ui::View::animate(
        fadeDuration, 0, {.curve = ui::View::AnimationCurve::EaseIn},
        [weak] {
            if (auto self = weak.lock())
                self->view()->setAlpha(0);
        },
        [weak](bool finished) {
            // This strong reference keeps the controller alive through removeFromParent(), which
            // may drop the last other one, so the callback can still be read and called.
            auto self = weak.lock();
            if (!self)
                return;
            self->view()->removeFromSuperview();
            self->removeFromParent();
            if (self->m_finished)
                self->m_finished(finished);
        });
}
