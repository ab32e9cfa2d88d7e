/*
 * Shows a draggable button that stands in for a scroll view's vertical indicator. m_progress, 0 at
 * the top and 1 at the bottom, links both directions: scrolling sets it through the observer and
 * moves the button, while dragging sets it from the touch and moves the content. m_isDragging
 * decides which side leads.
 */
#include <components/ScrollIndicatorView.h>

#include "ContentOffsetObservation.h"

#include <components/ComponentsBundle.h>

#include <ui/Button.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/ScrollView.h>

#include <core/DispatchQueue.h>
#include <core/UUID.h>

#include <algorithm>
#include <cmath>

ScrollIndicatorView::~ScrollIndicatorView() = default;

void ScrollIndicatorView::initialize() {
    ui::View::initialize();
    setupUI();
}

void ScrollIndicatorView::setupUI() {
    m_button = ui::make<ui::Button>(ui::Button::Type::Custom);
    m_button->setAdjustsImageWhenHighlighted(false);
    m_button->setImage(ComponentsBundle::image("scroll_indicator"), ui::ControlState::Normal);
    addSubview(m_button);
    // The view owns the button and the button its recognizer, so a strong capture would form a
    // cycle.
    std::weak_ptr<ScrollIndicatorView> weak = weakAs<ScrollIndicatorView>();
    auto pan = ui::make<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
        if (auto self = weak.lock())
            self->handlePan(static_cast<ui::PanGestureRecognizer&>(recognizer));
    });
    m_button->addGestureRecognizer(std::move(pan));
}

void ScrollIndicatorView::setTargetScrollView(std::shared_ptr<ui::ScrollView> scrollView) {
    m_targetScrollView = std::move(scrollView);
    if (!m_targetScrollView) {
        m_token.reset();
        return;
    }
    m_targetScrollView->setShowsVerticalScrollIndicator(false);
    std::weak_ptr<ScrollIndicatorView> weak = weakAs<ScrollIndicatorView>();
    // Replacing the token destroys the previous observation, which unregisters from the former
    // scroll view.
    m_token = std::make_shared<ContentOffsetObservation>(*m_targetScrollView, [weak](ui::ScrollView&) {
        if (auto self = weak.lock())
            self->contentOffsetDidChange();
    });
}

void ScrollIndicatorView::contentOffsetDidChange() {
    // During a drag handlePan() sets the offset itself; following the resulting notification would
    // feed it back.
    if (m_isDragging || !m_targetScrollView)
        return;
    const ui::ScrollView& target = *m_targetScrollView;
    // A target whose content fits divides by zero here; updateProgress() pins the result to an end.
    m_progress = target.contentOffset().y / (target.contentSize().height - target.bounds().height());
    updateProgress();
}

void ScrollIndicatorView::fadeButton(double alpha) {
    auto button = m_button;
    ui::View::animate(fadeDuration, [button, alpha] { button->setAlpha(alpha); });
}

void ScrollIndicatorView::show() {
    // Clearing the id makes any pending hide fail its comparison, which cancels it.
    m_hideID.clear();
    fadeButton(1);
}

void ScrollIndicatorView::hide(bool immediately) {
    if (immediately) {
        m_button->setAlpha(0);
        return;
    }
    if (m_isDragging)
        return;
    std::string id = core::UUID().uuidString();
    m_hideID = id;
    // The pending hide keeps the view alive until it fires; only the latest one is honoured.
    auto self = sharedAs<ScrollIndicatorView>();
    core::DispatchQueue::main().asyncAfter(hideDelay, [self, id] {
        if (!self->m_isDragging && self->m_hideID == id)
            self->fadeButton(0);
    });
}

// Progress beyond 0 to 1, as when scrolling past an end, is pinned here, so the button stays
// inside the view.
void ScrollIndicatorView::updateProgress() {
    const gfx::Rect b = bounds();
    double y = std::min(b.height() - buttonHeight, m_progress * (b.height() - buttonHeight));
    if (y < 0 || std::isnan(y))
        y = 0;
    m_button->setFrame({b.width() - buttonWidth, y, buttonWidth, buttonHeight});
}

void ScrollIndicatorView::layoutSubviews() {
    ui::View::layoutSubviews();
    updateProgress();
}

void ScrollIndicatorView::handlePan(ui::PanGestureRecognizer& recognizer) {
    const auto target = m_targetScrollView;
    // Content that fits can't be scrolled, so the drag is ignored and the button stays put.
    if (!target || !(target->contentSize().height > target->bounds().height()))
        return;
    const double travel = bounds().height() - buttonHeight;
    const double y = recognizer.location(this).y;
    // Puts the button's middle under the finger: with a travel of 200, a touch 50 below half a
    // button's height gives 0.25. Content 1000 high in a 400 high target then scrolls to 0.25 *
    // 600 = 150.
    m_progress = std::clamp((y - buttonHeight * 0.5) / travel, 0.0, 1.0);
    updateProgress();
    switch (recognizer.state()) {
    case ui::GestureRecognizer::State::Began:
    case ui::GestureRecognizer::State::Changed:
        m_isDragging = true;
        show();
        break;
    default:
        // Has to be cleared before hide(), which returns early while a drag is on.
        m_isDragging = false;
        hide(false);
        break;
    }
    target->setContentOffset(
        {target->contentOffset().x, m_progress * (target->contentSize().height - target->bounds().height())});
}
