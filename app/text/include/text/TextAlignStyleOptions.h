/*
 * Packs text attributes into one int, a bit for each, so that joining, testing and removing them
 * are plain bitwise operations. insert and remove change the set in place, while the other
 * operations return a new value or a bool.
 */
#pragma once

#include <initializer_list>

namespace text {

// Attribute options of a text: a set over the bits below.
struct TextAlignStyleOptions {
    int rawValue{0};

    static constexpr TextAlignStyleOptions bold() { return {1}; }
    static constexpr TextAlignStyleOptions italic() { return {2}; }
    static constexpr TextAlignStyleOptions underline() { return {4}; }
    static constexpr TextAlignStyleOptions strikethrough() { return {8}; }

    static constexpr TextAlignStyleOptions of(std::initializer_list<TextAlignStyleOptions> members) {
        TextAlignStyleOptions set;
        for (auto member : members)
            set.rawValue |= member.rawValue;
        return set;
    }

    constexpr bool isEmpty() const { return rawValue == 0; }
    // Every bit of other must be present: a set of 5 (bold and underline) contains 4 but not 6, as
    // 5 & 6 is 4. An empty other is contained in any set, even an empty one.
    constexpr bool contains(TextAlignStyleOptions other) const {
        return (rawValue & other.rawValue) == other.rawValue;
    }
    constexpr TextAlignStyleOptions unionWith(TextAlignStyleOptions other) const {
        return {rawValue | other.rawValue};
    }
    constexpr TextAlignStyleOptions intersection(TextAlignStyleOptions other) const {
        return {rawValue & other.rawValue};
    }
    constexpr TextAlignStyleOptions symmetricDifference(TextAlignStyleOptions other) const {
        return {rawValue ^ other.rawValue};
    }
    constexpr bool isSubset(TextAlignStyleOptions other) const { return other.contains(*this); }
    constexpr bool isSuperset(TextAlignStyleOptions other) const { return contains(other); }
    constexpr void insert(TextAlignStyleOptions other) { rawValue |= other.rawValue; }
    // Bits of other that are already clear stay clear, where symmetricDifference would set them.
    constexpr void remove(TextAlignStyleOptions other) { rawValue &= ~other.rawValue; }

    constexpr bool operator==(const TextAlignStyleOptions&) const = default;
};

} // namespace text
