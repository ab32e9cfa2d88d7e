#pragma once

#include <foundation/EventAnalytics.h>

#include <string>
#include <string_view>

namespace foundation {

// A page view of the AI background feature. Its name is stored ("AI_BGPV" from every sender); views
// are de-duplicated by that name and the content.
struct AIBGPV {
    static constexpr std::string_view typeName = "AIBGPV";
    static constexpr bool notRepeatingPV = true;

    std::string name;
    std::string content;

    bool operator==(const AIBGPV&) const = default;

    // Starts a fresh flow of AI background page views, dropping whatever it held.
    static void resetPageViews() { EventAnalytics::resetPageViews<AIBGPV>(); }
};

} // namespace foundation
