/*
 * Parses the text of single attributes into numbers, matrices, colours and fragment names.
 * takeNumber is the base: it consumes a number from the front of a view and leaves the rest, so
 * callers decide what may follow. The callers trim the text first, step over separators between
 * numbers, and hand leftovers or unreadable input to refuse with the original text quoted. They
 * rely on refuse not returning, since they use the parsed value straight afterwards.
 */
#include "SvgModelReaderParts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>
#include <string_view>

// SvgModelReader: attribute values (numbers, transforms, colours, addresses).
namespace gfx::codec::modelreading {

// Finds the extent of the number by hand and then has from_chars convert exactly that stretch. On
// failure it returns nothing and leaves text untouched; on success text starts right behind the
// number. Digits are needed on at least one side of the point, so ".5" and "5." pass and "." does
// not. A second point ends the number, so ".5.5" yields two numbers in two calls.
std::optional<double> takeNumber(std::string_view& text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const std::size_t digitsStart = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    bool digits = i > digitsStart;
    if (i < text.size() && text[i] == '.') {
        ++i;
        const std::size_t fraction = i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        digits = digits || i > fraction;
    }
    if (!digits)
        return std::nullopt;
    // An e without digits behind it is not an exponent and stays in the text: "2em" gives 2 and
    // leaves "em". An exponent of more than four digits makes the whole number unreadable.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        const std::size_t exponent = j;
        while (j < text.size() && isDigit(text[j]) && j - exponent < 4)
            ++j;
        if (j > exponent && !(j < text.size() && isDigit(text[j])))
            i = j;
        else if (j > exponent)
            return std::nullopt;
    }
    // Not the C library's: its numbers follow the locale. (from_chars takes no leading '+'.)
    const std::size_t sign = text[0] == '+' ? 1 : 0;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data() + sign, text.data() + i, value);
    // A value outside the range of double is reported as an error by from_chars, so 1e999 is
    // refused here instead of becoming infinity.
    if (error != std::errc() || end != text.data() + i || !std::isfinite(value))
        return std::nullopt;
    text.remove_prefix(i);
    return value;
}

double bounded(double value, std::string_view what) {
    // Written as a negated comparison so that NaN, which fails every comparison, is refused as
    // well.
    if (!(std::abs(value) <= Model::kMaxNumber)) {
        char written[32];
        const auto end = std::to_chars(written, written + sizeof written, value).ptr;
        refuse(std::string(what) + " " + std::string(written, end) + " is beyond the model's bounds");
    }
    return value;
}

// The whole text must be one number. With length set, a px directly behind the number is dropped,
// so "12px" gives 12 while "12 px" is refused.
double number(std::string_view text, std::string_view what, bool length) {
    std::string_view rest = trimmed(text);
    const auto value = takeNumber(rest);
    if (length && rest == "px")
        rest = {};
    if (!value || !rest.empty())
        refuse(std::string(what) + " " + quoted(text) + " is not a plain number");
    return bounded(*value, what);
}

// The flag tells whether a percent sign was present. The value is not divided, so "50%" gives 50
// with true.
NumberOrPercent numberOrPercent(std::string_view text, std::string_view what) {
    std::string_view rest = trimmed(text);
    if (rest.ends_with('%')) {
        rest.remove_suffix(1);
        const auto value = takeNumber(rest);
        if (!value || !rest.empty())
            refuse(std::string(what) + " " + quoted(text) + " is not a plain number");
        return {*value, true};
    }
    return {number(text, what), false};
}

// Passes at most one comma with space around it. In "1,,2" the second comma stays in front and the
// next takeNumber fails on it.
void skipSeparators(std::string_view& text) {
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    if (!text.empty() && text.front() == ',')
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
}

// Separators are optional between numbers, so "1-2" reads as 1 and -2. points is the caller's
// running total and goes up by one per number, which also stops a long list while it is still
// being read.
std::vector<double> numberList(std::string_view text, std::string_view what, std::size_t& points) {
    std::vector<double> numbers;
    std::string_view rest = trimmed(text);
    while (!rest.empty()) {
        const auto value = takeNumber(rest);
        if (!value)
            refuse(std::string(what) + " " + quoted(text) + " is not a list of numbers");
        numbers.push_back(bounded(*value, what));
        if (++points > Model::kMaxPathPoints)
            refuse("the paths hold more than " + std::to_string(Model::kMaxPathPoints) + " points");
        skipSeparators(rest);
    }
    return numbers;
}

