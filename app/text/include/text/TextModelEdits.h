#pragma once

#include <text/Style/TextStyleModel.h>
#include <text/TextModel.h>

#include <panels/ColorModel.h>

#include <gfx/Size.h>

#include <optional>
#include <string>

namespace text {

// The edits the text editing screen makes: each copies `model` with the fields of one kind of change
// replaced, and gives nothing without a starting model. A value left out keeps the model's, except
// where a function says otherwise. Pure functions; any thread.

// A reported colour as the text model keeps it: no orientation becomes 1, no hex list an empty one.
TextColorModel textColorModel(const panels::ColorModel& color);

std::optional<TextModel> modelWithFont(const std::optional<TextModel>& model,
                                       std::optional<std::string> fontName, std::optional<double> fontSize);
// No colour gives an empty colour list (drawn white): a text always has a colour.
std::optional<TextModel> modelWithTextColor(const std::optional<TextModel>& model,
                                            const std::optional<panels::ColorModel>& color,
                                            std::optional<double> alpha);
// For these three no colour removes the part's colour.
std::optional<TextModel> modelWithBackground(const std::optional<TextModel>& model,
                                             const std::optional<panels::ColorModel>& color,
                                             std::optional<double> alpha);
std::optional<TextModel> modelWithOutline(const std::optional<TextModel>& model,
                                          const std::optional<panels::ColorModel>& color,
                                          std::optional<double> width);
// The offset's width is the horizontal and its height the vertical offset; both stay without one.
std::optional<TextModel> modelWithShadow(const std::optional<TextModel>& model,
                                         const std::optional<panels::ColorModel>& color,
                                         std::optional<double> alpha, std::optional<double> blur,
                                         std::optional<gfx::Size> offset);
// Each sets or clears its one attribute bit.
std::optional<TextModel> modelWithBold(const std::optional<TextModel>& model, bool on);
std::optional<TextModel> modelWithItalic(const std::optional<TextModel>& model, bool on);
std::optional<TextModel> modelWithUnderline(const std::optional<TextModel>& model, bool on);
std::optional<TextModel> modelWithStrikethrough(const std::optional<TextModel>& model, bool on);
// 0 left, 1 centre, 2 right.
std::optional<TextModel> modelWithAlignment(const std::optional<TextModel>& model, int alignment);
std::optional<TextModel> modelWithWordSpace(const std::optional<TextModel>& model, double kern);
std::optional<TextModel> modelWithLineSpace(const std::optional<TextModel>& model, double lineSpacing);

// A whole style, the edits chained in the order text colour, background, outline, shadow, the four
// attributes (absent counts as off), then alignment (centre when absent), line and word spacing (0 when
// absent). The colours a style lacks are removed; the alphas, widths, blur and offsets of those parts
// stay.
std::optional<TextModel> applyTextStyle(const std::optional<TextModel>& model, const TextStyleModel& style);

// The style panel's starting state for a text: the colour parts only where the model has a colour with
// at least one hex string, the attributes always present.
std::optional<TextStyleModel> makeTextStyleModel(const std::optional<TextModel>& model);

} // namespace text
