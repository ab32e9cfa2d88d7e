/*
 * Walks a view tree depth first and returns the text of each label that holds a character its
 * layout has no glyph for, a parent before its subviews.
 */
#include <testkit/MissingGlyphs.h>

#include <ui/Label.h>
#include <ui/View.h>

#include <gfx/TextLayout.h>

namespace testkit {

namespace {

// Visibility is not looked at, so a hidden label is reported too.
void collect(const ui::View& view, std::vector<std::string>& found) {
    if (const auto* label = dynamic_cast<const ui::Label*>(&view)) {
        const gfx::AttributedString text = label->effectiveText();
        if (!text.string().empty() && gfx::TextLayout(text).unknownGlyphCount() > 0)
            found.push_back(text.string());
    }
    for (const auto& subview : view.subviews())
        collect(*subview, found);
}

} // namespace

std::vector<std::string> textsWithMissingGlyphs(const ui::View& root) {
    std::vector<std::string> found;
    collect(root, found);
    return found;
}

} // namespace testkit
