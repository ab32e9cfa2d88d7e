/*
 * Exercises posting and observing on a single thread. addObserver returns a token that owns the
 * observation: delivery lasts while the token is active and ends when it is reset, destroyed or
 * outlived by its center. Except for the default center check, each test builds its own center, so
 * observers never leak between tests.
 */
#include <core/NotificationCenter.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using core::Notification;
using core::NotificationCenter;

namespace {

TEST(NotificationCenterTest, DeliversUserInfoToObserversOfThatName) {
    NotificationCenter center;
    std::vector<std::string> received;
    auto token = center.addObserver("NetworkReachableChanged", [&](const Notification& n) {
        // any_cast needs the exact type, so the posted values must be plain ints; another type or
        // a missing key would throw.
        received.push_back(n.name + ":" + std::to_string(std::any_cast<int>(n.userInfo.at("old"))) + "->" +
                           std::to_string(std::any_cast<int>(n.userInfo.at("new"))));
    });
    auto other =
        center.addObserver("LanguageChanged", [&](const Notification& n) { received.push_back(n.name); });
    center.post("NetworkReachableChanged", {{"old", 1}, {"new", 2}});
    // Nobody observes this name, and the post must simply do nothing.
    center.post("kReloadHomeCollectionView");
    EXPECT_EQ(received, (std::vector<std::string>{"NetworkReachableChanged:1->2"}));
}

TEST(NotificationCenterTest, ObserverStopsOnceTokenIsGone) {
    NotificationCenter center;
    int calls = 0;
    {
        auto token = center.addObserver("LanguageChanged", [&](const Notification&) { ++calls; });
        center.post("LanguageChanged");
        EXPECT_TRUE(token.isActive());
    }
    center.post("LanguageChanged");
    EXPECT_EQ(calls, 1);

    auto token = center.addObserver("LanguageChanged", [&](const Notification&) { ++calls; });
    auto moved = std::move(token); // the observation follows the token
    EXPECT_FALSE(token.isActive());
    center.post("LanguageChanged");
    moved.reset();
    EXPECT_FALSE(moved.isActive());
    center.post("LanguageChanged");
    // One call came from the scoped token and one from the moved one; the posts made after each
    // was gone added none.
    EXPECT_EQ(calls, 2);
}

TEST(NotificationCenterTest, ObserversRunInOrderAddedAndRemovalDuringPostIsHonoured) {
    NotificationCenter center;
    std::vector<int> order;
    // Declared ahead of the first observer because its callback captures both by reference and
    // changes them in the middle of a post.
    NotificationCenter::Token second;
    NotificationCenter::Token added;
    auto first = center.addObserver("n", [&](const Notification&) {
        order.push_back(1);
        second.reset();
        // Without this check the second post would register the observer again.
        if (!added.isActive())
            added = center.addObserver("n", [&](const Notification&) { order.push_back(4); });
    });
    second = center.addObserver("n", [&](const Notification&) { order.push_back(2); });
    auto third = center.addObserver("n", [&](const Notification&) { order.push_back(3); });
    center.post("n");
    EXPECT_EQ(order, (std::vector<int>{1, 3})); // dropped: 2; added during the post: not yet 4
    order.clear();
    center.post("n");
    EXPECT_EQ(order, (std::vector<int>{1, 3, 4}));
}

TEST(NotificationCenterTest, TokenOutlivingCenterIsHarmless) {
    NotificationCenter::Token token;
    {
        NotificationCenter center;
        token = center.addObserver("n", [](const Notification&) {});
    }
    // The token outlives its center here, so both the query and the reset have to work with the
    // center already destroyed.
    EXPECT_FALSE(token.isActive());
    token.reset();
}

TEST(NotificationCenterTest, DefaultCenterIsOneInstance) {
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}

} // namespace
