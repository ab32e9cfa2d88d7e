#pragma once

#include <ui/TextViewDelegate.h>
#include <ui/View.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ui {
class Button;
class Label;
class TextView;
} // namespace ui

namespace ai {

class AutoSizeTextViewDelegate;

// The prompt field of the AI prompt pages: a text that does not scroll unless its owner turns scrolling
// on, a grey placeholder while it is empty, and while it is not, a character count and a clear button in
// the lower right corner. The field grows with its text between minHeight and maxHeight by changing the
// constant of its own height constraint, which the owner must give it; once it is taller than
// minHeight, the text keeps 28 points free at the bottom for the count and the button. A prompt chosen
// from the chips is appended as a comma-separated item. The delegate hears every change of the text.
// Create with ui::make<AutoSizeTextView>(); main thread only.
class AutoSizeTextView : public ui::View, public ui::TextViewDelegate {
public:
    using ui::View::View;

    // Height while the text is empty, and the least height.
    double minHeight() const { return m_minHeight; }
    void setMinHeight(double height) { m_minHeight = height; }
    // The greatest height; none: unbounded. Call updateHeight() after changing it.
    const std::optional<double>& maxHeight() const { return m_maxHeight; }
    void setMaxHeight(std::optional<double> height) { m_maxHeight = height; }

    std::weak_ptr<AutoSizeTextViewDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<AutoSizeTextViewDelegate> delegate) { m_delegate = std::move(delegate); }

    // Copied into the placeholder label on every set.
    const std::optional<std::string>& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::optional<std::string> placeholder);

    const std::shared_ptr<ui::Button>& clearButton() const { return m_clearButton; }
    const std::shared_ptr<ui::Label>& numberLabel() const { return m_numberLabel; }
    // The owner may turn its scrolling on; after setting its text it calls updateViews().
    const std::shared_ptr<ui::TextView>& textView() const { return m_textView; }
    const std::shared_ptr<ui::Label>& placeholderLabel() const { return m_placeholderLabel; }

    // Builds the subviews and their constraints (from construction).
    virtual void setupViews();
    // Adds `prompt` as an item of the comma-separated text, at the insertion point while editing, at the
    // end otherwise, unless it is empty or already one of the items (compared without surrounding
    // white space). No blank follows a comma.
    virtual void appendPrompt(std::string_view prompt);
    // The character just before (after) the insertion point or the start (end) of the selection; none at
    // the start (end) of the text or while nothing is selected.
    virtual std::optional<std::string> characterBeforeCursor() const;
    virtual std::optional<std::string> characterAfterCursor() const;
    // The clear button's action.
    virtual void clearText();
    // Placeholder, count and clear button for the current text, then the height.
    virtual void updateViews();
    // Replaces the text with `text` (empty for none), then updateViews().
    void showText(const std::optional<std::string>& text);
    // Sets the height constraint for the current text, and the text's bottom margin.
    virtual void updateHeight();

    // Editing starts in the text.
    bool becomeFirstResponder() override;

    // The inner text view's delegate.
    void textViewDidChange(ui::TextView& textView) override;

    // Room kept below the text for the count and the clear button once the field has grown.
    static constexpr double kBottomMargin = 28;

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    void notifyDelegate();

    double m_minHeight{16};
    std::optional<double> m_maxHeight;
    std::weak_ptr<AutoSizeTextViewDelegate> m_delegate;
    std::optional<std::string> m_placeholder;
    std::shared_ptr<ui::Button> m_clearButton;
    std::shared_ptr<ui::Label> m_numberLabel;
    std::shared_ptr<ui::TextView> m_textView;
    std::shared_ptr<ui::Label> m_placeholderLabel;
    // The placeholder's height for its text at the field's width (both of its lines).
    std::shared_ptr<ui::Constraint> m_placeholderHeight;
    // Set while appendPrompt() inserts its text.
    bool m_appending{false};
};

} // namespace ai
