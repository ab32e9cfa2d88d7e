#pragma once

#include <gfx/AttributedString.h>
#include <gfx/Color.h>
#include <gfx/Point.h>
#include <gfx/Rect.h>
#include <gfx/Size.h>

#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

namespace gfx {

class Context;

// Lines of attributed text laid out within a size limit and an optional line limit, in points
// (origin at the top-left of the layout box). Lines break at word boundaries (characters for
// CharWrap or words longer than the width) and never hyphenate; lines that do not fit the
// height or line limit are left out (truncating modes end the last line with an ellipsis).
// Any thread; the text machinery is serialised internally.
class TextLayout {
public:
    static constexpr double unlimited = std::numeric_limits<double>::infinity();

    explicit TextLayout(AttributedString text, Size limit = {unlimited, unlimited}, int maximumLines = 0);
    ~TextLayout();
    TextLayout(TextLayout&&) noexcept;
    TextLayout& operator=(TextLayout&&) noexcept;

    const AttributedString& text() const { return m_text; }
    Size limit() const { return m_limit; }
    int maximumLines() const { return m_maximumLines; }

    // Widest line × height of the lines kept; zero for empty text.
    Size size() const;
    // Each kept line's box (alignment applied).
    std::vector<Rect> lineRects() const;
    int lineCount() const { return int(lineRects().size()); }
    // Baseline of the first line, from the top.
    double firstBaseline() const;
    // True when some text did not fit and was left out or ellipsised.
    bool isTruncated() const;
    // Characters that no font of the project holds: each is drawn as a box with its code in it.
    int unknownGlyphCount() const;

    // Draws the kept lines with the layout box's top-left at `origin`, honouring the context's
    // alpha, blend mode, shadow and text drawing mode.
    void draw(Context& context, Point origin) const;
    // The same, with every run, stroke, underline and strikethrough in `foreground` instead of the
    // run's own colours (one layout drawn in several colours).
    void draw(Context& context, Point origin, const Color& foreground) const;
    // Lays the text out within the rectangle's size and draws it there.
    static void draw(const AttributedString& text, Context& context, const Rect& rect, int maximumLines = 0);

    // Caret box (zero width) before the character at a byte index (the end for larger indices).
    Rect caretRect(std::size_t index) const;
    // The caret position (byte index) nearest to a point.
    std::size_t characterIndex(Point point) const;

    // Largest factor in [minimumScale, 1] by which every font can shrink so that the whole text
    // fits the limits without truncation; minimumScale when even that does not fit.
    double shrinkToFitScale(double minimumScale) const;
    // The same text with every font size multiplied by `factor`, laid out with the same limits.
    TextLayout scaled(double factor) const;

    static Size measure(const AttributedString& text, Size limit = {unlimited, unlimited},
                        int maximumLines = 0) {
        return TextLayout(text, limit, maximumLines).size();
    }

private:
    void drawLines(Context& context, Point origin, const Color* foreground) const;

    struct Impl;
    AttributedString m_text;
    Size m_limit;
    int m_maximumLines{0};
    std::unique_ptr<Impl> m_impl;
};

} // namespace gfx
