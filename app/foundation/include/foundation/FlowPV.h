#pragma once

#include <string>
#include <string_view>

namespace foundation {

// The marker that opens a flow in the page-view register (content "Start"). Never sent: a tracked
// marker finds no flow of its own and is dropped like any page view outside a flow.
struct FlowPV {
    static constexpr std::string_view typeName = "FlowPV";
    static constexpr bool notRepeatingPV = true;

    std::string content;

    std::string name() const { return "FlowPV"; }
    bool operator==(const FlowPV&) const = default;
};

} // namespace foundation
