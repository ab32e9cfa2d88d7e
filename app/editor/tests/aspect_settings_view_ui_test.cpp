/*
 * Drives the canvas aspect panel through taps and checks what it tells its owner and which tile it
 * shows as selected. The fixture plays the owner: it builds the panel, fills in the photo's
 * aspect, and records cancels, confirmed settings and the types asked for. A tapped tile goes to
 * aspectChanged, whose answer decides whether the tile is selected; a refused custom tap waits for
 * setCustomAspect. A second fixture repeats the set-up at scale 3 to compare pixels and contrast
 * in light and dark.
 */
#include <editor/AspectSettingsView.h>
#include <editor/Interfaces.h>

#include <foundation/AspectOptionsView.h>
#include <foundation/AspectSettingItemView.h>
#include <foundation/LanguageUtil.h>

#include <foundation/testing/Contrast.h>

#include <testkit/ScreenTest.h>

#include <ui/Button.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/View.h>
#include <ui/Window.h>

#include <gfx/UserInterfaceStyle.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace editor {
namespace {

using foundation::CanvasSetting;
using foundation::CanvasSettingType;

class AspectSettingsViewTest : public testkit::ScreenTest {
protected:
    explicit AspectSettingsViewTest(double scale = 1.0) : ScreenTest({390, 400}, scale) {
        registerInterfaces();
        auto root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 400});
        // The panel fills the bottom 154 points of the 400 point high window: 246 + 154 = 400.
        panel = ui::make<AspectSettingsView>(gfx::Rect{0, 246, 390, 154});
        root->addSubview(panel);
        window().setRootView(root);
        // The panel gives out a weak reference; the lock is null if the strip was not connected,
        // which the first test checks.
        strip = panel->aspectOptionsView.lock();
        // The owner's filling order.
        CanvasSetting photo{0.6, std::nullopt, std::nullopt, nullptr, CanvasSettingType::original, 0.75};
        panel->originalAspect = 0.75;
        strip->setOriginalAspect(0.75);
        strip->updateOriginalAspect();
        panel->defaultSetting = photo;
        strip->setDefaultSetting(photo);
        strip->updateSelection();
        panel->cancel = [this] { ++cancels; };
        panel->confirm = [this](const std::optional<CanvasSetting>& setting) {
            confirmed.push_back(setting);
        };
        // Refuses the custom type and accepts the others, so tests can follow both answers.
        panel->aspectChanged = [this](const CanvasSetting& setting) {
            asked.push_back(setting.type);
            return setting.type != CanvasSettingType::custom;
        };
        runTurns(2);
    }

    // The panel's buttons, found by what they do.
    ui::Button& button(std::string_view label) {
        for (auto* view : descendants(*panel))
            if (auto* found = dynamic_cast<ui::Button*>(view); found && found->accessibilityLabel() == label)
                return *found;
        // A reference has to be returned even on failure, so a spare button that is not on the
        // panel stands in; the test is already marked failed.
        ADD_FAILURE() << "no button " << label;
        static auto none = ui::make<ui::Button>();
        return *none;
    }
    static std::vector<ui::View*> descendants(ui::View& view) {
        // Starts with the view itself, then goes depth first, parents before their children.
        std::vector<ui::View*> all{&view};
        for (const auto& child : view.subviews())
            for (auto* each : descendants(*child))
                all.push_back(each);
        return all;
    }

    std::shared_ptr<AspectSettingsView> panel;
    std::shared_ptr<foundation::AspectOptionsView> strip;
    int cancels{0};
    // Confirm passes an empty optional when nothing is selected, so the entries may be empty too.
    std::vector<std::optional<CanvasSetting>> confirmed;
    std::vector<CanvasSettingType> asked;
};

TEST_F(AspectSettingsViewTest, TheInterfaceConnectsTheStripTitleAndButtons) {
    ASSERT_TRUE(strip);
    ASSERT_TRUE(panel->titleLabel.lock());
    EXPECT_EQ(panel->titleLabel.lock()->text(), foundation::LanguageUtil::stringWithKey("text_resize"));
    EXPECT_EQ(panel->mainContentView()->frame(), panel->bounds());
    EXPECT_TRUE(strip->window()) << "the strip is on screen";
    // Item 0 is the photo's own aspect, 1 the custom choice and 2 a fixed ratio; the tests below
    // rely on this order.
    EXPECT_EQ(strip->itemViews()[0]->setting()->customValue, 0.75);
    EXPECT_TRUE(strip->itemViews()[0]->isSelected());

    tap(button("cancel"));
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(confirmed.empty());
    tap(button("confirm"));
    ASSERT_EQ(confirmed.size(), 1u);
    ASSERT_TRUE(confirmed[0]);
    EXPECT_EQ(confirmed[0]->type, CanvasSettingType::original);
    EXPECT_EQ(confirmed[0]->customValue, 0.75);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(panel->superview()) << "the owner removes the panel, not the buttons";
}

