#include <ui/ViewController.h>

#include <gtest/gtest.h>

namespace {

// A page that takes itself away at once instead of the base behaviour.
class SelfClosingPage final : public ui::ViewController {
public:
    std::vector<bool> dismissals;
    void dismiss(bool animated, std::function<void()> completion = {}) override {
        dismissals.push_back(animated);
        if (completion)
            completion();
    }
};

TEST(ViewControllerDismiss, ASubclassOverrideRunsThroughTheBaseType) {
    auto page = ui::make<SelfClosingPage>();
    ui::ViewController& base = *page;
    bool completed = false;
    base.dismiss(true, [&] { completed = true; });
    base.dismiss(false);
    EXPECT_EQ(page->dismissals, (std::vector<bool>{true, false}));
    EXPECT_TRUE(completed);
}

} // namespace
