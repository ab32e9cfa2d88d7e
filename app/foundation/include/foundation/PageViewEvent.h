#pragma once

#include <foundation/EventAnalytics.h>
#include <foundation/FixedString.h>

#include <string>
#include <string_view>

namespace foundation {

// A page view whose only field is its content: sent once per content inside the open flow of its
// type, under `Name` (by default the type's own name).
template <FixedString TypeName, FixedString Name = TypeName> struct PageViewEvent {
    static constexpr std::string_view typeName = TypeName;
    static constexpr bool notRepeatingPV = true;

    std::string content;

    std::string name() const { return std::string(std::string_view(Name)); }
    bool operator==(const PageViewEvent&) const = default;

    // Starts a fresh flow of this type, dropping whatever it held.
    static void resetPageViews() { EventAnalytics::resetPageViews<PageViewEvent>(); }
};

} // namespace foundation