TEST_F(AspectSettingsViewTest, ARefusedCustomTapIsRememberedAndSelectedOnceItsRatioArrives) {
    tap(*strip->itemViews()[1]);
    EXPECT_EQ(asked, std::vector<CanvasSettingType>{CanvasSettingType::custom});
    EXPECT_TRUE(strip->itemViews()[0]->isSelected()) << "refused: the photo's aspect stays selected";
    EXPECT_FALSE(strip->itemViews()[1]->isSelected());
    // selectedSetting holds the last tapped choice even though its tile is not shown as selected
    // yet.
    ASSERT_TRUE(panel->selectedSetting());
    EXPECT_EQ(panel->selectedSetting()->type, CanvasSettingType::custom);

    panel->setCustomAspect(1.5);
    EXPECT_EQ(panel->customAspect(), 1.5);
    // The remembered custom tap is completed here: the ratio selects tile 1 and takes the
    // selection from tile 0.
    EXPECT_TRUE(strip->itemViews()[1]->isSelected());
    EXPECT_FALSE(strip->itemViews()[0]->isSelected());
    EXPECT_EQ(strip->itemViews()[1]->setting()->customValue, 1.5);
    tap(button("confirm"));
    ASSERT_EQ(confirmed.size(), 1u);
    ASSERT_TRUE(confirmed[0]);
    EXPECT_EQ(confirmed[0]->type, CanvasSettingType::custom);
    EXPECT_EQ(confirmed[0]->customValue, 1.5);
}

TEST_F(AspectSettingsViewTest, ARatioWithoutACustomTapOnlyUpdatesTheCustomChoice) {
    tap(*strip->itemViews()[2]);
    ASSERT_EQ(panel->selectedSetting()->type, CanvasSettingType::value);
    EXPECT_TRUE(strip->itemViews()[2]->isSelected());
    // The last tap was on a fixed ratio, so 1.25 is stored in the custom tile without moving the
    // selection.
    panel->setCustomAspect(1.25);
    EXPECT_EQ(strip->itemViews()[1]->setting()->customValue, 1.25);
    EXPECT_FALSE(strip->itemViews()[1]->isSelected());
    EXPECT_TRUE(strip->itemViews()[2]->isSelected());
}

TEST_F(AspectSettingsViewTest, WithoutAnOwnerCallbackTapsSelectNothing) {
    panel->aspectChanged = nullptr;
    // Without the callback the answer counts as a refusal, yet the tapped type is still
    // remembered.
    tap(*strip->itemViews()[2]);
    EXPECT_FALSE(strip->itemViews()[2]->isSelected());
    ASSERT_TRUE(panel->selectedSetting());
    EXPECT_EQ(panel->selectedSetting()->type, CanvasSettingType::value);

    // The photo's aspect was still selected; clearing it leaves confirm with nothing to pass.
    strip->setDefaultSetting(std::nullopt);
    strip->updateSelection();
    tap(button("confirm"));
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_FALSE(confirmed[0]) << "nothing selected: confirm gets none";
}

// At the screen's own scale, where marks and texts are drawn as the user sees them.
class AspectPanelLookTest : public AspectSettingsViewTest {
protected:
    AspectPanelLookTest() : AspectSettingsViewTest(3.0) {}
};

// The panel's ground, title and marks follow the appearance as the other editing sheets do; its tiles keep
// their own fixed colours in both.
TEST_F(AspectPanelLookTest, ThePanelFollowsTheAppearanceAndItsTilesKeepTheirColours) {
    struct Case {
        gfx::UserInterfaceStyle style;
        testkit::Pixel ground;
    };
    const testkit::Pixel idleBox{235, 235, 235, 255};
    const testkit::Pixel selectedBox{0xFC, 0x42, 0x6B, 255};
    for (const Case& item : {Case{gfx::UserInterfaceStyle::Light, testkit::white},
                             Case{gfx::UserInterfaceStyle::Dark, {0x33, 0x33, 0x33, 255}}}) {
        SCOPED_TRACE(item.style == gfx::UserInterfaceStyle::Dark ? "dark" : "light");
        window().setOverrideUserInterfaceStyle(item.style);
        // Lets the new appearance reach the screen before the snapshot.
        runTurns(2);
        const auto shot = snapshot();
        // Between the title row and the strip, and under the strip.
        for (double y : {54.0, 151.0})
            EXPECT_TRUE(pixelNear(*shot, 195, panel->frame().minY() + y, item.ground, 2)) << y;

        const auto title = foundation::testing::inkOf(host(), *panel->titleLabel.lock());
        // At least 60 inked pixels are asked for first, so that a contrast is not taken from an
        // empty area.
        EXPECT_GE(title.pixels, 60);
        EXPECT_GE(title.strokeContrast, 4.5);
        for (const char* mark : {"cancel", "confirm"}) {
            const auto ink = foundation::testing::inkOf(host(), *button(mark).imageView());
            EXPECT_GE(ink.pixels, 60) << mark;
            EXPECT_GE(ink.strokeContrast, 3.0) << mark;
        }

        // A tile's box, just inside its rounded corner (the icon sits in the middle).
        for (std::size_t index : {0u, 2u}) {
            // Tile 0 is the default selection from the fixture and so has the selected colour;
            // tile 2 is idle.
            const auto& box = *strip->itemViews()[index]->imageView();
            // The snapshot is read in window coordinates, so the tile's box is converted before
            // the point 3 in from its corner is taken.
            const gfx::Rect frame = box.convert(box.bounds(), &window());
            EXPECT_TRUE(
                pixelNear(*shot, frame.minX() + 3, frame.minY() + 3, index == 0 ? selectedBox : idleBox, 2))
                << "tile " << index;
        }
    }
}

} // namespace
} // namespace editor
