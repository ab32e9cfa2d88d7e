/*
 * Keeps logged analytics events in memory, in the order they arrive, for reading back later. One
 * mutex guards the list, and readers get copies, so a result stays valid while other threads go on
 * logging.
 */
#include <services/RecordingAnalytics.h>

namespace services {

void RecordingAnalytics::logEvent(const std::string& name, const AnalyticsParameters& parameters) {
    std::lock_guard lock(m_mutex);
    m_events.push_back(Event{name, parameters});
}

std::vector<RecordingAnalytics::Event> RecordingAnalytics::events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
}

std::vector<std::string> RecordingAnalytics::names() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> names;
    for (const auto& event : m_events)
        names.push_back(event.name);
    return names;
}

void RecordingAnalytics::clear() {
    std::lock_guard lock(m_mutex);
    m_events.clear();
}

} // namespace services
