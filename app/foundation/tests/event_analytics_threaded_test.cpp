/*
 * Runs eight threads that send the same events at once, then counts the results. Once-only events
 * must appear a single time in total, and plain events once per call. The counts are read only
 * after the threads have been joined.
 */
#include "support/AnalyticsLaunches.h"

#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>

#include <core/Logger.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <thread>

namespace foundation {

namespace {

TEST(EventAnalyticsThreadedTest, ConcurrentSendersKeepEveryOnceOnlyRule) {
    AnalyticsLaunches app;
    core::Logger::setStandardErrorEnabled(false);
    CreatePV::resetPageViews();

    constexpr int threads = 8;
    constexpr int rounds = 50;
    // Holds each thread until all eight have arrived, so that their first sends, where the
    // once-only rules are decided, overlap.
    std::latch start(threads);
    std::vector<std::jthread> senders;
    for (int t = 0; t < threads; ++t) {
        // The thread number is copied, because the loop changes t while earlier threads still use
        // it.
        senders.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < rounds; ++i) {
                EventAnalytics::track(NewUser{"Save"});
                EventAnalytics::track(SaveClick{"Create_Save"});
                EventAnalytics::track(CreatePV{"EditPage"});
                EventAnalytics::track(SaveFeatureResize{"Original"});
                // Flows opened and closed by other threads meanwhile.
                if (t % 2) {
                    EventAnalytics::startHairPVFlow();
                    EventAnalytics::track(HairPV{"ResultPage"});
                    EventAnalytics::endHairPVFlow();
                }
            }
        });
    }
    // Destroying a jthread joins it, so past this line nothing sends any more and the events can
    // be counted.
    senders.clear();
    core::Logger::setStandardErrorEnabled(true);

    auto events = app.sink().events();
    auto count = [&](const std::string& name, const std::string& content) {
        return std::count(events.begin(), events.end(),
                          services::RecordingAnalytics::Event{name, {{"Content", content}}});
    };
    EXPECT_EQ(count("NewUser", "Save"), 1);
    EXPECT_EQ(count("SaveClick_New", "Create_Save"), 1);
    EXPECT_EQ(count("SaveClick", "Create_Save"), threads * rounds);
    EXPECT_EQ(count("CreatePV", "EditPage"), 1);
    EXPECT_EQ(count("SaveFeature_Resize", "Original"), threads * rounds);
    // The nested hair flows race each other on purpose (the race detector checks the register); only
    // their views may come on top of the events counted above.
    auto hairViews = count("HairPV", "ResultPage");
    // Two once-only user events, one page view, and two plain types at 8 x 50 = 400 each make 803,
    // plus the hair views.
    EXPECT_EQ(events.size(), static_cast<std::size_t>(2 + 1 + 2 * threads * rounds + hairViews));
}

} // namespace

} // namespace foundation
