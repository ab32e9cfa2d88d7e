/*
 * Starts a text model with the system font's PostScript name as its font.
 */
#include <text/TextModel.h>

#include <gfx/Font.h>

namespace text {

TextModel::TextModel() : fontName(gfx::Font::systemFont(10).postScriptName()) {}

} // namespace text
