#pragma once

#include <services/Analytics.h>

#include <concepts>
#include <string>
#include <string_view>

namespace foundation {

// What an analytics event carries besides its name: always the single entry "Content".
using EventParameters = services::AnalyticsParameters;

namespace LogEventDetail {

template <class E>
concept StoredName = requires(const E& event) {
    { event.name } -> std::convertible_to<std::string>;
};

template <class E>
concept ComputedName = requires(const E& event) {
    { event.name() } -> std::convertible_to<std::string>;
};

} // namespace LogEventDetail

// An analytics event: a small value with a `content` text and a name, either computed (most types)
// or stored in a `name` field. `typeName` is the type's own name, which keys the flow register and
// the new-user funnel even where the event is sent under another name.
template <class E>
concept LogEvent = std::copyable<E> && std::equality_comparable<E> && requires(const E& event) {
    { E::typeName } -> std::convertible_to<std::string_view>;
    { event.content } -> std::convertible_to<std::string>;
} &&(LogEventDetail::StoredName<E> || LogEventDetail::ComputedName<E>);

// A page view: sent once per name and content inside the open flow of its type.
template <class E>
concept NotRepeatingPV = LogEvent<E> && requires {
    requires E::notRepeatingPV;
};

// An event that sends a once-only copy named with "_New" while the user is new.
template <class E>
concept LogEventWithNewUserTag = LogEvent<E> && requires(E& event) {
    { event.isNewUser } -> std::same_as<bool&>;
};

template <LogEvent E> std::string eventName(const E& event) {
    if constexpr (LogEventDetail::StoredName<E>)
        return event.name;
    else
        return event.name();
}

template <LogEvent E> EventParameters eventParameters(const E& event) {
    return {{"Content", event.content}};
}

} // namespace foundation