// Out-of-range values are clamped, not refused: "50%" gives 0.5 and "1.7" gives 1.
double opacity(std::string_view text, std::string_view what) {
    std::string_view rest = trimmed(text);
    const auto value = takeNumber(rest);
    double result = value.value_or(0);
    if (rest == "%")
        result /= 100;
    else if (!value || !rest.empty())
        refuse(std::string(what) + " " + quoted(text) + " is not a plain number");
    return std::clamp(result, 0.0, 1.0);
}

Matrix checkedMatrix(const Matrix& m, std::string_view text) {
    for (const double entry : {m.a, m.b, m.c, m.d, m.e, m.f})
        if (!(std::abs(entry) <= Model::kMaxNumber))
            refuse("the transform " + quoted(text) + " is beyond the model's bounds");
    return m;
}

// Multiplies the steps from left to right into one matrix, so the last one written is the first
// applied to a point. Blank text returns the starting Matrix unchanged.
Matrix transform(std::string_view text) {
    Matrix result;
    std::string_view rest = trimmed(text);
    constexpr double kRadians = 3.14159265358979323846 / 180;
    while (!rest.empty()) {
        const auto open = rest.find('(');
        const auto close = rest.find(')');
        if (open == std::string_view::npos || close == std::string_view::npos || close < open)
            refuse("the transform " + quoted(text) + " is not read");
        const std::string_view name = trimmed(rest.substr(0, open));
        std::string_view arguments = rest.substr(open + 1, close - open - 1);
        std::vector<double> v;
        arguments = trimmed(arguments);
        while (!arguments.empty()) {
            const auto value = takeNumber(arguments);
            // No accepted function takes more than six numbers, so a seventh is refused before it
            // is stored.
            if (!value || v.size() == 6)
                refuse("the transform " + quoted(text) + " is not read");
            v.push_back(bounded(*value, "a transform's number"));
            skipSeparators(arguments);
        }
        // The branches set only the entries that differ from the identity, which is what a default
        // Matrix has to be. Each name is tied to its permitted number of arguments, and any other
        // pairing is refused.
        Matrix step;
        if (name == "matrix" && v.size() == 6) {
            step = {v[0], v[1], v[2], v[3], v[4], v[5]};
        } else if (name == "translate" && (v.size() == 1 || v.size() == 2)) {
            step.e = v[0];
            step.f = v.size() == 2 ? v[1] : 0;
        } else if (name == "scale" && (v.size() == 1 || v.size() == 2)) {
            step.a = v[0];
            step.d = v.size() == 2 ? v[1] : v[0];
        } else if (name == "rotate" && (v.size() == 1 || v.size() == 3)) {
            const double c = std::cos(v[0] * kRadians), s = std::sin(v[0] * kRadians);
            const Matrix rotation{c, s, -s, c, 0, 0};
            // Turning about a point shifts it to the origin, rotates and shifts back, so rotate(90
            // 10 0) leaves (10, 0) in place.
            if (v.size() == 3)
                step = Matrix{1, 0, 0, 1, v[1], v[2]} * rotation * Matrix{1, 0, 0, 1, -v[1], -v[2]};
            else
                step = rotation;
        } else if (name == "skewX" && v.size() == 1 && std::abs(v[0]) < 89) {
            step.c = std::tan(v[0] * kRadians);
        } else if (name == "skewY" && v.size() == 1 && std::abs(v[0]) < 89) {
            step.b = std::tan(v[0] * kRadians);
        } else {
            refuse("the transform " + quoted(text) + " is not read");
        }
        // Checked after each step, because factors that are each within bounds can still multiply
        // to something beyond them.
        result = checkedMatrix(result * step, text);
        rest = rest.substr(close + 1);
        skipSeparators(rest);
    }
    return result;
}

