/*
 * Edits text models by value: each function copies the given model, changes one part and returns
 * the copy, leaving the argument untouched. An absent model gives an absent result, so calls can
 * be chained without checks in between. For colours an absent argument clears the colour, while an
 * absent alpha, width, blur, offset or font value keeps what the model had. At the end, two
 * functions convert between a whole style and a model, one applying it and the other reading it
 * back.
 */
#include <text/TextModelEdits.h>

namespace text {

namespace {

// Keeps the difference between no colour and a colour: none stays none, which clears the part's
// colour in the callers.
std::optional<TextColorModel> partColor(const std::optional<panels::ColorModel>& color) {
    if (!color)
        return std::nullopt;
    return textColorModel(*color);
}

// Does the work for bold, italic, underline and strikethrough. Only the given bit is inserted or
// removed, so the other styles survive: switching italic off in bold italic text leaves bold.
std::optional<TextModel> withStyleBit(const std::optional<TextModel>& model, TextAlignStyleOptions bit,
                                      bool on) {
    if (!model)
        return std::nullopt;
    TextModel edited = *model;
    if (on)
        edited.align.style.insert(bit);
    else
        edited.align.style.remove(bit);
    return edited;
}

// The panels' colour record for a colour of the model; nothing for none or an empty hex list.
std::optional<panels::ColorModel> colorModel(const std::optional<TextColorModel>& color) {
    // The empty list has to count as none because modelWithTextColor stores a missing text colour
    // in just that form.
    if (!color || color->hexs.empty())
        return std::nullopt;
    panels::ColorModel model;
    model.hexs = color->hexs;
    model.orientation = color->orientation;
    return model;
}

} // namespace

// A colour without an orientation gets 1, and one without a hex list gets an empty list.
TextColorModel textColorModel(const panels::ColorModel& color) {
    return {color.orientation.value_or(1), color.hexs.value_or(std::vector<std::string>{})};
}

// The two values are independent: passing only a size of 24 changes the size and keeps the font
// name.
std::optional<TextModel> modelWithFont(const std::optional<TextModel>& model,
                                       std::optional<std::string> fontName, std::optional<double> fontSize) {
    if (!model)
        return std::nullopt;
    TextModel edited = *model;
    if (fontName)
        edited.fontName = std::move(*fontName);
    if (fontSize)
        edited.fontSize = *fontSize;
    return edited;
}

std::optional<TextModel> modelWithTextColor(const std::optional<TextModel>& model,
                                            const std::optional<panels::ColorModel>& color,
                                            std::optional<double> alpha) {
    if (!model)
        return std::nullopt;
    TextModel edited = *model;
    // Unlike the other parts, the text gets a colour record even for none: orientation 1 and no
    // hex values. colorModel turns it back into none.
    edited.text.color = color ? textColorModel(*color) : TextColorModel{1, {}};
    if (alpha)
        edited.text.alpha = *alpha;
    return edited;
}

std::optional<TextModel> modelWithBackground(const std::optional<TextModel>& model,
                                             const std::optional<panels::ColorModel>& color,
                                             std::optional<double> alpha) {
    if (!model)
        return std::nullopt;
    TextModel edited = *model;
    // No colour removes the background colour, yet the alpha stays unless a new one is given, so a
    // colour chosen later can pick it up again.
    edited.background.color = partColor(color);
    if (alpha)
        edited.background.alpha = *alpha;
    return edited;
}

std::optional<TextModel> modelWithOutline(const std::optional<TextModel>& model,
                                          const std::optional<panels::ColorModel>& color,
                                          std::optional<double> width) {
    if (!model)
        return std::nullopt;
    TextModel edited = *model;
    edited.outline.color = partColor(color);
    if (width)
        edited.outline.width = *width;
    return edited;
}

// Alpha, blur and offset can each be left out, but the offset's two components are replaced
// together.
std::optional<TextModel> modelWithShadow(const std::optional<TextModel>& model,
                                         const std::optional<panels::ColorModel>& color,
                                         std::optional<double> alpha, std::optional<double> blur,
                                         std::optional<gfx::Size> offset) {
    if (!model)
        return std::nullopt;
    TextModel edited = *model;
    edited.shadow.color = partColor(color);
    if (alpha)
        edited.shadow.alpha = *alpha;
    if (blur)
        edited.shadow.blur = *blur;
    if (offset) {
        edited.shadow.offsetX = offset->width;
        edited.shadow.offsetY = offset->height;
    }
    return edited;
}

std::optional<TextModel> modelWithBold(const std::optional<TextModel>& model, bool on) {
    return withStyleBit(model, TextAlignStyleOptions::bold(), on);
}

std::optional<TextModel> modelWithItalic(const std::optional<TextModel>& model, bool on) {
    return withStyleBit(model, TextAlignStyleOptions::italic(), on);
}

std::optional<TextModel> modelWithUnderline(const std::optional<TextModel>& model, bool on) {
    return withStyleBit(model, TextAlignStyleOptions::underline(), on);
}

std::optional<TextModel> modelWithStrikethrough(const std::optional<TextModel>& model, bool on) {
    return withStyleBit(model, TextAlignStyleOptions::strikethrough(), on);
}

std::optional<TextModel> modelWithAlignment(const std::optional<TextModel>& model, int alignment) {
    if (!model)
        return std::nullopt;
    TextModel edited = *model;
    edited.align.alignment = alignment;
    return edited;
}

std::optional<TextModel> modelWithWordSpace(const std::optional<TextModel>& model, double kern) {
    if (!model)
        return std::nullopt;
    TextModel edited = *model;
    edited.align.kern = kern;
    return edited;
}

std::optional<TextModel> modelWithLineSpace(const std::optional<TextModel>& model, double lineSpacing) {
    if (!model)
        return std::nullopt;
    TextModel edited = *model;
    edited.align.lineSpacing = lineSpacing;
    return edited;
}

// Lays a complete style over the model, one part after another. What the style leaves out is reset
// rather than kept, apart from some numbers: a style holding only a text colour clears the
// background, outline and shadow colours but leaves their alpha, width, blur and offset. Font name
// and size are not touched.
std::optional<TextModel> applyTextStyle(const std::optional<TextModel>& model, const TextStyleModel& style) {
    const auto& fill = style.textColor;
    auto edited = modelWithTextColor(model, fill ? std::optional(fill->color) : std::nullopt,
                                     fill ? std::optional(fill->alpha) : std::nullopt);
    const auto& background = style.backgroundColor;
    edited = modelWithBackground(edited, background ? background->color : std::nullopt,
                                 background ? std::optional(background->alpha) : std::nullopt);
    const auto& outline = style.outline;
    edited = modelWithOutline(edited, outline ? outline->color : std::nullopt,
                              outline ? std::optional(outline->width) : std::nullopt);
    const auto& shadow = style.shadow;
    edited = modelWithShadow(edited, shadow ? shadow->color : std::nullopt,
                             shadow ? std::optional(shadow->alpha) : std::nullopt,
                             shadow ? std::optional(shadow->blur) : std::nullopt,
                             shadow ? std::optional(shadow->offset) : std::nullopt);
    // An unset flag counts as off, so bold text loses its bold under a style that does not mention
    // it.
    edited = modelWithBold(edited, style.bold.value_or(false));
    edited = modelWithItalic(edited, style.italic.value_or(false));
    edited = modelWithUnderline(edited, style.underLine.value_or(false));
    edited = modelWithStrikethrough(edited, style.middleLine.value_or(false));
    // The earlier steps return nothing only when the model itself was absent, so the fallback is
    // then empty as well and the result stays absent. An unset alignment becomes 1.
    edited = modelWithAlignment(edited ? edited : model, style.alignment.value_or(1));
    edited = modelWithLineSpace(edited, style.lineSpace.value_or(0));
    // Unset line and word spacing go back to 0 instead of keeping the model's values.
    return modelWithWordSpace(edited, style.wordSpace.value_or(0));
}

// Reads a model back into a style, in the form applyTextStyle takes. Alignment, the four flags and
// both spacings are filled in for every model, whereas the coloured parts depend on having a
// colour.
std::optional<TextStyleModel> makeTextStyleModel(const std::optional<TextModel>& model) {
    if (!model)
        return std::nullopt;
    TextStyleModel style;
    // A part without a colour is left out whole, along with its numbers: an outline of width 2 but
    // no colour gives a style with no outline.
    if (auto fill = colorModel(model->text.color))
        style.textColor = TextStyleModel::TextColor{*fill, model->text.alpha};
    if (auto background = colorModel(model->background.color))
        style.backgroundColor = TextStyleModel::BackgroundColor{background, model->background.alpha};
    if (auto outline = colorModel(model->outline.color))
        style.outline = TextStyleModel::Outline{outline, model->outline.width};
    if (auto shadow = colorModel(model->shadow.color))
        style.shadow = TextStyleModel::Shadow{shadow, model->shadow.alpha, model->shadow.blur,
                                              gfx::Size{model->shadow.offsetX, model->shadow.offsetY}};
    const TextAlignTableModel& align = model->align;
    style.alignment = align.alignment;
    style.bold = align.style.contains(TextAlignStyleOptions::bold());
    style.italic = align.style.contains(TextAlignStyleOptions::italic());
    style.underLine = align.style.contains(TextAlignStyleOptions::underline());
    style.middleLine = align.style.contains(TextAlignStyleOptions::strikethrough());
    style.wordSpace = align.kern;
    style.lineSpace = align.lineSpacing;
    return style;
}

} // namespace text
