/*
 * Converts between the boolean, integer and real kinds and looks up dictionary entries, leaving
 * the stored value unchanged. Kinds with no conversion, such as strings, give nothing.
 */
#include <core/PropertyValue.h>

#include <cmath>
#include <limits>

namespace core {

std::optional<bool> PropertyValue::toBool() const {
    if (auto* b = asBool())
        return *b;
    if (auto* i = asInteger())
        return *i != 0;
    // NaN compares unequal to zero, so it counts as true here although toInteger() turns it into
    // 0.
    if (auto* r = asReal())
        return *r != 0.0;
    return std::nullopt;
}

std::optional<std::int64_t> PropertyValue::toInteger() const {
    if (auto* i = asInteger())
        return *i;
    if (auto* b = asBool())
        return *b ? 1 : 0;
    if (auto* r = asReal()) {
        // Saturate instead of invoking undefined behaviour on out-of-range reals.
        if (std::isnan(*r))
            return 0;
        // The literal is 2^63, one above the largest 64-bit integer, which a double cannot hold
        // exactly; hence >= and not >.
        if (*r >= 9.2233720368547758e18)
            return std::numeric_limits<std::int64_t>::max();
        if (*r <= -9.2233720368547758e18)
            return std::numeric_limits<std::int64_t>::min();
        // Truncates towards zero: -2.7 gives -2.
        return static_cast<std::int64_t>(*r);
    }
    return std::nullopt;
}

std::optional<double> PropertyValue::toReal() const {
    if (auto* r = asReal())
        return *r;
    if (auto* i = asInteger())
        return static_cast<double>(*i);
    if (auto* b = asBool())
        return *b ? 1.0 : 0.0;
    return std::nullopt;
}

// The pointer refers into this value, so it must not outlive the entry. Null means either no such
// key or not a dictionary.
const PropertyValue* PropertyValue::find(const std::string& key) const {
    auto* dictionary = asDictionary();
    if (!dictionary)
        return nullptr;
    auto found = dictionary->find(key);
    return found == dictionary->end() ? nullptr : &found->second;
}

} // namespace core
