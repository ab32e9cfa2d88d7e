/*
 * Shows a context menu over the whole screen: a blurred backdrop, a preview taken from a
 * controller or a snapshot, and a card of action rows. loadView builds these views and layoutMenu
 * places them around the source frame after each layout pass. A tap on the backdrop or on a row
 * leads to close, which announces the end through onWillEnd and dismisses the menu with a fade.
 * viewDidDisappear then calls release, which lets the content go and reports onDidClose. The flags
 * m_closing, m_ended and m_closed keep these steps from repeating when the menu leaves by another
 * route.
 */
#include <ui/ContextMenuConfiguration.h>
#include <ui/ContextMenuController.h>
#include <ui/Control.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/View.h>
#include <ui/ViewControllerAnimatedTransitioning.h>
#include <ui/ViewControllerTransitionContext.h>
#include <ui/ViewControllerTransitioningDelegate.h>
#include <ui/VisualEffectView.h>
#include <ui/Window.h>

#include "TouchSinkView.h"

#include <gfx/Context.h>
#include <gfx/Font.h>
#include <gfx/Image.h>
#include <gfx/TextLayout.h>

#include <algorithm>

namespace ui {

namespace {

constexpr double edgeMargin = 16;
constexpr double gap = 8;
constexpr double menuWidth = 250;
constexpr double rowHeight = 44;
constexpr double titleHeight = 32;
constexpr double imageSide = 20;
constexpr double textInset = 16;
constexpr double cornerRadius = 13;
constexpr double fadeDuration = 0.2;

// Lower bound wins when the range is empty.
double clampTo(double value, double low, double high) {
    // std::clamp requires low <= high, which a narrow screen can break; here (50, 16, 10) simply
    // gives max(16, 10) = 16.
    return std::max(low, std::min(value, high));
}

// The menu fades in and out instead of sliding: it opens where the finger is.
class FadeAnimator final : public ViewControllerAnimatedTransitioning {
public:
    explicit FadeAnimator(bool presenting) : m_presenting(presenting) {}

