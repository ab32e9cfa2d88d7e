// The example to copy for a new screen. In an area the parts live in their own files:
//   include/<area>/SampleScreen.h      the controller and its outlets
//   src/SampleScreen.cpp               its behaviour
//   src/SampleScreenInterface.cpp      the interface builder (what an interface file would hold)
//   src/Interfaces.cpp                 the area's registerInterfaces(), called once at start-up
//   tests/sample_screen_ui_test.cpp    a ScreenTest that taps through it
// Here they share one file so that the example stays in one place.
#include <foundation/BaseButton.h>
#include <foundation/BaseController.h>
#include <foundation/BaseLabel.h>

#include <testkit/ScreenTest.h>

#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/InterfaceRegistry.h>
#include <ui/View.h>

#include <gfx/Color.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace foundation {
namespace {

// ---- the controller ---------------------------------------------------------------------------------
// A label and a button; each tap on the button counts in the label. Its view comes from the interface
// registered under its class name ("SampleScreen").
class SampleScreen : public BaseController {
public:
    // Outlets, connected by the interface builder.
    std::shared_ptr<BaseLabel> countLabel;
    std::shared_ptr<BaseButton> countButton;

    void viewDidLoad() override {
        BaseController::viewDidLoad();
        countButton->addTarget(*this, &SampleScreen::countTapped, ui::ControlEvent::TouchUpInside);
        showCount();
    }

private:
    void countTapped() {
        ++m_taps;
        showCount();
    }
    void showCount() { countLabel->setText(m_taps == 0 ? "No taps yet" : "Tapped " + std::to_string(m_taps)); }

    int m_taps{0};
};

// ---- the interface builder --------------------------------------------------------------------------
// Makes the screen's views and connects them to the owner's outlets.
std::vector<std::shared_ptr<ui::Object>> sampleScreenInterface(ui::Object* owner) {
    auto root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
    root->setBackgroundColor(gfx::Color::white());
    auto label = ui::make<BaseLabel>(gfx::Rect{20, 200, 350, 40});
    label->setTextColor(gfx::Color::black());
    root->addSubview(label);
    auto button = ui::make<BaseButton>(gfx::Rect{95, 300, 200, 50});
    button->setBackgroundColor(gfx::Color::rgb(0, 0, 1));
    button->setTitle("Count", ui::ControlState::Normal);
    root->addSubview(button);
    if (auto* screen = dynamic_cast<SampleScreen*>(owner)) {
        screen->countLabel = label;
        screen->countButton = button;
    }
    return {root};
}

// ---- the area's registerInterfaces() ----------------------------------------------------------------
void registerInterfaces() {
    ui::InterfaceRegistry::shared().registerInterface("SampleScreen", sampleScreenInterface);
}

// ---- the test -----------------------------------------------------------------------------------------
class SampleScreenTest : public testkit::ScreenTest {
protected:
    void SetUp() override {
        registerInterfaces();
        present(screen);
    }
    void TearDown() override { ui::InterfaceRegistry::shared().unregisterInterface("SampleScreen"); }

    std::shared_ptr<SampleScreen> screen = ui::make<SampleScreen>();
};

TEST_F(SampleScreenTest, EachTapOnTheButtonCountsInTheLabel) {
    ASSERT_TRUE(screen->countButton);
    EXPECT_EQ(screen->countLabel->text(), "No taps yet");
    EXPECT_TRUE(pixelNear(centerOf(*screen->countButton) + gfx::Point{-90, 0}, testkit::blue));

    tap(*screen->countButton);
    EXPECT_EQ(screen->countLabel->text(), "Tapped 1");
    tap(*screen->countButton);
    EXPECT_EQ(screen->countLabel->text(), "Tapped 2");

    // A tap beside the button changes nothing.
    tap({40, 500});
    EXPECT_EQ(screen->countLabel->text(), "Tapped 2");
}

} // namespace
} // namespace foundation
