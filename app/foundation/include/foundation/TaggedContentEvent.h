#pragma once

#include <foundation/FixedString.h>

#include <string>
#include <string_view>

namespace foundation {

// A click event that also goes out once, as "<type name>_New", the first time a new user sends it.
// Senders leave `isNewUser` false; only the analytics' own copy sets it.
template <FixedString TypeName> struct TaggedContentEvent {
    static constexpr std::string_view typeName = TypeName;

    std::string content;
    bool isNewUser{false};

    std::string name() const {
        std::string name(typeName);
        if (isNewUser)
            name += "_New";
        return name;
    }
    bool operator==(const TaggedContentEvent&) const = default;
};

} // namespace foundation
