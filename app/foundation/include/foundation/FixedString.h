#pragma once

#include <cstddef>
#include <string_view>

namespace foundation {

// A string literal usable as a template argument, so that an event type can carry its own name.
template <std::size_t N> struct FixedString {
    char text[N]{};

    constexpr FixedString(const char (&literal)[N]) {
        for (std::size_t i = 0; i < N; ++i)
            text[i] = literal[i];
    }
    constexpr operator std::string_view() const { return {text, N - 1}; }
};

} // namespace foundation
