/*
 * Decides which analytics events may be sent and sends them. Page views are kept in one list per
 * type name, where marker entries open flows; recordPageView accepts a view only inside an open
 * flow and only once per flow. The new-user functions keep their flags in user defaults, so their
 * once-only answers last across launches. The flow and new-user state is shared by all threads and
 * guarded by one mutex. send writes a debug line and forwards the event without consulting any of
 * these checks.
 */
#include <foundation/EventAnalytics.h>

#include <foundation/EventCatalogue.h>

#include <core/Logger.h>
#include <core/UserDefaults.h>

#include <services/Analytics.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <mutex>

namespace foundation {

namespace {

constexpr const char* kDidFinishLaunching = "kDidFinishLaunching";
constexpr const char* kIsOldUser = "kIsOldUser";
constexpr std::string_view kFlowStart = "Start";

// The debug line of a sent event names a fixed origin, so that lines stay comparable whatever the
// build.
constexpr std::string_view kLogFile = "EventAnalytics.cpp";
constexpr std::string_view kLogFunction = "logEvent(event:)";
constexpr unsigned kLogLine = 155;

using FlowRegister = std::map<std::string, std::vector<EventAnalytics::PageView>, std::less<>>;

struct AnalyticsState {
    // Guards the register and every read-then-write of the new-user state.
    std::mutex mutex;
    // Keyed by page view type name. In each list, a marker starts a flow and the entries after it
    // are the views seen in that flow.
    FlowRegister flows;
    // Not owned. Null means the standard defaults are used.
    core::UserDefaults* defaults{nullptr};
};

AnalyticsState& state() {
    // Never destroyed: other threads may still track events while the process exits.
    static AnalyticsState* instance = new AnalyticsState;
    return *instance;
}

// Caller holds the state's mutex.
core::UserDefaults& defaults(const AnalyticsState& analytics) {
    return analytics.defaults ? *analytics.defaults : core::UserDefaults::standard();
}

bool isSet(const core::UserDefaults& defaults, const std::string& key) {
    // A key that was never stored counts as false.
    return defaults.boolForKey(key).value_or(false);
}

EventAnalytics::PageView flowMarker() {
    // A marker is an ordinary page view of the FlowPV type, so flows need no structure of their
    // own; isFlowMarker tells them apart by type name.
    FlowPV marker{std::string(kFlowStart)};
    return {std::string(FlowPV::typeName), marker.name(), marker.content};
}

bool isFlowMarker(const EventAnalytics::PageView& view) {
    return view.typeName == FlowPV::typeName;
}

// The printed form of parameter values in the debug line: ["Content": "Create_Save"].
void describe(std::string& out, const core::PropertyValue& value);

// Escapes quotes, backslashes and line breaks, so that a value can't end its quotes early or split
// the log line.
void describeString(std::string& out, const std::string& text) {
    out += '"';
    for (char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    out += '"';
}

void describeReal(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
        return;
    }
    // to_chars writes the shortest text that reads back as the same double, at most 24 characters,
    // so the buffer is large enough.
    std::array<char, 32> buffer{};
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text(buffer.data(), end);
    // Keeps reals distinct from integers in the log: 3 prints as 3.0, while 0.5 and 1e+30 stay as
    // they are.
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    out += text;
}

void describe(std::string& out, const core::PropertyValue& value) {
    if (auto* text = value.asString()) {
        describeString(out, *text);
    } else if (auto* flag = value.asBool()) {
        out += *flag ? "true" : "false";
    } else if (auto* integer = value.asInteger()) {
        out += std::to_string(*integer);
    } else if (auto* real = value.asReal()) {
        describeReal(out, *real);
    } else if (auto* array = value.asArray()) {
        out += '[';
        for (std::size_t i = 0; i < array->size(); ++i) {
            if (i)
                out += ", ";
            describe(out, (*array)[i]);
        }
        out += ']';
    } else if (auto* dictionary = value.asDictionary()) {
        // An empty dictionary gets its own form, as "[]" already stands for an empty array.
        if (dictionary->empty()) {
            out += "[:]";
            return;
        }
        out += '[';
        bool first = true;
        for (const auto& [key, element] : *dictionary) {
            if (!first)
                out += ", ";
            first = false;
            describeString(out, key);
            out += ": ";
            describe(out, element);
        }
        out += ']';
    } else {
        out += "nil";
    }
}

} // namespace

// Returns true when the view is new to the innermost open flow and has been recorded; the caller
// can take that as leave to send it.
bool EventAnalytics::recordPageView(std::string_view typeName, std::string name, std::string content) {
    auto& analytics = state();
    std::lock_guard lock(analytics.mutex);
    auto entry = analytics.flows.find(typeName);
    // Page views outside an open flow are never sent.
    if (entry == analytics.flows.end() || entry->second.empty() || !isFlowMarker(entry->second.front()))
        return false;
    auto& views = entry->second;
    // The reverse search finds the latest marker, and base() points one past it, hence the - 1.
    // The check above guarantees that there is a marker at the front, so the search can't fail.
    auto marker = std::find_if(views.rbegin(), views.rend(), isFlowMarker).base() - 1;
    // Views recorded before the latest marker don't count, so a nested flow may report a page
    // again.
    bool seen = std::any_of(marker, views.end(), [&](const PageView& view) {
        return view.name == name && view.content == content;
    });
    if (seen)
        return false;
    views.push_back({std::string(typeName), std::move(name), std::move(content)});
    return true;
}

bool EventAnalytics::passesNewUserStep(const std::string& content) {
    auto& analytics = state();
    std::lock_guard lock(analytics.mutex);
    auto& stored = defaults(analytics);
    // The first "Open" only notes the launch; the next one finds that note and marks the user as
    // old. This happens before the old-user check, so the second "Open" is itself already refused.
    if (content == "Open") {
        if (isSet(stored, kDidFinishLaunching))
            stored.setBool(kIsOldUser, true);
        else
            stored.setBool(kDidFinishLaunching, true);
    }
    if (isSet(stored, kIsOldUser))
        return false;
    std::string key = "key:" + std::string(NewUser::typeName) + "-" + content;
    if (isSet(stored, key))
        return false;
    // Stored under the same lock as the test above, so two threads can't both pass for one step.
    stored.setBool(key, true);
    return true;
}

// Like passesNewUserStep, grants each name and content pair once and nothing to old users, but
// never changes the launch flags itself.
bool EventAnalytics::claimNewUserCopy(const std::string& name, const std::string& content) {
    auto& analytics = state();
    std::lock_guard lock(analytics.mutex);
    auto& stored = defaults(analytics);
    if (isSet(stored, kIsOldUser))
        return false;
    std::string key = "key:" + name + "-" + content;
    if (isSet(stored, key))
        return false;
    stored.setBool(key, true);
    return true;
}

void EventAnalytics::send(const std::string& name, const EventParameters& parameters) {
    std::string message = "logEvent: " + name + " - ";
    describe(message, parameters);
    core::Logger::log(core::LogLevel::Debug, message, kLogFile, kLogFunction, kLogLine);
    services::Analytics::shared()->logEvent(name, parameters);
}

void EventAnalytics::resetFlow(std::string_view typeName) {
    auto& analytics = state();
    std::lock_guard lock(analytics.mutex);
    // Creates the list if the type has none. Clearing it drops nested flows too, leaving exactly
    // one open flow with no views.
    auto& views = analytics.flows[std::string(typeName)];
    views.clear();
    views.push_back(flowMarker());
}

void EventAnalytics::removeFlow(std::string_view typeName) {
    auto& analytics = state();
    std::lock_guard lock(analytics.mutex);
    if (auto entry = analytics.flows.find(typeName); entry != analytics.flows.end())
        analytics.flows.erase(entry);
}

void EventAnalytics::startFlow(std::string_view typeName) {
    auto& analytics = state();
    std::lock_guard lock(analytics.mutex);
    // Earlier entries stay, so starting again while a flow is open nests a new one inside it.
    analytics.flows[std::string(typeName)].push_back(flowMarker());
}

void EventAnalytics::endFlow(std::string_view typeName) {
    auto& analytics = state();
    std::lock_guard lock(analytics.mutex);
    auto entry = analytics.flows.find(typeName);
    if (entry == analytics.flows.end())
        return;
    auto& views = entry->second;
    auto marker = std::find_if(views.rbegin(), views.rend(), isFlowMarker);
    // Removes the latest marker and all after it: [Start, A, Start, B] becomes [Start, A], and the
    // outer flow goes on with its views. Ending the last flow leaves an empty list, which
    // recordPageView treats as closed.
    if (marker != views.rend())
        views.erase(marker.base() - 1, views.end());
}

void EventAnalytics::startHairPVFlow() {
    startFlow(HairPV::typeName);
}

void EventAnalytics::startAvatarPVFlow() {
    startFlow(AvatarPV::typeName);
}

void EventAnalytics::endHairPVFlow() {
    endFlow(HairPV::typeName);
}

void EventAnalytics::endAvatarPVFlow() {
    endFlow(AvatarPV::typeName);
}

std::map<std::string, std::vector<EventAnalytics::PageView>> EventAnalytics::flows() {
    auto& analytics = state();
    std::lock_guard lock(analytics.mutex);
    // Returns a copy made under the lock, so the caller can read it while other threads go on
    // tracking.
    return {analytics.flows.begin(), analytics.flows.end()};
}

std::string EventAnalytics::loadTimeBucket(std::int64_t seconds) {
    // Negative times share the top bucket with 60 and above, so the division below sees only 10 to
    // 59.
    if (seconds < 0 || seconds >= 60)
        return ">60s";
    if (seconds < 10)
        return "<10s";
    // Integer division drops the last digit: 37 gives 30 and the text "30-40s".
    auto low = seconds / 10 * 10;
    return std::to_string(low) + "-" + std::to_string(low + 10) + "s";
}

void EventAnalytics::setUserDefaults(core::UserDefaults* defaults) {
    auto& analytics = state();
    std::lock_guard lock(analytics.mutex);
    // The object must outlive its use here; passing null goes back to the standard defaults.
    analytics.defaults = defaults;
}

void EventAnalytics::removeAllFlows() {
    auto& analytics = state();
    std::lock_guard lock(analytics.mutex);
    // Clears only the flows in memory; the stored new-user flags remain.
    analytics.flows.clear();
}

} // namespace foundation