std::optional<Model::Color> namedColor(std::string_view name) {
    // Allocated once and deliberately never destroyed, so lookups stay valid during program exit.
    // The keys view string literals, which live as long as the program.
    static const auto& kNames = *new const std::map<std::string_view, std::uint32_t>{
        {"black", 0x000000},   {"white", 0xffffff},   {"red", 0xff0000},    {"green", 0x008000},
        {"blue", 0x0000ff},    {"yellow", 0xffff00},  {"cyan", 0x00ffff},   {"aqua", 0x00ffff},
        {"magenta", 0xff00ff}, {"fuchsia", 0xff00ff}, {"gray", 0x808080},   {"grey", 0x808080},
        {"silver", 0xc0c0c0},  {"maroon", 0x800000},  {"olive", 0x808000},  {"lime", 0x00ff00},
        {"teal", 0x008080},    {"navy", 0x000080},    {"purple", 0x800080}, {"orange", 0xffa500},
    };
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), lowered);
    const auto found = kNames.find(lower);
    if (found == kNames.end())
        return std::nullopt;
    // The narrowing casts keep the low byte: for orange, 0xffa500, the shifts give 0xff and
    // 0xffa5, and the latter is cut to 0xa5.
    return Model::Color{std::uint8_t(found->second >> 16), std::uint8_t(found->second >> 8),
                        std::uint8_t(found->second)};
}

// An empty result means currentcolor, which the caller has to resolve; unreadable text is refused
// instead.
std::optional<Model::Color> color(std::string_view text) {
    const std::string_view value = trimmed(text);
    if (equalsLowered(value, "currentcolor"))
        return std::nullopt;
    if (value.starts_with('#') && (value.size() == 4 || value.size() == 7)) {
        int digits[6];
        for (std::size_t i = 1; i < value.size(); ++i)
            if ((digits[i - 1] = hexDigit(value[i])) < 0)
                refuse("the colour " + quoted(text) + " is not read");
        // In the short form a digit stands for itself doubled, which is a factor of 17: f gives 15
        // * 17 = 255 and 8 gives 136, or 0x88.
        if (value.size() == 4)
            return Model::Color{std::uint8_t(digits[0] * 17), std::uint8_t(digits[1] * 17),
                                std::uint8_t(digits[2] * 17)};
        return Model::Color{std::uint8_t(digits[0] * 16 + digits[1]),
                            std::uint8_t(digits[2] * 16 + digits[3]),
                            std::uint8_t(digits[4] * 16 + digits[5])};
    }
    if (value.starts_with("rgb(") && value.ends_with(')')) {
        // The length minus 5 takes off "rgb(" and the closing bracket: "rgb(1,2,3)" has 10
        // characters, leaving the 5 of "1,2,3".
        std::string_view rest = trimmed(value.substr(4, value.size() - 5));
        std::uint8_t channels[3];
        for (int i = 0; i < 3; ++i) {
            const auto channel = takeNumber(rest);
            if (!channel)
                refuse("the colour " + quoted(text) + " is not read");
            double scaled = *channel;
            if (!rest.empty() && rest.front() == '%') {
                rest.remove_prefix(1);
                scaled = scaled * 255 / 100;
            }
            // Clamping comes before the narrowing, so 300 becomes 255 and does not wrap. A channel
            // of 50% is 127.5 and rounds to 128.
            channels[i] = std::uint8_t(std::lround(std::clamp(scaled, 0.0, 255.0)));
            skipSeparators(rest);
        }
        if (!rest.empty())
            refuse("the colour " + quoted(text) + " is not read");
        return Model::Color{channels[0], channels[1], channels[2]};
    }
    if (auto named = namedColor(value))
        return named;
    refuse("the colour " + quoted(text) + " is not read");
}

// Returns the name behind the #, so "url(#a)" with inUrl set gives "a". The result is a view into
// text and must not outlive it.
std::string_view fragment(std::string_view text, bool inUrl) {
    std::string_view value = trimmed(text);
    if (inUrl) {
        if (!value.starts_with("url(") || !value.ends_with(')'))
            refuse("the address " + quoted(text) + " is not a url(#…) of the document");
        value = trimmed(value.substr(4, value.size() - 5));
        // Quotes are removed only as a matching pair; a lone one stays and fails the check for #
        // below.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
    }
    if (!value.starts_with('#') || value.size() < 2)
        refuse("the address " + quoted(text) + " is not a reference within the document");
    return value.substr(1);
}

} // namespace gfx::codec::modelreading
