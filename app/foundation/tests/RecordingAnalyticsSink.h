/*
 * Stands in for an analytics sink in tests by storing events under a mutex, so that a test can
 * compare them afterwards.
 */
#pragma once

#include <foundation/AnalyticsSink.h>

#include <mutex>
#include <string>
#include <vector>

// Keeps every event it is given, in order. Any thread.
class RecordingAnalyticsSink : public AnalyticsSink {
public:
    struct Event {
        std::string name;
        EventParameters parameters;
        bool operator==(const Event&) const = default;
    };

    void logEvent(const std::string& name, const EventParameters& parameters) override {
        std::lock_guard lock(m_mutex);
        m_events.push_back({name, parameters});
    }
    // Returns a copy, so the caller can walk through it while other threads go on logging.
    std::vector<Event> events() const {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_events.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Event> m_events;
};
