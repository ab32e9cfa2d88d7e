/*
 * Shows an alert card or an action sheet over a dimmed backdrop and runs the handler of the action
 * picked. Actions gather in m_actions; loadView then turns them, in the order orderedActions
 * gives, into one control each, so they should be added before the view loads. layoutCard stacks
 * labels and rows from the top down and sizes the card to what they need. A tap on a row, or
 * outside a sheet, ends in choose, which lets one pick through and dismisses before the handler
 * runs.
 */
#include <ui/AlertController.h>
#include <ui/Control.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/Touch.h>
#include <ui/Window.h>

#include "TouchSinkView.h"

#include <core/Logger.h>

#include <gfx/Context.h>
#include <gfx/Font.h>
#include <gfx/TextLayout.h>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr double alertWidth = 270;
constexpr double sheetMargin = 8;
constexpr double actionHeight = 44;
constexpr double sheetActionHeight = 57;
constexpr double textPadding = 16;
constexpr double cornerRadius = 13;

// Destructive wins over the tint; default and cancel actions both take the tint.
gfx::Color actionColor(AlertAction::Style style, const gfx::Color& tint) {
    return style == AlertAction::Style::Destructive ? gfx::Color::rgb(1, 0.23, 0.19) : tint;
}

} // namespace

// One action: its title across the row, a hairline above it.
class AlertController::ActionControl : public Control {
public:
    std::shared_ptr<AlertAction> action;
    bool bold{false};
    bool large{false};

protected:
    void draw(gfx::Context& context, const gfx::Rect&) override {
        gfx::Rect b = bounds();
        // The highlight is painted first so that the hairline and the title stay visible on top of
        // it.
        if (isHighlighted()) {
            context.setFillColor(gfx::Color::grey(0.5, 0.2));
            context.fillRect(b);
        }
        context.setFillColor(gfx::Color::grey(0.5, 0.35));
        context.fillRect({b.minX(), b.minY(), b.width(), 0.5});
        gfx::TextAttributes attributes;
        attributes.font = gfx::Font::systemFont(large ? 20 : 17, bold ? gfx::Font::Weight::Semibold
                                                                      : gfx::Font::Weight::Regular);
        gfx::Color color = actionColor(action->style(), tintColor());
        // The fading follows the action's own flag at the time of drawing; the control's flag was
        // copied from it once, in loadView.
        attributes.foregroundColor = action->isEnabled() ? color : color.withAlphaComponent(0.35);
        attributes.paragraphStyle.alignment = gfx::TextAlignment::Center;
        attributes.paragraphStyle.lineBreakMode = gfx::LineBreakMode::TruncateTail;
        gfx::AttributedString title(action->title(), attributes);
        // Measured with the same width and line limit as the draw call, so that half the height
        // centres the text. In a 44-high row a title 20 high starts at 22 - 10 = 12.
        gfx::Size size = gfx::TextLayout::measure(title, {b.width() - 16, gfx::TextLayout::unlimited}, 1);
        gfx::TextLayout::draw(title, context,
                              {b.minX() + 8, b.midY() - size.height / 2, b.width() - 16, size.height}, 1);
    }
    // draw reads the highlight state, so a change of state needs a repaint to show.
    void stateDidChange() override { setNeedsDisplay(); }
};

AlertController::AlertController(std::string title, std::string message, Style style)
    : m_message(std::move(message)), m_style(style) {
    setTitle(std::move(title));
    setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
}

// A null action is ignored, and a second cancel action is logged and dropped. orderedActions and
// the tap outside a sheet both count on there being at most one.
void AlertController::addAction(std::shared_ptr<AlertAction> action) {
    if (!action)
        return;
    if (action->style() == AlertAction::Style::Cancel &&
        std::any_of(m_actions.begin(), m_actions.end(),
                    [](const auto& a) { return a->style() == AlertAction::Style::Cancel; })) {
        core::Logger::error("AlertController: an alert takes one cancel action; \"" + action->title() +
                            "\" is left out");
        return;
    }
    m_actions.push_back(std::move(action));
}

// Null clears the preference. An action is matched by identity, and one that is not in the alert
// leaves the earlier preference in place. Before the view loads there are no controls, so the
// choice is just stored and loadView applies it later.
void AlertController::setPreferredAction(std::shared_ptr<AlertAction> action) {
    if (action && std::find(m_actions.begin(), m_actions.end(), action) == m_actions.end()) {
        core::Logger::error("AlertController: the preferred action must be one of the alert's actions");
        return;
    }
    m_preferred = std::move(action);
    for (auto& control : m_controls) {
        // With no preference the cancel row is bold; once another action is preferred, that row
        // alone is.
        control->bold = control->action == m_preferred ||
                        (!m_preferred && control->action->style() == AlertAction::Style::Cancel);
        control->setNeedsDisplay();
    }
}

std::vector<std::shared_ptr<AlertAction>> AlertController::orderedActions() const {
    std::vector<std::shared_ptr<AlertAction>> ordered = m_actions;
    // In a sheet the cancel action stands apart at the bottom; in an alert
    // with two actions it takes the left.
    auto cancel = std::stable_partition(ordered.begin(), ordered.end(), [](const auto& a) {
        // The partition is stable, so the other actions keep the order they were added in: Cancel,
        // A, B becomes A, B, Cancel. The iterator returned points at the cancel action, or at the
        // end if there is none.
        return a->style() != AlertAction::Style::Cancel;
    });
    // OK, Cancel is turned into Cancel, OK. Without a cancel action the two stay as added.
    if (m_style == Style::Alert && ordered.size() == 2 && cancel != ordered.end())
        std::rotate(ordered.begin(), cancel, ordered.end());
    return ordered;
}