    double transitionDuration(const ViewControllerTransitionContext&) const override { return fadeDuration; }
    // Presenting adds the view at its final frame with alpha 0 and fades it to 1; dismissing fades
    // the view already on screen to 0. The completion holds the context by shared pointer, so it
    // is still there to be told that the transition has ended.
    void animateTransition(const std::shared_ptr<ViewControllerTransitionContext>& context) override {
        using Key = ViewControllerTransitionContext::Key;
        auto view = context->view(m_presenting ? Key::To : Key::From);
        if (m_presenting) {
            // Set without animation, so that the fade starts from a view already in place and
            // fully transparent.
            View::performWithoutAnimation([&] {
                view->setFrame(context->finalFrame(*context->viewController(Key::To)));
                view->setAlpha(0);
            });
            context->containerView().addSubview(view);
            // Laid out before the animation block, so that the preview and the rows do not slide
            // into position during the fade.
            view->layoutIfNeeded();
        }
        double alpha = m_presenting ? 1 : 0;
        View::animate(
            fadeDuration, [&] { view->setAlpha(alpha); },
            [context](bool) { context->completeTransition(!context->transitionWasCancelled()); });
    }

private:
    bool m_presenting;
};

} // namespace

// Supplies the same fade for both directions, told apart by the flag given to the animator.
class ContextMenuController::FadeTransition : public ViewControllerTransitioningDelegate {
public:
    std::shared_ptr<ViewControllerAnimatedTransitioning>
    animationControllerForPresented(ViewController&, ViewController&, ViewController&) override {
        return std::make_shared<FadeAnimator>(true);
    }
    std::shared_ptr<ViewControllerAnimatedTransitioning>
    animationControllerForDismissed(ViewController&) override {
        return std::make_shared<FadeAnimator>(false);
    }
};

// One action: the title at the leading edge, the image at the trailing one,
// a hairline above all but the first.
class ContextMenuController::ActionRow : public Control {
public:
    // The row shares ownership of its action, so the weak pointer in its touch handler stays valid
    // at least as long as the row keeps it.
    std::shared_ptr<MenuAction> action;
    bool separator{false};

protected:
    void draw(gfx::Context& context, const gfx::Rect&) override {
        gfx::Rect b = bounds();
        if (isHighlighted()) {
            context.setFillColor(gfx::Color::grey(0.5, 0.2));
            context.fillRect(b);
        }
        if (separator) {
            context.setFillColor(gfx::Color::grey(0.5, 0.35));
            context.fillRect({b.minX(), b.minY(), b.width(), 0.5});
        }
        gfx::Color color = action->isDestructive()
                               ? gfx::Color::rgb(1, 0.23, 0.19)
                               : gfx::Color::dynamic(gfx::Color::black(), gfx::Color::white());
        if (action->isDisabled())
            color = color.withAlphaComponent(0.35);
        // In a row 250 wide the title gets 250 - 32 = 218, or 218 - 28 = 190 beside an image. A
        // longer title is cut with an ellipsis at its tail.
        double textWidth = b.width() - 2 * textInset - (action->image() ? imageSide + 8 : 0);
        gfx::TextAttributes attributes;
        attributes.font = gfx::Font::systemFont(17);
        attributes.foregroundColor = color;
        attributes.paragraphStyle.lineBreakMode = gfx::LineBreakMode::TruncateTail;
        gfx::AttributedString title(action->title(), attributes);
        gfx::Size size = gfx::TextLayout::measure(title, {textWidth, gfx::TextLayout::unlimited}, 1);
        gfx::TextLayout::draw(title, context,
                              {b.minX() + textInset, b.midY() - size.height / 2, textWidth, size.height}, 1);
        if (const auto& image = action->image()) {
            gfx::Size natural = image->size();
            // Fits the image into a square of side 20 with its proportions kept: 40 by 20 gets
            // scale 0.5 and is drawn 20 by 10. An empty image gets scale 0, which avoids dividing
            // by zero.
            double scale = natural.width > 0 && natural.height > 0
                               ? std::min(imageSide / natural.width, imageSide / natural.height)
                               : 0;
            gfx::Size fitted{natural.width * scale, natural.height * scale};
            // Centres the image within its square, so that images of different widths share one
            // axis. In a row 250 wide, an image 10 wide starts at 250 - 16 - 15 = 219, in the
            // middle of the square from 214 to 234.
            context.drawImage(*image, {b.maxX() - textInset - (imageSide + fitted.width) / 2,
                                       b.midY() - fitted.height / 2, fitted.width, fitted.height});
        }
    }
    // draw reads the highlight, so a change of state needs a repaint.
    void stateDidChange() override { setNeedsDisplay(); }
};

ContextMenuController::ContextMenuController(std::shared_ptr<ContextMenuConfiguration> configuration,
                                             std::shared_ptr<ViewController> preview,
                                             std::shared_ptr<View> snapshot, gfx::Rect sourceFrame, Menu menu)
    : m_configuration(std::move(configuration)), m_preview(std::move(preview)),
      m_snapshot(std::move(snapshot)), m_sourceFrame(sourceFrame), m_menu(std::move(menu)),
      m_transition(std::make_shared<FadeTransition>()) {
    setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
    setTransitioningDelegate(m_transition);
}

ContextMenuController::~ContextMenuController() = default;

void ContextMenuController::loadView() {
    // The whole screen behind the preview and the actions; a tap that
    // reaches it (anywhere but an action) closes the menu.
    auto backdrop = make<TouchSinkView>();
    // The controller owns the backdrop through its view, so a strong pointer in the tap handler
    // would make a cycle that keeps both alive.
    std::weak_ptr<ContextMenuController> weak = weakAs<ContextMenuController>();
    backdrop->onTap = [weak] {
        if (auto self = weak.lock())
            self->close();
    };
    setView(backdrop);

    auto blur = make<VisualEffectView>(VisualEffectView::Style::Dark);
    // The blur covers the backdrop; with interaction off, touches go on to the backdrop and its
    // onTap.
    blur->setUserInteractionEnabled(false);
    backdrop->addSubview(blur);

    m_previewContainer = make<View>();
    m_previewContainer->layer()->setCornerRadius(cornerRadius);
    m_previewContainer->setClipsToBounds(true);
    backdrop->addSubview(m_previewContainer);
    if (m_preview) {
        // A child controller is added before its view goes in and told of the move afterwards;
        // release undoes this in the reverse order.
        addChild(m_preview);
        m_previewContainer->addSubview(m_preview->view());
        m_preview->didMove(this);
    } else if (m_snapshot) {
        m_previewContainer->addSubview(m_snapshot);
    }

    // A menu without actions shows the preview alone. m_card then stays null, which layoutMenu and
    // menuFrame take as the sign that there is no card.
    if (m_menu.children.empty())
        return;
    // A tap between the actions (on the title) is no tap outside.
    m_card = make<TouchSinkView>();
    m_card->setBackgroundColor(gfx::Color::dynamic(gfx::Color::grey(0.97), gfx::Color::grey(0.17)));
    m_card->layer()->setCornerRadius(cornerRadius);
    m_card->setClipsToBounds(true);
    backdrop->addSubview(m_card);
    if (!m_menu.title.empty()) {
        m_titleLabel = make<Label>();
        m_titleLabel->setText(m_menu.title);
        m_titleLabel->setFont(gfx::Font::systemFont(13));
        m_titleLabel->setTextAlignment(gfx::TextAlignment::Center);
        m_titleLabel->setTextColor(gfx::Color::grey(0.5));
        m_card->addSubview(m_titleLabel);
    }
    for (const auto& action : m_menu.children) {
        if (!action)
            continue;
        auto row = make<ActionRow>();
        row->action = action;
        // m_rows does not hold this row yet, so the first row gets a hairline only when a title
        // stands above it.
        row->separator = !m_rows.empty() || m_titleLabel;
        row->setEnabled(!action->isDisabled());
        std::weak_ptr<MenuAction> weakAction = action;
        row->addAction(ControlEvent::TouchUpInside, [weak, weakAction](Control&) {
            auto self = weak.lock();
            auto chosen = weakAction.lock();
            // The row's enabled state was fixed when the view was loaded; the action may have been
            // disabled since, so it is asked again.
            if (self && chosen && !chosen->isDisabled())
                self->close(chosen);
        });
        m_card->addSubview(row);
        m_rows.push_back(row);
    }
}

void ContextMenuController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    layoutMenu();
}

