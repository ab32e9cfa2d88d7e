#pragma once

#include <services/RecordingAnalytics.h>

#include <memory>
#include <string>
#include <vector>

namespace testkit {

// Records the program's analytics for the life of the object: a services::RecordingAnalytics is the
// shared service meanwhile (services::Analytics::shared()), and none is afterwards.
class RecordedAnalytics {
public:
    RecordedAnalytics();
    ~RecordedAnalytics();
    RecordedAnalytics(const RecordedAnalytics&) = delete;
    RecordedAnalytics& operator=(const RecordedAnalytics&) = delete;

    services::RecordingAnalytics& sink() { return *m_sink; }
    std::vector<services::RecordingAnalytics::Event> events() const { return m_sink->events(); }
    std::vector<std::string> names() const { return m_sink->names(); }
    // The events recorded since the last call (or the start), which are then forgotten.
    std::vector<services::RecordingAnalytics::Event> take();
    // The text parameter `key` of every event since the last take(), as (event name, text) pairs;
    // "<no KEY>" where an event has no such text. Forgets those events.
    std::vector<std::pair<std::string, std::string>> takeParameter(const std::string& key);

private:
    std::shared_ptr<services::RecordingAnalytics> m_sink;
};

} // namespace testkit
