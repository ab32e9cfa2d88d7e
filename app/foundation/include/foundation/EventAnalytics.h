#pragma once

#include <foundation/LogEvent.h>
#include <foundation/NewUser.h>

#include <core/Forward.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// The one way events reach the analytics service. Before an event is sent, three rules apply in this
// order: a page view goes out at most once per name and content inside the open flow of its type; a
// new-user funnel step goes out once, and only while the user is new; and a tagged click sends one
// extra copy named with "_New" the first time a new user sends it (the copy goes first). Every sent
// event writes one debug line to the log and goes to services::Analytics::shared().
//
// The user is new for the whole first launch: the "Open" step tracked at the end of the second
// launch marks the user old. That state and the once-only keys live in the user defaults; the flows
// live in memory only, so every launch starts with none.
//
// Any thread; track() runs synchronously on the caller's thread. The flow register and each
// check-and-mark of a once-only key are guarded, so concurrent senders never send a step or a "_New"
// copy twice.
class EventAnalytics {
public:
    EventAnalytics() = delete;

    template <LogEvent E> static void track(E event) {
        if (!passesNotRepeatingPV(event))
            return;
        if (!passesNewUser(event))
            return;
        tagNewUser(event);
        logEvent(event);
    }

    // The four steps of track().

    // False for a page view outside an open flow of its type, or already sent in the current flow
    // (same name and content); otherwise the view is recorded in the flow. True for other events.
    template <LogEvent E> static bool passesNotRepeatingPV(const E& event) {
        if constexpr (NotRepeatingPV<E>)
            return recordPageView(E::typeName, eventName(event), event.content);
        else
            return true;
    }
    // For a funnel step: "Open" moves the user along the new-user states; then false once the user is
    // old or when the step was sent before (the step is marked sent). True for other events.
    template <LogEvent E> static bool passesNewUser(const E& event) {
        if constexpr (std::same_as<E, NewUser>)
            return passesNewUserStep(event.content);
        else
            return true;
    }
    // For a tagged event of a new user, the first time its name and content are seen: sends the copy
    // with `isNewUser` set.
    template <LogEvent E> static void tagNewUser(const E& event) {
        if constexpr (LogEventWithNewUserTag<E>) {
            if (!claimNewUserCopy(eventName(event), event.content))
                return;
            E copy = event;
            copy.isNewUser = true;
            logEvent(copy);
        }
    }
    template <LogEvent E> static void logEvent(const E& event) {
        send(eventName(event), eventParameters(event));
    }

    // The flow register: per page-view type, the views sent and the flow markers, oldest first.

    // Replaces the type's flow by a fresh one.
    template <NotRepeatingPV P> static void resetPageViews() { resetFlow(P::typeName); }
    // Drops the type's flow: its views are not sent until the next reset.
    template <NotRepeatingPV P> static void clearPageViews() { removeFlow(P::typeName); }
    // Opens a flow nested in the current one: views already sent go out again inside it.
    static void startHairPVFlow();
    static void startAvatarPVFlow();
    // Closes the innermost flow: its views and marker are forgotten, the outer flow's views still count.
    static void endHairPVFlow();
    static void endAvatarPVFlow();

    struct PageView {
        std::string typeName;
        std::string name;
        std::string content;
        bool operator==(const PageView&) const = default;
    };
    // A copy of the register, keyed by the page-view type's own name.
    static std::map<std::string, std::vector<PageView>> flows();

    // The content of the load-time events for a request that took `seconds` (truncated): "<10s",
    // "10-20s", ... "50-60s", and ">60s" from 60 on and for a negative time.
    static std::string loadTimeBucket(std::int64_t seconds);

    // For tests that simulate launches in one process. The defaults that hold the new-user state (null:
    // the standard defaults); they must outlive their use.
    static void setUserDefaults(core::UserDefaults* defaults);
    // Empties the flow register, as a new launch does.
    static void removeAllFlows();

private:
    static bool recordPageView(std::string_view typeName, std::string name, std::string content);
    static bool passesNewUserStep(const std::string& content);
    static bool claimNewUserCopy(const std::string& name, const std::string& content);
    static void send(const std::string& name, const EventParameters& parameters);
    static void resetFlow(std::string_view typeName);
    static void removeFlow(std::string_view typeName);
    static void startFlow(std::string_view typeName);
    static void endFlow(std::string_view typeName);
};

} // namespace foundation
