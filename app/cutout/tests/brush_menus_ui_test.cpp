/*
 * Checks the eraser, magic and smooth panels on a 390-point wide screen through their public
 * views, sliders and handles. One fixture builds an eraser menu and two magic menus, the second
 * reconfigured as the auto panel, and adds them to a root view before a test body runs. Values
 * take two paths: a slide sends the slider's event and must reach the handle and the label, while
 * a host update writes the slider and label directly. Fractions are cut to whole numbers on both
 * paths. Taps on the eraser's title only report the current mode, and the host's update is what
 * changes it.
 */
#include <cutout/EraserMenuView.h>
#include <cutout/MagicMenuView.h>
#include <cutout/SmoothMenu.h>

#include <foundation/BaseButton.h>
#include <foundation/BaseLabel.h>
#include <foundation/ColorUtilities.h>
#include <foundation/EditSlider.h>
#include <foundation/LanguageUtil.h>

#include <ui/Button.h>
#include <ui/Layer.h>
#include <ui/ShapeLayer.h>
#include <ui/Window.h>

#include <gfx/AttributedString.h>
#include <gfx/Font.h>
#include <gfx/TextLayout.h>

#include <testkit/ScreenTest.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cutout {
namespace {

// On a 390-point screen the columns are c = (390 − 72) / 2 = 159 wide.
constexpr double c = 159;

// The box is 1000 wide so that a short title keeps its natural width instead of being wrapped or
// cut. The frame checks add fixed paddings to this result, so the font and size here must match
// those of the titles.
double measured(const std::string& title) {
    gfx::TextAttributes attributes;
    attributes.font = gfx::Font::namedOrSystem("SFUIText-Medium", 12);
    return gfx::TextLayout::measure(gfx::AttributedString(title, attributes), {1000, 16}).width;
}

// Owns the three menus through shared pointers, so the references that the case tables take into
// them stay valid for the whole test.
class BrushMenusTest : public testkit::ScreenTest {
protected:
    BrushMenusTest() : ScreenTest({390, 844}, 1.0) {
        root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
        window().setRootView(root);
        eraser = ui::make<EraserMenuView>(gfx::Rect{0, 600, 390, 90});
        magic = ui::make<MagicMenuView>(gfx::Rect{0, 400, 390, 90});
        // The auto panel, configured as its host does.
        autoMenu = ui::make<MagicMenuView>(gfx::Rect{0, 200, 390, 90});
        // The value goes last because a slider clamps to its range. The size slider of this class
        // starts with 30 to 50, so 25 set before the minimum is lowered to 10 would become 30.
        autoMenu->sizeSliderView().setMaximumValue(50);
        autoMenu->sizeSliderView().setMinimumValue(10);
        autoMenu->sizeSliderView().setValue(25);
        autoMenu->setSizeTitle(foundation::LanguageUtil::stringWithKey("text_threshold"));
        for (const auto& menu :
             {eraser->sharedAs<ui::View>(), magic->sharedAs<ui::View>(), autoMenu->sharedAs<ui::View>()})
            root->addSubview(menu);
        // The tests read frames and tap views straight away, so the loop turns first with all the
        // menus already in the window.
        runTurns(2);
    }

    // Moves the slider to `value` as a drag would and sends the event.
    static void slide(foundation::EditSlider& slider, float value) {
        // Setting the value and sending the event are separate steps. The tests expect one report
        // for each slide, so the event must go out exactly once.
        slider.setValue(value);
        slider.sendActions(ui::ControlEvent::ValueChanged);
    }

