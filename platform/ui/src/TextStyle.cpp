/*
 * Turns a view-wide text style into run attributes, with the text colour already resolved.
 */
#include <ui/TextStyle.h>

namespace ui {

gfx::TextAttributes TextStyle::attributes() const {
    gfx::TextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = resolvedTextColor();
    attributes.paragraphStyle.alignment = alignment;
    return attributes;
}

} // namespace ui
