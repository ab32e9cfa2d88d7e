/*
 * Tracks a save-page click under a common event name and, if the entry is known, a second time
 * under a name for that entry. Both calls send the same object, so name has to be set before each.
 */
#include <foundation/SavePageClickAll.h>

#include <foundation/EventAnalytics.h>

namespace foundation {

namespace {

std::string_view nameForEntry(OperationEntry entry) {
    switch (entry) {
    case OperationEntry::template_:
        return "SavePageClick_Template";
    case OperationEntry::create:
        return "SavePageClick_Create";
    case OperationEntry::enhance:
        return "SavePageClick_Enhance";
    case OperationEntry::remove:
        return "SavePageClick_Remove";
    case OperationEntry::canvas:
        return "SavePageClick_Canvas";
    case OperationEntry::avatar:
        return "SavePageClick_Avatar";
    case OperationEntry::hairstyle:
        return "SavePageClick_Hair";
    case OperationEntry::aiBackground:
        return "SavePageClick_AIBG";
    // The two expand entries are counted under one event.
    case OperationEntry::aiBackgroundExpand:
    case OperationEntry::aiExpand:
        return "SavePageClick_Expand";
    }
    // Reached just for a value outside the listed enumerators; leaving out a default lets
    // compilers warn when a new one is not handled.
    return "SavePageClick_All";
}

} // namespace

void SavePageClickAll::log(std::optional<OperationEntry> entry) {
    name = "SavePageClick_All";
    EventAnalytics::track(*this);
    if (!entry)
        return;
    name = nameForEntry(*entry);
    EventAnalytics::track(*this);
}

} // namespace foundation
