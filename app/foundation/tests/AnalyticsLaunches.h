#pragma once

#include <foundation/EventAnalytics.h>

#include <core/UserDefaults.h>

#include <services/RecordingAnalytics.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace foundation {

// Simulated launches of the app for analytics tests: a fresh home folder (CORVANE_HOME) and defaults
// file per instance; each launch() reopens the defaults from that file and starts with no flows, as a
// new process would. Events land in sink(), which stands in for the analytics service.
class AnalyticsLaunches {
public:
    AnalyticsLaunches() {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-analytics-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_home = pattern;
        setenv("CORVANE_HOME", m_home.c_str(), 1);
        services::Analytics::setShared(m_sink);
        launch();
    }
    ~AnalyticsLaunches() {
        EventAnalytics::setUserDefaults(nullptr);
        services::Analytics::setShared(nullptr);
        EventAnalytics::removeAllFlows();
        m_defaults.reset();
        std::error_code error;
        std::filesystem::remove_all(m_home, error);
    }
    AnalyticsLaunches(const AnalyticsLaunches&) = delete;
    AnalyticsLaunches& operator=(const AnalyticsLaunches&) = delete;

    void launch() {
        EventAnalytics::setUserDefaults(nullptr);
        m_defaults.reset(); // waits for its pending saves
        m_defaults = std::make_unique<core::UserDefaults>(m_home / "UserDefaults.json");
        EventAnalytics::setUserDefaults(m_defaults.get());
        EventAnalytics::removeAllFlows();
        m_sink->clear();
    }

    core::UserDefaults& defaults() { return *m_defaults; }
    services::RecordingAnalytics& sink() { return *m_sink; }

    // The (name, content) of every event sent since the last call.
    std::vector<std::pair<std::string, std::string>> takeSent() {
        std::vector<std::pair<std::string, std::string>> sent;
        for (const auto& event : m_sink->events()) {
            const auto* content =
                event.parameters.count("Content") ? event.parameters.at("Content").asString() : nullptr;
            sent.emplace_back(event.name, content ? *content : "<no content>");
        }
        m_sink->clear();
        return sent;
    }

private:
    std::filesystem::path m_home;
    std::shared_ptr<services::RecordingAnalytics> m_sink{std::make_shared<services::RecordingAnalytics>()};
    std::unique_ptr<core::UserDefaults> m_defaults;
};

} // namespace foundation
