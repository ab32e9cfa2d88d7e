#pragma once

#include <materials/Font/FontModel.h>

#include <cstddef>
#include <string>

namespace text {

// The name a person reads for a font of the list, family then style, words apart: "DejaVu Sans Mono",
// "DejaVu Serif Bold". A face the program knows (built in, or registered in this run) names itself
// ("SFUIText-Semibold" is drawn with Inter: "Inter Semibold"); any other is read from its PostScript name
// (fontName, else packageID), split into words where its package identifier ("dejavu_sans_mono") puts
// them, else at each capital that follows a small letter. Empty when the entry names nothing. A name's
// worth at most: past kMaxDisplayCharacters characters the rest gives way to "…", whatever length the
// font file or the list gave the name (the label would otherwise lay out all of it).
std::string fontDisplayName(const materials::FontModel& font);

inline constexpr std::size_t kMaxDisplayCharacters = 64;

} // namespace text
