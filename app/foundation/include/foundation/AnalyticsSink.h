#pragma once

#include <foundation/LogEvent.h>

#include <string>

// Where sent events go: the analytics service.
class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    // Any thread.
    virtual void logEvent(const std::string& name, const EventParameters& parameters) = 0;
};
