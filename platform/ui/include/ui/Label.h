#pragma once

#include <ui/View.h>

#include <gfx/AttributedString.h>
#include <gfx/Color.h>
#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

#include <optional>
#include <string>

namespace ui {

// Read-only text: a plain string in one font and colour, or attributed text.
// Lines wrap and truncate as the line break mode says, up to numberOfLines
// (0: no limit); the text is centred vertically in its rectangle. With
// adjustsFontSizeToFitWidth, the fonts shrink (down to minimumScaleFactor of
// their size) until the text fits. Labels ignore touches by default.
// Create with make<Label>().
class Label : public View {
public:
    using View::View;

    // Setting the text drops attributed text; the attributed text's string is
    // the text.
    const std::string& text() const;
    void setText(std::string text);
    // Attributes missing from a run (font, colour) take the label's.
    const std::optional<gfx::AttributedString>& attributedText() const { return m_attributedText; }
    void setAttributedText(std::optional<gfx::AttributedString> text);

    // Setting these also restyles attributed text as a whole.
    const gfx::Font& font() const { return m_font; }
    void setFont(gfx::Font font);
    // Kept as given (dynamic colours resolve when drawn); defaults to black in
    // light appearance and white in dark.
    const gfx::Color& textColor() const { return m_textColor; }
    void setTextColor(gfx::Color color);
    gfx::TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(gfx::TextAlignment alignment);
    gfx::LineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(gfx::LineBreakMode mode);

    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int lines);

    bool adjustsFontSizeToFitWidth() const { return m_adjustsFontSize; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    // The smallest fraction of the font size shrinking may reach (0: no shrinking).
    double minimumScaleFactor() const { return m_minimumScaleFactor; }
    void setMinimumScaleFactor(double factor);

    // The text as drawn: the label's attributes applied to every run.
    gfx::AttributedString effectiveText() const;
    // Whether the last drawing left text out or ellipsised it, after any shrinking to fit: the reader
    // did not see the whole text. False until the label draws; a new text counts once it is drawn.
    bool isTruncated() const { return m_truncated; }

    // The size the text needs within `size.width` (0 or less: no limit),
    // honouring numberOfLines, rounded up to whole points; zero when empty.
    gfx::Size sizeThatFits(gfx::Size size) const override;
    // The size of the text on unbounded width, with the line limit.
    gfx::Size intrinsicContentSize() const override;

    // The rectangle the text occupies in `bounds` with at most `lines` lines
    // (0: no limit): the text's size, placed at the bounds' origin.
    virtual gfx::Rect textRect(const gfx::Rect& bounds, int lines) const;

protected:
    void initialize() override;
    void draw(gfx::Context& context, const gfx::Rect& rect) override;
    // Draws the text laid out in `rect`, vertically centred there. Override
    // to move or inset the text; the base draws what it is given.
    virtual void drawText(gfx::Context& context, const gfx::Rect& rect);
    void traitCollectionDidChange(const TraitCollection& previous) override;

private:
    void textDidChange();
    gfx::TextAttributes baseAttributes() const;

    std::string m_text;
    std::optional<gfx::AttributedString> m_attributedText;
    gfx::Font m_font{gfx::Font::systemFont(17)};
    gfx::Color m_textColor;
    gfx::TextAlignment m_alignment{gfx::TextAlignment::Natural};
    gfx::LineBreakMode m_lineBreakMode{gfx::LineBreakMode::TruncateTail};
    int m_numberOfLines{1};
    bool m_adjustsFontSize{false};
    double m_minimumScaleFactor{0};
    bool m_truncated{false};
};

} // namespace ui
