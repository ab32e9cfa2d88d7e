#pragma once

#include <foundation/OperationEntry.h>

#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// A follow-up action of the save page. The page keeps one value per action (name "SavePageClick")
// and calls log() each time the action is chosen.
struct SavePageClickAll {
    static constexpr std::string_view typeName = "SavePageClickAll";

    std::string name;
    std::string content;

    // Tracks the action as "SavePageClick_All" and, when the page came from a feature, once more under
    // that feature's name. The last name stays stored.
    void log(std::optional<OperationEntry> entry);

    bool operator==(const SavePageClickAll&) const = default;
};

} // namespace foundation
