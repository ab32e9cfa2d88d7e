#pragma once

#include <services/Analytics.h>

#include <mutex>
#include <vector>

namespace services {

// A fake service that keeps every event in order, for tests to read. Any thread.
class RecordingAnalytics final : public Analytics {
public:
    struct Event {
        std::string name;
        AnalyticsParameters parameters;
        bool operator==(const Event& other) const = default;
    };

    void logEvent(const std::string& name, const AnalyticsParameters& parameters) override;

    std::vector<Event> events() const;
    std::vector<std::string> names() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<Event> m_events;
};

} // namespace services
