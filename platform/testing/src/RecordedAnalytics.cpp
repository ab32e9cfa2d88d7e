/*
 * Makes a recording sink the shared analytics for this object's lifetime and hands out what it
 * caught. Destruction sets the shared sink to null, not to an earlier one.
 */
#include <testkit/RecordedAnalytics.h>

namespace testkit {

RecordedAnalytics::RecordedAnalytics() : m_sink(std::make_shared<services::RecordingAnalytics>()) {
    services::Analytics::setShared(m_sink);
}

RecordedAnalytics::~RecordedAnalytics() {
    services::Analytics::setShared(nullptr);
}

// Empties the sink, so a later take, or takeParameter, starts after these events.
std::vector<services::RecordingAnalytics::Event> RecordedAnalytics::take() {
    auto events = m_sink->events();
    m_sink->clear();
    return events;
}

std::vector<std::pair<std::string, std::string>> RecordedAnalytics::takeParameter(const std::string& key) {
    std::vector<std::pair<std::string, std::string>> taken;
    for (const auto& event : take()) {
        auto found = event.parameters.find(key);
        // An event without a text under the key still gets an entry, a placeholder naming the key.
        const std::string* text = found != event.parameters.end() ? found->second.asString() : nullptr;
        taken.emplace_back(event.name, text ? *text : "<no " + key + ">");
    }
    return taken;
}

} // namespace testkit