// Sizes the preview with room for the card held back, then places the card below it, or above it,
// or moves the preview up to make room. Until loadView has made the container there is nothing to
// place.
void ContextMenuController::layoutMenu() {
    if (!m_previewContainer)
        return;
    View& root = *view();
    gfx::Rect bounds = root.bounds();
    // No member refers to the blur, so it is found by its type.
    for (const auto& subview : root.subviews())
        if (dynamic_cast<VisualEffectView*>(subview.get()))
            subview->setFrame(bounds);

    gfx::EdgeInsets safe = root.window() ? root.window()->safeAreaInsets() : gfx::EdgeInsets{};
    // The part of the screen the menu may use. A root of 390 by 844 with insets of 47 above and 34
    // below gives an area of 358 by 731 at (16, 63). The lower limit of 0 covers a root smaller
    // than its margins.
    gfx::Rect area{bounds.minX() + safe.left + edgeMargin, bounds.minY() + safe.top + edgeMargin,
                   std::max(0.0, bounds.width() - safe.left - safe.right - 2 * edgeMargin),
                   std::max(0.0, bounds.height() - safe.top - safe.bottom - 2 * edgeMargin)};
    // The source frame is kept in window coordinates, so it is converted on each pass to follow
    // the root view's own position.
    gfx::Rect source = root.convertFrom(m_sourceFrame, nullptr);

    // Three rows and a title take 3 * 44 + 32 = 164.
    double menuHeight = m_card ? double(m_rows.size()) * rowHeight + (m_titleLabel ? titleHeight : 0) : 0;
    double menuSpan = m_card ? std::min(menuWidth, area.width()) : 0;
    double menuGap = m_card ? gap : 0;

    // The preview keeps its proportions and shrinks until it and the actions
    // fit inside the safe area together.
    gfx::Size wanted = m_preview ? m_preview->preferredContentSize() : gfx::Size{};
    // Without a preview controller, or when it states no usable size, the preview takes the size
    // of the source.
    if (wanted.width <= 0 || wanted.height <= 0)
        wanted = source.size;
    // In an area of 358 by 731 with a card of 164 and a gap of 8, the preview may be 559 high. A
    // wanted size of 400 by 1118 allows 0.895 by width and 0.5 by height, so it becomes 200 by
    // 559. The limit of 1 means a preview is not enlarged, and an empty size keeps scale 0.
    double scale = 0;
    if (wanted.width > 0 && wanted.height > 0)
        scale = std::min({1.0, area.width() / wanted.width,
                          std::max(0.0, area.height() - menuHeight - menuGap) / wanted.height});
    double width = wanted.width * scale;
    double height = wanted.height * scale;
    // Centred on the source, then moved only as far as needed to stay inside the area.
    double x = clampTo(source.midX() - width / 2, area.minX(), area.maxX() - width);
    double y = clampTo(source.midY() - height / 2, area.minY(), area.maxY() - height);

    double menuY = 0;
    if (m_card) {
        // With the area's bottom at 794 and a card of 164, a preview from 100 to 300 has the card
        // below it at 308. One from 600 to 790 has no room below, so the card goes above it at 600
        // - 8 - 164 = 428.
        if (y + height + menuGap + menuHeight <= area.maxY()) {
            menuY = y + height + menuGap;
        } else if (y - menuGap - menuHeight >= area.minY()) {
            menuY = y - menuGap - menuHeight;
        } else {
            // No room on either side: preview and card are stacked to end at the area's bottom.
            // The preview 559 high lands at 794 - 164 - 8 - 559 = 63, just the area's top, because
            // the scale left room for the card. Only a card that with its gap is taller than the
            // area pushes y above it.
            y = area.maxY() - menuHeight - menuGap - height;
            menuY = y + height + menuGap;
        }
    }
    m_previewContainer->setFrame({x, y, width, height});
    for (const auto& content : m_previewContainer->subviews())
        content->setFrame(m_previewContainer->bounds());

    if (!m_card)
        return;
    // The actions line up with the preview's edge nearer the screen's side.
    double menuX = x + width / 2 <= area.midX() ? x : x + width - menuSpan;
    // A preview 20 wide at x 180 would start the card at 180 and end it at 430; with the area's
    // right edge at 374 the clamp moves it to 124.
    menuX = clampTo(menuX, area.minX(), area.maxX() - menuSpan);
    m_card->setFrame({menuX, menuY, menuSpan, menuHeight});
    double rowY = 0;
    if (m_titleLabel) {
        m_titleLabel->setFrame({textInset, 0, menuSpan - 2 * textInset, titleHeight});
        rowY = titleHeight;
    }
    for (const auto& row : m_rows) {
        row->setFrame({0, rowY, menuSpan, rowHeight});
        rowY += rowHeight;
    }
}

