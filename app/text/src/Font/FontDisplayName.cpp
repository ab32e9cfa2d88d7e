/*
 * Works out the name a font is shown under and cuts it to a display length. displayName picks an
 * identifying name from the model and asks gfx for the face; a face that loads gives family,
 * weight and slant. When none loads, fromPostScriptName spaces out the raw name instead,
 * preferring the word breaks of the package identifier over its own guess from capitals. Both
 * routes end in cutToAName, and a model with neither name gives an empty string.
 */
#include <text/Font/FontDisplayName.h>

#include <gfx/Font.h>

#include <cctype>
#include <optional>
#include <string_view>
#include <vector>

namespace text {

namespace {

// Any size will do: only the face's names are read.
constexpr double kLookupSize = 12;

// The cast to unsigned char here and in the helpers below is needed because char may be signed,
// and the cctype functions are undefined for negative values other than EOF.
bool isLower(char c) {
    return std::islower(static_cast<unsigned char>(c)) != 0;
}
bool isUpper(char c) {
    return std::isupper(static_cast<unsigned char>(c)) != 0;
}
bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}
char lowered(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Regular gives an empty word, which append drops, so a regular face shows as its family alone.
const char* styleName(gfx::Font::Weight weight) {
    switch (weight) {
    case gfx::Font::Weight::UltraLight:
        return "Ultralight";
    case gfx::Font::Weight::Thin:
        return "Thin";
    case gfx::Font::Weight::Light:
        return "Light";
    case gfx::Font::Weight::Regular:
        return "";
    case gfx::Font::Weight::Medium:
        return "Medium";
    case gfx::Font::Weight::Semibold:
        return "Semibold";
    case gfx::Font::Weight::Bold:
        return "Bold";
    case gfx::Font::Weight::Heavy:
        return "Heavy";
    case gfx::Font::Weight::Black:
        return "Black";
    }
    return "";
}

// Ignoring empty words keeps double and trailing spaces out of the result.
void append(std::string& text, std::string_view word) {
    if (word.empty())
        return;
    if (!text.empty())
        text += ' ';
    text += word;
}

// The parts of `text` between `separators`, none empty.
std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
    // The views point into the caller's text, which must outlive them.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        // With no separator left, npos becomes text.size(), so the last part is taken and the next
        // start, size + 1, ends the loop.
        const std::size_t end = std::min(text.find_first_of(separators, start), text.size());
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// `letters` cut into words of the lengths of `words`, when they spell it (case aside).
std::optional<std::string> spacedLike(std::string_view letters, const std::vector<std::string_view>& words) {
    // For example, "OpenSansBold" with the words open, sans, bold has 12 letters on both sides and
    // gives "Open Sans Bold", keeping the capitals of `letters`. Equal totals also keep the
    // indexing below in range.
    std::size_t length = 0;
    for (auto word : words)
        length += word.size();
    if (words.empty() || length != letters.size())
        return std::nullopt;
    std::string spaced;
    std::size_t at = 0;
    for (auto word : words) {
        for (std::size_t i = 0; i < word.size(); ++i)
            if (lowered(letters[at + i]) != lowered(word[i]))
                return std::nullopt;
        append(spaced, letters.substr(at, word.size()));
        at += word.size();
    }
    return spaced;
}

// A new word at each capital after a small letter or a digit, and at the last capital of a run that a
// small letter follows ("SFUIText" → "SFUI Text").
std::string spacedAtCapitals(std::string_view word) {
    std::string spaced;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        if (i > 0 && isUpper(c)) {
            const char before = word[i - 1];
            // False at the last character, so a closing run stays whole: "TextUI" becomes "Text
            // UI".
            const bool next = i + 1 < word.size() && isLower(word[i + 1]);
            if (isLower(before) || isDigit(before) || (isUpper(before) && next))
                spaced += ' ';
        }
        spaced += c;
    }
    return spaced;
}

// The separators are dropped before comparing, so the name and the identifier may be divided
// differently and still match. Without a match, each part is split at its capitals.
std::string fromPostScriptName(std::string_view name, const std::optional<std::string>& identifier) {
    const auto parts = split(name, "-_ ");
    std::string letters;
    for (auto part : parts)
        letters += part;
    if (identifier) {
        if (auto spaced = spacedLike(letters, split(*identifier, "_- ")))
            return *spaced;
    }
    std::string spaced;
    for (auto part : parts)
        append(spaced, spacedAtCapitals(part));
    return spaced;
}

// At most kMaxDisplayCharacters characters of `name` (UTF-8), then "…" when some were left out.
std::string cutToAName(std::string name) {
    // The cut falls only on a byte that starts a character, as UTF-8 continuation bytes have the
    // form 10xxxxxx. A name of exactly the limit comes back unchanged; a cut one has the limit
    // plus the ellipsis.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const bool starts = (static_cast<unsigned char>(name[i]) & 0xC0) != 0x80;
        if (starts && characters++ == kMaxDisplayCharacters) {
            name.resize(i);
            return name + "…";
        }
    }
    return name;
}

std::string displayName(const materials::FontModel& font) {
    const bool builtIn = font.activeType == -1;
    // Built-in fonts are looked up by packageID and others by fontName; the line after falls back
    // to packageID when that is unset.
    const auto& postScript = builtIn && font.packageID ? font.packageID : font.fontName;
    const auto& name = postScript ? postScript : font.packageID;
    if (!name)
        return {};
    if (auto face = gfx::Font::named(*name, kLookupSize)) {
        std::string display = face->family();
        append(display, styleName(face->weight()));
        if (face->isItalic())
            append(display, "Italic");
        return display;
    }
    return fromPostScriptName(*name, font.packageID);
}

} // namespace

std::string fontDisplayName(const materials::FontModel& font) {
    return cutToAName(displayName(font));
}

} // namespace text