void AlertController::loadView() {
    // The dimmed screen behind the card; a tap on it (outside the card)
    // cancels an action sheet.
    auto backdrop = make<TouchSinkView>();
    backdrop->setBackgroundColor(gfx::Color::grey(0, 0.4));
    // The closures are stored in views this controller owns; a strong capture would form a cycle
    // and keep the alert alive.
    std::weak_ptr<AlertController> weak = weakAs<AlertController>();
    backdrop->onTap = [weak] {
        auto self = weak.lock();
        if (!self || self->m_style != Style::ActionSheet)
            return;
        // A sheet without a cancel action finds nothing here, so a tap outside leaves it open.
        for (const auto& action : self->m_actions)
            if (action->style() == AlertAction::Style::Cancel)
                self->choose(action);
    };
    setView(backdrop);

    // A tap on the card between the actions is no tap outside.
    m_card = make<TouchSinkView>();
    m_card->setBackgroundColor(gfx::Color::dynamic(gfx::Color::grey(0.97), gfx::Color::grey(0.17)));
    m_card->layer()->setCornerRadius(cornerRadius);
    m_card->setClipsToBounds(true);
    backdrop->addSubview(m_card);

    auto label = [&](const std::string& text, gfx::Font font) {
        auto l = make<Label>();
        l->setText(text);
        l->setFont(std::move(font));
        l->setNumberOfLines(0);
        l->setTextAlignment(gfx::TextAlignment::Center);
        l->setTextColor(gfx::Color::dynamic(gfx::Color::black(), gfx::Color::white()));
        m_card->addSubview(l);
        return l;
    };
    // An empty text gets no label at all, and layoutCard then leaves out its height and gap.
    if (!title().empty())
        m_titleLabel = label(title(), gfx::Font::systemFont(17, gfx::Font::Weight::Semibold));
    if (!m_message.empty())
        m_messageLabel = label(m_message, gfx::Font::systemFont(13));

    for (const auto& action : orderedActions()) {
        auto control = make<ActionControl>();
        control->action = action;
        control->large = m_style == Style::ActionSheet;
        control->setEnabled(action->isEnabled());
        // The enabled flag is asked again at the tap, because the action may have been disabled
        // since the control was set up.
        std::weak_ptr<AlertAction> weakAction = action;
        control->addAction(ControlEvent::TouchUpInside, [weak, weakAction](Control&) {
            auto self = weak.lock();
            auto chosen = weakAction.lock();
            if (self && chosen && chosen->isEnabled())
                self->choose(chosen);
        });
        m_card->addSubview(control);
        m_controls.push_back(control);
    }
    // The controls exist only now, so a preference set earlier is applied again to mark the bold
    // row.
    setPreferredAction(m_preferred);
}

// Compares addresses, not titles. Gives null before the view loads or for an action of another
// alert; the control stays owned by m_controls.
Control* AlertController::controlFor(const AlertAction& action) const {
    for (const auto& control : m_controls)
        if (control->action.get() == &action)
            return control.get();
    return nullptr;
}

gfx::Rect AlertController::cardFrame() const {
    return m_card ? m_card->frame() : gfx::Rect{};
}

void AlertController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    layoutCard();
}

// An alert with a title 21 high, no message and two actions: y goes from 16 to 41 after the label
// and to 53 after the padding, and the shared row of 44 makes the card 97 high.
void AlertController::layoutCard() {
    if (!m_card)
        return;
    gfx::Rect area = view()->bounds();
    // The presented view covers the window: the window's insets apply.
    gfx::EdgeInsets safe = view()->window() ? view()->window()->safeAreaInsets() : gfx::EdgeInsets{};
    double width = m_style == Style::Alert ? alertWidth : area.width() - 2 * sheetMargin;
    double y = textPadding;
    for (auto* label : {m_titleLabel.get(), m_messageLabel.get()}) {
        if (!label)
            continue;
        // The huge height leaves the width as the only limit on the text. Rounding the result up
        // keeps a fractional last line inside the frame.
        gfx::Size size = label->sizeThatFits({width - 2 * textPadding, 1e6});
        label->setFrame({textPadding, y, width - 2 * textPadding, std::ceil(size.height)});
        y += std::ceil(size.height) + 4;
    }
    // The loop left a gap of 4 below the last label; this makes it a full textPadding. With no
    // labels the rows start at the card's top edge instead.
    y += textPadding - 4;
    if (!m_titleLabel && !m_messageLabel)
        y = 0;
    double row = m_style == Style::Alert ? actionHeight : sheetActionHeight;
    // Just two actions in an alert share a row, each 135 wide; any other count is stacked.
    bool sideBySide = m_style == Style::Alert && m_controls.size() == 2;
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        if (sideBySide)
            m_controls[i]->setFrame({i * width / 2, y, width / 2, row});
        else
            m_controls[i]->setFrame({0, y + i * row, width, row});
    }
    double height = y + (sideBySide ? row : row * double(m_controls.size()));
    double x = std::round((area.width() - width) / 2);
    // A sheet is anchored to the bottom, above the safe area: in an area 844 high with an inset of
    // 34, three rows of 57 put the top at 844 - 34 - 8 - 171 = 631.
    double top = m_style == Style::Alert ? std::round((area.height() - height) / 2)
                                         : area.height() - safe.bottom - sheetMargin - height;
    m_card->setFrame({x, top, width, height});
}

// The flag is set before dismissing, so a second tap while the card is leaving does nothing and a
// single handler runs.
void AlertController::choose(const std::shared_ptr<AlertAction>& action) {
    if (m_chosen)
        return;
    m_chosen = true;
    // The handler runs once the alert is gone; the action is kept for it.
    dismiss(true, [action] {
        if (action->handler())
            action->handler()(*action);
    });
}

} // namespace ui
