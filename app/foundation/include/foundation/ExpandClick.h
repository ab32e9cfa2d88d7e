#pragma once

#include <string>
#include <string_view>

namespace foundation {

// A click on the expansion screen. Tagged like the other clicks, with its fields in the other order.
struct ExpandClick {
    static constexpr std::string_view typeName = "ExpandClick";

    bool isNewUser{false};
    std::string content;

    std::string name() const { return isNewUser ? "ExpandClick_New" : "ExpandClick"; }
    bool operator==(const ExpandClick&) const = default;
};

} // namespace foundation
