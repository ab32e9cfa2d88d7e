/*
 * A text field that grows with its text between a least and an optional greatest height, with a
 * placeholder, a character count and a clear button laid over it. Edits, appended prompts,
 * clearing and showText all go through updateViews, which sets the count and what is hidden and
 * then has updateHeight write the height into the view's own constraints. All of these but
 * showText also tell the delegate. The subviews come from initialize, so the methods that need the
 * text view check for it first.
 */
#include <ai/AutoSizeTextView.h>

#include <ai/AutoSizeTextViewDelegate.h>
#include <ai/shared/PromptItems.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ScreenFonts.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/Label.h>
#include <ui/TextCharacters.h>
#include <ui/TextView.h>

#include <gfx/Font.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ai {

namespace {

constexpr double kTextSize = 14;
constexpr double kCountSize = 10;
constexpr double kClearSide = 24;
// The clear button sticks out of the field's lower right corner by this much.
constexpr double kClearOverhang = 4;
constexpr double kCountGap = 4;

gfx::Color lightGrey() {
    return gfx::Color::grey(0.6);
}

} // namespace

void AutoSizeTextView::initialize() {
    ui::View::initialize();
    setupViews();
}

void AutoSizeTextView::setupViews() {
    auto font = foundation::ScreenFonts::medium(kTextSize);

    m_textView = ui::make<ui::TextView>();
    m_textView->setScrollEnabled(false);
    m_textView->setShowsVerticalScrollIndicator(false);
    // Without insets and padding the text starts exactly where the placeholder does, as both are
    // pinned to the same top and leading edges.
    m_textView->setTextContainerInset({});
    m_textView->setLineFragmentPadding(0);
    m_textView->setBackgroundColor(gfx::Color::clear());
    // The delegate reference is weak, so the field and the text view it owns do not keep each
    // other alive.
    m_textView->setDelegate(weakAs<AutoSizeTextView>());
    m_textView->setFont(font);
    m_textView->setTextColor(foundation::ColorUtilities::text1());
    m_textView->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(m_textView);

    m_placeholderLabel = ui::make<ui::Label>();
    m_placeholderLabel->setNumberOfLines(2);
    m_placeholderLabel->setFont(font);
    m_placeholderLabel->setTextColor(lightGrey());
    m_placeholderLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(m_placeholderLabel);

    m_clearButton = ui::make<ui::Button>();
    m_clearButton->setHidden(true);
    m_clearButton->setImage(ui::ImageAssets::named("ai_avatar_text_clear"), ui::ControlState::Normal);
    m_clearButton->addTarget(*this, &AutoSizeTextView::clearText, ui::ControlEvent::TouchUpInside);
    m_clearButton->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(m_clearButton);

    m_numberLabel = ui::make<ui::Label>();
    m_numberLabel->setTextColor(lightGrey());
    m_numberLabel->setFont(foundation::ScreenFonts::regular(kCountSize));
    m_numberLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(m_numberLabel);

    // A label's own size is one unbroken line; the layout below gives it the height its width needs.
    m_placeholderHeight = m_placeholderLabel->heightAnchor().constraintEqualToConstant(font.lineHeight());
    // The count is tied to the clear button alone, so it follows wherever the button is moved.
    // updateHeight later finds the text view's bottom constraint by its attribute and its first
    // item, so the text view has to stay on the left side of it.
    ui::Constraint::activate({
        m_textView->topAnchor().constraintEqualTo(topAnchor()),
        m_textView->leadingAnchor().constraintEqualTo(leadingAnchor()),
        m_textView->trailingAnchor().constraintEqualTo(trailingAnchor()),
        m_textView->bottomAnchor().constraintEqualTo(bottomAnchor(), -kBottomMargin),
        m_placeholderLabel->topAnchor().constraintEqualTo(topAnchor()),
        m_placeholderLabel->leadingAnchor().constraintEqualTo(leadingAnchor()),
        m_placeholderLabel->trailingAnchor().constraintEqualTo(trailingAnchor()),
        m_placeholderHeight,
        m_clearButton->widthAnchor().constraintEqualToConstant(kClearSide),
        m_clearButton->heightAnchor().constraintEqualToConstant(kClearSide),
        m_clearButton->bottomAnchor().constraintEqualTo(bottomAnchor(), kClearOverhang),
        m_clearButton->trailingAnchor().constraintEqualTo(trailingAnchor(), kClearOverhang),
        m_numberLabel->trailingAnchor().constraintEqualTo(m_clearButton->leadingAnchor(), -kCountGap),
        m_numberLabel->centerYAnchor().constraintEqualTo(m_clearButton->centerYAnchor()),
    });
}

void AutoSizeTextView::setPlaceholder(std::optional<std::string> placeholder) {
    m_placeholder = std::move(placeholder);
    if (m_placeholderLabel)
        m_placeholderLabel->setText(m_placeholder.value_or(std::string()));
}

// Puts the prompt into the text, adding commas only where the neighbour is not one already. With
// "cat" and the cursor at its end, "dog" goes in as ",dog"; with the cursor between the letters of
// "ab" it goes in as ",dog,". An empty prompt, or one that isPromptItem finds in the text, changes
// nothing and the delegate is not told.
void AutoSizeTextView::appendPrompt(std::string_view prompt) {
    if (prompt.empty() || !m_textView)
        return;
    const std::string& text = m_textView->text();
    if (isPromptItem(text, prompt))
        return;

    std::string insertion(prompt);
    if (m_textView->isFirstResponder()) {
        auto before = characterBeforeCursor();
        if (before && *before != ",")
            insertion.insert(0, ",");
        auto after = characterAfterCursor();
        if (after && *after != ",")
            insertion += ",";
    } else {
        // Outside editing the prompt goes at the end, whatever insertion point an earlier edit left:
        // the comma rule above only holds there.
        m_textView->setSelectedRange({text.size(), 0});
        if (!text.empty() && text.back() != ',')
            insertion.insert(0, ",");
    }
    // The text view reports the insertion as a change of its own; the delegate hears it once, below.
    m_appending = true;
    m_textView->insertText(insertion);
    m_appending = false;
    // The views are brought up to date first, so that a delegate reading the field's height
    // constraint finds the new value.
    updateViews();
    notifyDelegate();
}