// Only the preview's size enters layoutMenu, so other children are ignored. The new layout pass
// reaches layoutMenu through viewDidLayoutSubviews.
void ContextMenuController::preferredContentSizeDidChange(ViewController& child) {
    ViewController::preferredContentSizeDidChange(child);
    if (&child == m_preview.get() && isViewLoaded())
        view()->setNeedsLayout();
}

gfx::Rect ContextMenuController::previewFrame() const {
    return m_previewContainer ? m_previewContainer->frame() : gfx::Rect{};
}

gfx::Rect ContextMenuController::menuFrame() const {
    return m_card ? m_card->frame() : gfx::Rect{};
}

// Matches by address, so a copy of an action is not found. Before the view is loaded there are no
// rows and the result is null.
Control* ContextMenuController::controlFor(const MenuAction& action) const {
    for (const auto& row : m_rows)
        if (row->action.get() == &action)
            return row.get();
    return nullptr;
}

// Ends the menu, with the chosen action or with none. The first call wins: while m_closing is set
// later ones are dropped, so a second tap during the fade cannot replace the choice.
void ContextMenuController::close(std::shared_ptr<MenuAction> action) {
    if (m_closing)
        return;
    m_closing = true;
    m_chosen = std::move(action);
    if (isBeingPresented()) {
        // A presentation cannot be dismissed mid-way; close once it is up.
        m_closeWhenShown = true;
        return;
    }
    // viewWillDisappear makes the same check, so onWillEnd runs for whichever of the two comes
    // first and not again.
    if (!m_ended) {
        m_ended = true;
        if (onWillEnd)
            onWillEnd();
    }
    // The handler runs once the menu is gone; the action is kept for it.
    dismiss(true, [action = std::move(m_chosen)] {
        if (action && action->handler())
            action->handler()(*action);
    });
}

void ContextMenuController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    if (!m_closeWhenShown)
        return;
    // Takes up the close put off during the presentation. m_closing must be reset first, or close
    // would return at once and the menu would stay up.
    m_closeWhenShown = false;
    m_closing = false;
    close(std::move(m_chosen));
}

void ContextMenuController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    // Also when the menu leaves with its presenter.
    m_closing = true;
    if (!m_ended) {
        m_ended = true;
        if (onWillEnd)
            onWillEnd();
    }
}

void ContextMenuController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    release();
}

void ContextMenuController::release() {
    if (m_closed)
        return;
    m_closed = true;
    // Nothing of the menu's content outlives it, whoever still holds the menu.
    if (m_preview) {
        // Takes the child out in containment order: announce the move, remove the view, then leave
        // the parent. The check avoids asking for a view that was not loaded.
        m_preview->willMove(nullptr);
        if (m_preview->isViewLoaded())
            m_preview->view()->removeFromSuperview();
        m_preview->removeFromParent();
        m_preview.reset();
    }
    if (m_snapshot) {
        m_snapshot->removeFromSuperview();
        m_snapshot.reset();
    }
    m_configuration.reset();
    // Moved to a local and called last, so that the callback finds the content already released.
    // Clearing both members also frees whatever the callbacks captured.
    auto didClose = std::move(onDidClose);
    onWillEnd = nullptr;
    onDidClose = nullptr;
    if (didClose)
        didClose();
}

} // namespace ui
