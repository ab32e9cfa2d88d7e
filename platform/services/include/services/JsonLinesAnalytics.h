#pragma once

#include <services/Analytics.h>

#include <filesystem>
#include <mutex>

namespace services {

// Appends each event to a file as one JSON line: {"time": UTC ISO 8601, "name": ..., "parameters":
// {...}}. Lines from different threads never interleave. A file that cannot be written is reported
// once in the log and the events are dropped.
class JsonLinesAnalytics final : public Analytics {
public:
    explicit JsonLinesAnalytics(std::filesystem::path file);

    void logEvent(const std::string& name, const AnalyticsParameters& parameters) override;

    const std::filesystem::path& file() const { return m_file; }

private:
    const std::filesystem::path m_file;
    std::mutex m_mutex;
    bool m_reportedFailure{false};
};

} // namespace services
