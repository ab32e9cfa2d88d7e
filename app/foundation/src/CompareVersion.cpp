/*
 * Orders two dotted version strings by comparing their components as numbers from left to right;
 * the first difference decides. A missing component counts as 0, so "1.2" equals "1.2.0", and
 * "1.10" comes after "1.9".
 */
#include <foundation/CompareVersion.h>

#include <charconv>
#include <cstdint>
#include <vector>

namespace foundation {

namespace {

std::vector<std::string_view> components(std::string_view version) {
    std::vector<std::string_view> parts;
    while (true) {
        auto dot = version.find('.');
        // Without a dot, find gives npos and substr takes the rest. Empty text therefore still
        // yields one empty component, which numberOf reads as 0.
        parts.push_back(version.substr(0, dot));
        if (dot == std::string_view::npos)
            return parts;
        version.remove_prefix(dot + 1);
    }
}

// The whole text must be the number; anything else (letters, spaces, out of range) reads as 0.
std::int64_t numberOf(std::string_view text) {
    // from_chars accepts a minus but no plus, so the plus is removed here. "+-5" would then pass
    // as -5, hence the second check.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return 0;
    }
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return 0;
    return value;
}

} // namespace

int compareVersion(std::string_view a, std::string_view b) {
    auto left = components(a);
    auto right = components(b);
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        std::int64_t x = i < left.size() ? numberOf(left[i]) : 0;
        std::int64_t y = i < right.size() ? numberOf(right[i]) : 0;
        if (x < y)
            return -1;
        if (x > y)
            return 1;
    }
    return 0;
}

} // namespace foundation
