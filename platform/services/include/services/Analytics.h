#pragma once

#include <core/PropertyValue.h>

#include <memory>
#include <string>

namespace services {

using AnalyticsParameters = core::PropertyValue::Dictionary;

// The analytics service: named events with parameters. Implementations are safe to call from any
// thread; logEvent() returns once the event is recorded.
class Analytics {
public:
    virtual ~Analytics() = default;

    virtual void logEvent(const std::string& name, const AnalyticsParameters& parameters) = 0;

    // The program's service: until replaced, a JsonLinesAnalytics writing "Analytics.jsonl" beside the
    // documents folder, made on first use. Any thread.
    static std::shared_ptr<Analytics> shared();
    // Replaces the program's service (a RecordingAnalytics in tests). Any thread.
    static void setShared(std::shared_ptr<Analytics> analytics);
    // The start-up set-up of the service: makes the shared one if none was set. Calling it again does
    // nothing.
    static void configure();
};

} // namespace services
