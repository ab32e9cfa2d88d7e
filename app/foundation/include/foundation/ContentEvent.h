#pragma once

#include <foundation/FixedString.h>

#include <string>
#include <string_view>

namespace foundation {

// An analytics event whose only field is its content, sent under `Name` (by default the type's own
// name).
template <FixedString TypeName, FixedString Name = TypeName> struct ContentEvent {
    static constexpr std::string_view typeName = TypeName;

    std::string content;

    std::string name() const { return std::string(std::string_view(Name)); }
    bool operator==(const ContentEvent&) const = default;
};

} // namespace foundation
