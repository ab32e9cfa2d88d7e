#pragma once

#include <foundation/EventAnalytics.h>

#include <testkit/RecordedAnalytics.h>
#include <testkit/TemporaryFolder.h>

#include <core/UserDefaults.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace foundation {

// Simulated launches of the app for analytics tests: a fresh home folder (CORVANE_HOME) and defaults
// file per instance; each launch() reopens the defaults from that file and starts with no flows, as a
// new process would. Events land in sink(), which stands in for the analytics service.
class AnalyticsLaunches {
public:
    AnalyticsLaunches() { launch(); }
    ~AnalyticsLaunches() {
        EventAnalytics::setUserDefaults(nullptr);
        EventAnalytics::removeAllFlows();
        m_defaults.reset();
    }
    AnalyticsLaunches(const AnalyticsLaunches&) = delete;
    AnalyticsLaunches& operator=(const AnalyticsLaunches&) = delete;

    void launch() {
        EventAnalytics::setUserDefaults(nullptr);
        m_defaults.reset(); // waits for its pending saves
        m_defaults = std::make_unique<core::UserDefaults>(m_home / "UserDefaults.json");
        EventAnalytics::setUserDefaults(m_defaults.get());
        EventAnalytics::removeAllFlows();
        m_analytics.sink().clear();
    }

    core::UserDefaults& defaults() { return *m_defaults; }
    services::RecordingAnalytics& sink() { return m_analytics.sink(); }

    // The (name, content) of every event sent since the last call.
    std::vector<std::pair<std::string, std::string>> takeSent() { return m_analytics.takeParameter("Content"); }

private:
    testkit::TemporaryFolder m_home = testkit::TemporaryFolder::asHome();
    testkit::RecordedAnalytics m_analytics;
    std::unique_ptr<core::UserDefaults> m_defaults;
};

} // namespace foundation
