/*
 * Checks two behaviours of a plain view: the hook for hiding runs each time the value is set, and
 * a view can be found by its accessibility identifier. The first test collects hook calls in a
 * subclass; the second builds a small tree and searches it from different roots. Neither needs a
 * window.
 */
#include <ui/Object.h>
#include <ui/View.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

class HiddenRecorder final : public ui::View {
public:
    std::vector<bool> sets;

protected:
    void didSetHidden(bool hidden) override {
        View::didSetHidden(hidden);
        EXPECT_EQ(isHidden(), hidden) << "the hook runs after the value is stored";
        sets.push_back(hidden);
    }
};

TEST(ViewHooks, HiddenHookRunsOnEverySetNotOnlyOnAChange) {
    auto view = ui::make<HiddenRecorder>();
    // The repeated values matter: a hook that ran only on a change would leave at most three
    // entries here, not five.
    view->setHidden(false);
    view->setHidden(false);
    view->setHidden(true);
    view->setHidden(true);
    view->setHidden(false);
    EXPECT_EQ(view->sets, (std::vector<bool>{false, false, true, true, false}));
}

TEST(ViewHooks, AccessibilityStringsAndFindingByIdentifier) {
    auto root = ui::make<ui::View>();
    auto card = ui::make<ui::View>();
    auto button = ui::make<ui::View>();
    auto other = ui::make<ui::View>();
    root->addSubview(card);
    card->addSubview(button);
    root->addSubview(other);
    button->setAccessibilityIdentifier("retry");
    button->setAccessibilityLabel("Try Again");
    button->setAccessibilityHint("Sends the request once more");
    other->setAccessibilityIdentifier("close");

    EXPECT_EQ(root->viewWithAccessibilityIdentifier("retry"), button.get());
    EXPECT_EQ(root->viewWithAccessibilityIdentifier("close"), other.get());
    EXPECT_EQ(card->viewWithAccessibilityIdentifier("close"), nullptr) << "only the view and its descendants";
    EXPECT_EQ(root->viewWithAccessibilityIdentifier("missing"), nullptr);
    EXPECT_EQ(root->viewWithAccessibilityIdentifier(""), nullptr)
        << "views without an identifier are not found";
    EXPECT_EQ(button->accessibilityLabel(), "Try Again");
    EXPECT_EQ(button->accessibilityHint(), "Sends the request once more");
    EXPECT_TRUE(card->accessibilityIdentifier().empty());

    // The first in depth-first order wins.
    card->setAccessibilityIdentifier("close");
    // Now card and other both carry "close". card was added to the root first, so the search meets
    // it before other.
    EXPECT_EQ(root->viewWithAccessibilityIdentifier("close"), card.get());
}

} // namespace