    std::shared_ptr<ui::View> root;
    std::shared_ptr<EraserMenuView> eraser;
    std::shared_ptr<MagicMenuView> magic;
    std::shared_ptr<MagicMenuView> autoMenu;
};

TEST_F(BrushMenusTest, TwoColumnsWithTheirRangesAndStartValues) {
    struct Case {
        const char* name;
        ui::View& column;
        foundation::EditSlider& slider;
        foundation::BaseLabel& label;
        // The columns keep 24 points at each side and 24 between them: the first runs from 24 to
        // 183, the second from 159 + 48 = 207 to 366, which is 390 − 24.
        double x;
        float minimum, maximum, value;
        const char* text;
    } cases[] = {
        {"eraser offset", eraser->offsetView(), eraser->offsetSliderView(), eraser->offsetSliderLabel(), 24,
         1, 50, 25, "25"},
        {"eraser size", eraser->sizeView(), eraser->sizeSliderView(), eraser->sizeSliderLabel(), c + 48, 1,
         50, 25, "25"},
        {"magic offset", magic->offsetView(), magic->offsetSliderView(), magic->offsetSliderLabel(), 24, 0,
         50, 25, "25"},
        {"magic size", magic->sizeView(), magic->sizeSliderView(), magic->sizeSliderLabel(), c + 48, 30, 50,
         40, "40"},
        {"auto offset", autoMenu->offsetView(), autoMenu->offsetSliderView(), autoMenu->offsetSliderLabel(),
         24, 0, 50, 25, "25"},
        // The label keeps "40" until the host's first update.
        {"auto threshold", autoMenu->sizeView(), autoMenu->sizeSliderView(), autoMenu->sizeSliderLabel(),
         c + 48, 10, 50, 25, "40"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.column.frame(), (gfx::Rect{k.x, 0, c, 90}));
        // Slider and label share the column without overlapping: 129 + 30 = 159. They are also
        // centred on one line, since 53 + 20 / 2 and 56 + 14 / 2 are both 63.
        EXPECT_EQ(k.slider.frame(), (gfx::Rect{0, 53, c - 30, 20}));
        EXPECT_EQ(k.label.frame(), (gfx::Rect{c - 30, 56, 30, 14}));
        EXPECT_EQ(k.slider.minimumValue(), k.minimum);
        EXPECT_EQ(k.slider.maximumValue(), k.maximum);
        EXPECT_EQ(k.slider.value(), k.value);
        EXPECT_TRUE(k.slider.isContinuous());
        EXPECT_TRUE(k.slider.currentThumbImage());
        EXPECT_EQ(k.label.text(), k.text);
        EXPECT_EQ(k.label.textAlignment(), gfx::TextAlignment::Right);
    }
    // This title is a plain label across the whole column, while the size titles below are only as
    // wide as their text plus 11 points.
    EXPECT_EQ(eraser->offsetTitleLabel().frame(), (gfx::Rect{0, 20, c, 16}));
    EXPECT_EQ(eraser->offsetTitleLabel().text(), "Offset");
    EXPECT_EQ(magic->sizeTitleLabel().text(), "Size");
    EXPECT_EQ(magic->sizeTitleLabel().frame(), (gfx::Rect{0, 20, measured("Size") + 11, 16}));
    EXPECT_EQ(autoMenu->sizeTitleLabel().text(), "Threshold");
    // The width must follow the replaced title, so a label still sized for "Size" would fail here.
    EXPECT_EQ(autoMenu->sizeTitleLabel().frame(), (gfx::Rect{0, 20, measured("Threshold") + 11, 16}));
    autoMenu->setSizeTitle("");
    EXPECT_EQ(autoMenu->sizeTitleLabel().frame(), (gfx::Rect{0, 20, 11, 16}));
}

TEST_F(BrushMenusTest, EveryValueChangeReportsTheWholeValueAlsoWhenItRepeats) {
    // The handles set below write into one list, so a second handle firing by mistake would show
    // as an extra entry.
    std::vector<int> reports;
    auto record = [&](int value) { reports.push_back(value); };
    eraser->offsetHandle = record;
    eraser->sizeHandle = record;
    magic->offsetHandle = record;
    magic->sizeHandle = record;
    autoMenu->sizeHandle = record;
    struct Case {
        const char* name;
        foundation::EditSlider& slider;
        foundation::BaseLabel& label;
        std::vector<float> values;
        // Values are clamped to the range first and then cut, not rounded. The eraser offset turns
        // 0 into 1, its minimum, and 49.5 gives 49 for the size. Both 12.7 and 12.2 give 12 and
        // both are reported, so equal values in a row are not filtered out.
        std::vector<int> reported;
    } cases[] = {
        {"eraser offset",
         eraser->offsetSliderView(),
         eraser->offsetSliderLabel(),
         {12.7f, 12.2f, 0, 50},
         {12, 12, 1, 50}},
        {"eraser size", eraser->sizeSliderView(), eraser->sizeSliderLabel(), {3.99f, 49.5f}, {3, 49}},
        {"magic offset", magic->offsetSliderView(), magic->offsetSliderLabel(), {0.9f, 0}, {0, 0}},
        {"magic size", magic->sizeSliderView(), magic->sizeSliderLabel(), {20, 44.4f}, {30, 44}},
        {"auto threshold", autoMenu->sizeSliderView(), autoMenu->sizeSliderLabel(), {5, 33.3f}, {10, 33}},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The list is shared by the cases, so it must be empty before each one.
        reports.clear();
        for (float value : k.values)
            slide(k.slider, value);
        EXPECT_EQ(reports, k.reported);
        EXPECT_EQ(k.label.text(), std::to_string(k.reported.back()));
    }

    // A real drag of the thumb reports whole values as the finger moves.
    reports.clear();
    auto& slider = eraser->offsetSliderView();
    // Starting at 10 leaves room on the right for the drag. The turn comes before the thumb's
    // place is read, so that the point belongs to this value and not to the last slide.
    slider.setValue(10);
    runTurns(1);
    const gfx::Point thumb = slider.convert(slider.finalFrame().center(), nullptr);
    drag(thumb, {thumb.x + 30, thumb.y}, 15);
    ASSERT_FALSE(reports.empty());
    // The exact end value depends on how far the thumb travels for each point, so the report is
    // compared with the slider itself and then only required to have grown.
    EXPECT_EQ(reports.back(), static_cast<int>(slider.value()));
    EXPECT_GT(reports.back(), 10);
    EXPECT_EQ(eraser->offsetSliderLabel().text(), std::to_string(reports.back()));
}

TEST_F(BrushMenusTest, TheHostsUpdatesShowTheWholeValue) {
    eraser->updateOffset(17.9);
    // The slider itself holds 17 here, not 17.9, so the host's fraction is gone before it can show
    // up in a later read.
    EXPECT_EQ(eraser->offsetSliderView().value(), 17);
    EXPECT_EQ(eraser->offsetSliderLabel().text(), "17");
    magic->updateOffset(0.4);
    EXPECT_EQ(magic->offsetSliderView().value(), 0);
    EXPECT_EQ(magic->offsetSliderLabel().text(), "0");
    // The slider already stands at 25, yet the label still shows the "40" it started with. An
    // update must therefore write the label even when the value does not change.
    autoMenu->updateSize(25);
    EXPECT_EQ(autoMenu->sizeSliderLabel().text(), "25");
}

TEST_F(BrushMenusTest, TheEraserPanelSwitchesBetweenSizeAndDegreeOnlyWhenTheHostSaysSo) {
    // Checks everything that depends on the title's width. The arrow is a sublayer of the button,
    // so its frame is in the button's coordinates: it starts at w + 5, is 6 wide and so ends at w
    // + 11, flush with the button's right edge.
    auto expectTitle = [&](const std::string& title) {
        const double w = measured(title);
        auto& button = eraser->sizeTitleButton();
        EXPECT_EQ(button.title(ui::ControlState::Normal), title);
        EXPECT_EQ(button.titleRect(), (gfx::Rect{0, 0, w + 1, 16}));
        EXPECT_EQ(button.frame(), (gfx::Rect{0, 20, w + 11, 16}));
        EXPECT_EQ(eraser->arrowLayer().frame(), (gfx::Rect{w + 5, 10, 6, 6}));
        EXPECT_EQ(eraser->arrowLayer().superlayer(), button.layer().get());
    };
    EXPECT_TRUE(eraser->isSize());
    expectTitle("Size");

    std::vector<bool> clicks;
    // The handle receives the mode in force at the moment of the tap. The tap leaves mode and
    // title alone, because the host answers through updateSize.
    eraser->clickSizeHandle = [&](bool isSize) { clicks.push_back(isSize); };
    tap(eraser->sizeTitleButton());
    EXPECT_EQ(clicks, std::vector<bool>{true});
    EXPECT_TRUE(eraser->isSize());
    expectTitle("Size");

    // Both modes share one slider and its range of 1 to 50. The call switches the mode and sets
    // the value together, with 3.6 cut to 3.
    eraser->updateSize(false, 3.6);
    EXPECT_FALSE(eraser->isSize());
    expectTitle("Softness");
    EXPECT_EQ(eraser->sizeSliderView().value(), 3);
    EXPECT_EQ(eraser->sizeSliderLabel().text(), "3");
    EXPECT_EQ(eraser->sizeSliderView().minimumValue(), 1);
    EXPECT_EQ(eraser->sizeSliderView().maximumValue(), 50);
    // The longer title has widened the button, so a turn passes before the next tap aims at it.
    runTurns(1);
    tap(eraser->sizeTitleButton());
    EXPECT_EQ(clicks, (std::vector<bool>{true, false}));

    eraser->updateSize(true, 25);
    expectTitle("Size");
}

TEST_F(BrushMenusTest, TheArrowFollowsTheAppearance) {
    // Reads the layer's colour afresh at each call, because the appearance changes between the
    // checks.
    auto fill = [&] { return eraser->arrowLayer().fillColor().components(); };
    EXPECT_EQ(fill(), foundation::ColorUtilities::black1().components());
    window().setSystemUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    runTurns(1);
    EXPECT_EQ(fill(), gfx::Color::grey(0.98).components());
    EXPECT_EQ(eraser->backgroundColor()->components(gfx::UserInterfaceStyle::Dark),
              gfx::Color::grey(0.16).components());
    // Going back to light shows that the arrow is recoloured on every switch made here and not
    // just on the first one to dark.
    window().setSystemUserInterfaceStyle(gfx::UserInterfaceStyle::Light);
    runTurns(1);
    EXPECT_EQ(fill(), foundation::ColorUtilities::black1().components());
}

TEST_F(BrushMenusTest, SmoothLevelsAreRoundButtonsThatReportANewLevelOnce) {
    auto smooth = ui::make<SmoothMenu>(gfx::Rect{0, 700, 390, 90});
    root->addSubview(smooth);
    runTurns(1);
    // Six circles share what is left after two margins of 30 and five gaps of 20, which is 60 +
    // 100 = 160. That makes d = 230 / 6, about 38.33.
    const double d = (390.0 - 160) / 6;
    ASSERT_EQ(smooth->buttons().size(), 6u);
    auto colourOf = [&](int i) { return smooth->buttons()[i]->backgroundColor()->components(); };
    const auto main = foundation::ColorUtilities::mainColor().components();
    const auto idle = gfx::Color::rgb(0xC6 / 255.0, 0xC5 / 255.0, 0xCA / 255.0).components();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const auto& button = *smooth->buttons()[i];
        EXPECT_EQ(button.tag(), i);
        EXPECT_EQ(button.title(ui::ControlState::Normal), std::to_string(i));
        // Each step is one circle plus a gap. The last button starts at 5 × 58.33 + 30 = 321.67
        // and ends at 360, which leaves the same 30 points as on the left.
        EXPECT_NEAR(button.frame().origin.x, (d + 20) * i + 30, 1e-9);
        EXPECT_NEAR(button.frame().origin.y, (90 - d) / 2, 1e-9);
        EXPECT_NEAR(button.frame().size.width, d, 1e-9);
        EXPECT_NEAR(button.layer()->cornerRadius(), d / 2, 1e-9);
        // Level 0 is selected from the start, so it alone has the main colour.
        EXPECT_EQ(colourOf(i), i == 0 ? main : idle);
    }
    std::vector<int> levels;
    smooth->valueChanged = [&](int level) { levels.push_back(level); };
    // Tapping the level that is already selected must stay silent; the same rule is checked again
    // below with level 3.
    tap(*smooth->buttons()[0]);
    EXPECT_TRUE(levels.empty());
    tap(*smooth->buttons()[3]);
    EXPECT_EQ(levels, std::vector<int>{3});
    EXPECT_EQ(smooth->selectedIndex(), 3);
    EXPECT_EQ(colourOf(3), main);
    EXPECT_EQ(colourOf(0), idle);
    tap(*smooth->buttons()[3]);
    EXPECT_EQ(levels, std::vector<int>{3});

    // The host resets the level and repaints.
    smooth->setSelectedIndex(0);
    // The repaint colours the buttons from the selected index, so it comes after the index is set.
    smooth->updateButtons();
    EXPECT_EQ(colourOf(0), main);
    EXPECT_EQ(colourOf(3), idle);
}

} // namespace
} // namespace cutout