// Steps back to a character boundary rather than by one byte, so a character of several bytes
// comes back whole. In "a,b" with the cursor at 2 the result is ","; at the start of the text
// there is none.
std::optional<std::string> AutoSizeTextView::characterBeforeCursor() const {
    if (!m_textView)
        return std::nullopt;
    const std::string& text = m_textView->text();
    std::size_t cursor = m_textView->selectedRange().location;
    if (cursor == 0 || cursor > text.size())
        return std::nullopt;
    std::size_t start = ui::previousCharacterBoundary(text, cursor);
    return text.substr(start, cursor - start);
}

// The same to the right: in "a,b" with the cursor at 1 the result is ",", and at the end of the
// text there is none.
std::optional<std::string> AutoSizeTextView::characterAfterCursor() const {
    if (!m_textView)
        return std::nullopt;
    const std::string& text = m_textView->text();
    std::size_t cursor = m_textView->selectedRange().location;
    if (cursor >= text.size())
        return std::nullopt;
    std::size_t end = ui::nextCharacterBoundary(text, cursor);
    return text.substr(cursor, end - cursor);
}

// With the text gone the count is zero, so updateViews hides the clear button itself, brings the
// placeholder back and lets the height fall to the least one.
void AutoSizeTextView::clearText() {
    if (m_textView)
        m_textView->setText("");
    updateViews();
    notifyDelegate();
}

// For text set by code: notifyDelegate is not called here, and a missing value is shown as empty
// text.
void AutoSizeTextView::showText(const std::optional<std::string>& text) {
    if (m_textView)
        m_textView->setText(text.value_or(std::string()));
    updateViews();
}

// The placeholder and the count with its button take turns: no characters shows the first, one or
// more shows the others. Checking the text view is enough for all of them, since setupViews makes
// them together.
void AutoSizeTextView::updateViews() {
    if (!m_textView)
        return;
    std::size_t count = ui::characterCount(m_textView->text());
    m_placeholderLabel->setHidden(count > 0);
    m_numberLabel->setHidden(count == 0);
    m_clearButton->setHidden(count == 0);
    m_numberLabel->setText(std::to_string(count));
    updateHeight();
}

// Take a least height of 40 and a bottom margin of 30 as an example. Text that needs 50 gives
// max(40, 80) = 80, and the text view ends 30 above the lower edge; text that needs 8 gives
// max(40, 38) = 40, and it reaches the edge. The greatest height is applied last, so it wins over
// the least one if the two conflict.
void AutoSizeTextView::updateHeight() {
    if (!m_textView)
        return;
    double height = m_minHeight;
    if (!m_textView->text().empty()) {
        // Measured at the text view's present width, so the result holds only until that width
        // changes; layoutSubviews therefore calls this method again.
        double fitting = m_textView->sizeThatFits({m_textView->bounds().width(), 0}).height;
        height = std::max(m_minHeight, fitting + kBottomMargin);
        if (m_maxHeight)
            height = std::min(height, *m_maxHeight);
    }
    // At the least height the text may use the whole field; the count and the button then lie over
    // its lower edge.
    double textBottom = m_minHeight < height ? -kBottomMargin : 0;
    // A copy: changing a constant does not touch the list, but the owner may.
    std::vector<std::shared_ptr<ui::Constraint>> own = constraints();
    // A height constraint in this view's own list is taken to be the field's. The placeholder's
    // has the same attribute and would be overwritten without the skip; the clear button's bottom
    // constraint is left alone because its first item is not a text view.
    for (const auto& constraint : own) {
        if (constraint == m_placeholderHeight)
            continue;
        if (constraint->firstAttribute() == ui::LayoutAttribute::Height) {
            constraint->setConstant(height);
        } else if (constraint->firstAttribute() == ui::LayoutAttribute::Bottom &&
                   std::dynamic_pointer_cast<ui::TextView>(constraint->firstItem())) {
            constraint->setConstant(textBottom);
        }
    }
}

bool AutoSizeTextView::becomeFirstResponder() {
    return m_textView && m_textView->becomeFirstResponder();
}

// For edits typed by the user the delegate hears first, so if it changes the text in that call,
// updateViews counts and measures the changed text. While appendPrompt inserts, this does nothing,
// as that method updates and reports by itself.
void AutoSizeTextView::textViewDidChange(ui::TextView&) {
    if (m_appending)
        return;
    notifyDelegate();
    updateViews();
}

// A new width wraps both texts differently, so both heights are worked out again, after the base
// class has done its layout. The placeholder's constraint is touched only for a height that is
// above zero and differs from the present one.
void AutoSizeTextView::layoutSubviews() {
    ui::View::layoutSubviews();
    updateHeight();
    if (m_placeholderLabel && m_placeholderHeight) {
        const double height = m_placeholderLabel->sizeThatFits({bounds().width(), 0}).height;
        if (height > 0 && height != m_placeholderHeight->constant())
            m_placeholderHeight->setConstant(height);
    }
}

void AutoSizeTextView::notifyDelegate() {
    if (auto delegate = m_delegate.lock())
        delegate->autoSizeTextViewDidChange(*this);
}

} // namespace ai
