#pragma once

#include <materials/Font/FontModel.h>

#include <string>

namespace text {

// The name a person reads for a font of the list, family then style, words apart: "DejaVu Sans Mono",
// "DejaVu Serif Bold". A face the program knows (built in, or registered in this run) names itself
// ("SFUIText-Semibold" is drawn with Inter: "Inter Semibold"); any other is read from its PostScript name
// (fontName, else packageID), split into words where its package identifier ("dejavu_sans_mono") puts
// them, else at each capital that follows a small letter. Empty when the entry names nothing.
std::string fontDisplayName(const materials::FontModel& font);

} // namespace text
