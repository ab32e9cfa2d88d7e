// The shadow sheet on its own, over a recording layer: tabs, the default shadow, colour choices and the
// drag capture of the move tabs, sliders that follow the finger.
#include <panels/EditBarItemView.h>
#include <panels/EditBarView.h>
#include <panels/Interfaces.h>
#include <panels/ShadowColorsView.h>
#include <panels/ShadowSettingDelegate.h>
#include <panels/ShadowSettingView.h>

#include <help/MoveTipsView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/EditSlider.h>
#include <foundation/LanguageUtil.h>
#include <foundation/SliderWithValueView.h>

#include <testkit/ScreenTest.h>

#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/CollectionViewCell.h>
#include <ui/Label.h>

#include <core/Capitalized.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace panels {
namespace {

// A layer's shadow as the sheet reads and writes it; every call is kept.
class RecordingShadowLayer : public ShadowSettingDelegate {
public:
    // The history in colors grows with each call while color holds just the latest value, so tests
    // can tell "never written" from "written again with the same colour".
    void setShadowColor(ui::View*, std::optional<gfx::Color> c) override { colors.push_back(c), color = c; }
    void setShadowDegree(ui::View*, double d) override { degree = d; }
    void setShadowBlur(ui::View*, double b) override { blur = b; }
    // Each call brings a step, not a position, so the steps are summed: 10 and then 30 leave
    // moved.x at 40.
    void moveShadow(ui::View*, double dx, double dy) override { moved.x += dx, moved.y += dy; }
    void moveShadow3D(ui::View*, double dx, double dy) override { leaned.x += dx, leaned.y += dy; }
    std::optional<gfx::Color> shadowColor(ui::View*) const override { return color; }
    double shadowDegree(ui::View*) const override { return degree; }
    double shadowBlur(ui::View*) const override { return blur; }
    void shadowSettingCancelled(ui::View*) override {}
    void shadowSettingConfirmed(ui::View*) override {}

    // Empty means that no colour was ever set, which differs from clear: the sheet answers the
    // first with black and takes the second as "none".
    std::optional<gfx::Color> color;
    double degree{0.3};
    double blur{0.5};
    gfx::Point moved;
    gfx::Point leaned;
    std::vector<std::optional<gfx::Color>> colors;
};

// Hosts the sheet in the bottom 178 points of an 844-point screen, with the recording layer as its
// delegate. A test prepares the layer first and then calls open(), because the sheet picks its
// first tab from what the layer holds at that time.
class ShadowSheetTest : public testkit::ScreenTest {
protected:
    ShadowSheetTest() {
        registerInterfaces();
        root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
        window().setRootView(root);
    }

    void open() {
        sheet = ui::make<ShadowSettingView>(gfx::Rect{0, 666, 390, 178});
        sheet->removeColorPicker = [this] { ++pickerEnds; };
        sheet->shouldShowColorPicker = [this](ShadowSettingView&) { ++pickerStarts; };
        root->addSubview(sheet);
        // The delegate must be in place before loadDefaultSetting(), which reads the layer's
        // colour and may write black back to it.
        sheet->delegate = layer;
        sheet->loadDefaultSetting();
        runTurns(2);
    }
    std::shared_ptr<EditBarItemView> tab(std::size_t i) const { return sheet->barView->editBarItems.at(i); }
    std::vector<bool> enabledTabs() const {
        std::vector<bool> enabled;
        for (const auto& tile : sheet->barView->editBarItems)
            enabled.push_back(tile->isUserInteractionEnabled());
        return enabled;
    }
    void tapTab(std::size_t i) {
        tap(centerOf(*tab(i)));
        runTurns(1);
    }
    // Usable only after open(). The strip is held weakly by the sheet's member, so the reference
    // is good for as long as the view tree keeps the strip alive.
    ShadowColorsView& strip() const { return *sheet->colorsView.lock(); }
    void tapSwatch(int item) {
        strip().collectionView()->layoutIfNeeded();
        auto* cell = strip().collectionView()->cellForItem({0, item});
        // A failed assertion returns from this helper only; the calling test carries on, already
        // marked as failed.
        ASSERT_TRUE(cell);
        tap(centerOf(*cell));
        runTurns(1);
    }

    std::shared_ptr<ui::View> root;
    std::shared_ptr<RecordingShadowLayer> layer = std::make_shared<RecordingShadowLayer>();
    std::shared_ptr<ShadowSettingView> sheet;
    int pickerStarts = 0;
    int pickerEnds = 0;
};

// The flags follow the bar's order: colour, degree, blur, move, 3D move.
const std::vector<bool> kAllEnabled{true, true, true, true, true};
const std::vector<bool> kOnlyColour{true, false, false, false, false};

TEST_F(ShadowSheetTest, ALayerWithoutAShadowGetsABlackOneAndTheDegreeTab) {
    open();
    ASSERT_EQ(layer->colors.size(), 1u);
    EXPECT_EQ(layer->colors.front(), foundation::ColorUtilities::fromHex("#000000"));
    EXPECT_EQ(sheet->titleLabel->text(), foundation::LanguageUtil::stringWithKey("shadow"));
    ASSERT_EQ(sheet->barView->editBarItems.size(), 5u);
    EXPECT_DOUBLE_EQ(sheet->barView->imageHeight, 24);
    EXPECT_EQ(sheet->selectedItem(), tab(1));
    EXPECT_TRUE(tab(1)->isSelected());
    EXPECT_FALSE(tab(0)->isSelected());
    auto degree = sheet->degreeView.lock();
    ASSERT_TRUE(degree);
    EXPECT_FALSE(degree->isHidden());
    EXPECT_TRUE(strip().isHidden());
    EXPECT_EQ(degree->valueLabel()->text(), "30");
    EXPECT_EQ(enabledTabs(), kAllEnabled);
    // The strip shows the black entry chosen.
    ASSERT_TRUE(strip().selectedColor);
    EXPECT_EQ(strip().selectedColor->hexs->front(), "#000000");

    // The sliders reach the layer; the blur tab reads the layer's blur.
    layer->blur = 0.42;
    tapTab(2);
    auto blur = sheet->blurView.lock();
    ASSERT_TRUE(blur);
    EXPECT_TRUE(degree->isHidden());
    EXPECT_EQ(blur->valueLabel()->text(), "42");
    blur->sliderView()->setValue(0.8f);
    // The handler is called by hand in place of a touch. The slider holds a float, and 0.8f is not
    // exactly 0.8 as a double, hence the tolerance.
    blur->handleValueChange(*blur->sliderView());
    EXPECT_NEAR(layer->blur, 0.8, 1e-6);
}

TEST_F(ShadowSheetTest, TheDegreeTabSaysItSetsTheShadowsOpacityNotTheErasersSoftness) {
    struct Language {
        const char* code;
        const char* title;
    };
    // The destructor runs on every way out of the test, a failed assertion included, so later
    // tests find English again.
    struct Restore {
        ~Restore() {
            foundation::LanguageUtil::setSelectedLanguage("en");
            foundation::LanguageUtil::applyLanguage();
        }
    } restore;
    for (const Language& language :
         {Language{"en", "Opacity"}, Language{"de", "Deckkraft"}, Language{"zh-Hant", "不透明度"}}) {
        SCOPED_TRACE(language.code);
        foundation::LanguageUtil::setSelectedLanguage(language.code);
        // The language is applied before open(), which builds a new sheet on each pass; the old
        // one is taken off the screen at the end of the loop.
        foundation::LanguageUtil::applyLanguage();
        open();
        EXPECT_EQ(tab(1)->titleLabel->text(), language.title);
        // The eraser's softness slider keeps its own word.
        EXPECT_NE(tab(1)->titleLabel->text(),
                  core::capitalized(foundation::LanguageUtil::stringWithKey("degree")));
        sheet->removeFromSuperview();
    }
}

TEST_F(ShadowSheetTest, TheDegreeAndBlurSlidersFollowTheFinger) {
    open();
    struct Case {
        std::size_t tab;
        // A pointer to member lets one loop check both fields: degree for tab 1, blur for tab 2.
        double RecordingShadowLayer::*value;
    } cases[] = {{1, &RecordingShadowLayer::degree}, {2, &RecordingShadowLayer::blur}};
    for (const auto& c : cases) {
        tapTab(c.tab);
        auto control = (c.tab == 1 ? sheet->degreeView : sheet->blurView).lock();
        ASSERT_TRUE(control);
        auto& slider = *control->sliderView();
        // Works from the slider's current value, so calling it again after the drag gives the
        // thumb's new place.
        const auto thumbCentre = [&] {
            const gfx::Rect bounds = slider.bounds();
            return slider.convert(slider.thumbRect(bounds, slider.trackRect(bounds), slider.value()).center(),
                                  nullptr);
        };
        const gfx::Point start = thumbCentre();
        drag(start, start + gfx::Point{70, 0});
        runTurns(1);
        // The thumb stays under the finger, and the layer has the value the slider shows.
        EXPECT_NEAR(thumbCentre().x, start.x + 70, 1.5) << c.tab;
        // The layer gets the value cut down to whole hundredths, not rounded: 0.537 gives 53.7,
        // then 53, then 0.53. The same float arithmetic is repeated here and widened to double
        // only at the end, so the two can be compared exactly.
        EXPECT_DOUBLE_EQ(layer.get()->*c.value, double(std::floor(slider.value() * 100.0f) / 100.0f))
            << c.tab;
    }
}

TEST_F(ShadowSheetTest, NoneDisablesTheOtherTabsAndAColourOrThePickerEnablesThem) {
    // Clear is a choice of no shadow, so the sheet opens on the colour tab and does not write its
    // black default.
    layer->color = gfx::Color::clear();
    open();
    EXPECT_EQ(sheet->selectedItem(), tab(0));
    EXPECT_FALSE(strip().isHidden());
    EXPECT_TRUE(layer->colors.empty());
    EXPECT_FALSE(strip().selectedColor);
    EXPECT_FALSE(strip().colorFromPicker());
    EXPECT_EQ(enabledTabs(), kOnlyColour);
    // Disabled tabs take the grey of their item.
    EXPECT_EQ(tab(1)->titleLabel->textColor(), gfx::Color::rgb(0.6, 0.6, 0.6));

    tapSwatch(ShadowColorsView::kFirstColorItem);
    ASSERT_FALSE(layer->colors.empty());
    // Reads the first entry's hexs without a check, so the strip's list must not begin with a
    // placeholder.
    EXPECT_EQ(layer->colors.back(),
              foundation::ColorUtilities::fromHex(strip().colors.front().hexs->front()));
    EXPECT_EQ(enabledTabs(), kAllEnabled);

    tapSwatch(ShadowColorsView::kNoneItem);
    // "None" reaches the layer as clear, not as an empty optional; an empty one would get the
    // black default at the next opening.
    EXPECT_EQ(layer->colors.back(), gfx::Color::clear());
    EXPECT_EQ(enabledTabs(), kOnlyColour);

    // The eyedropper: asked for, then its colour goes to the strip and the layer.
    tapSwatch(ShadowColorsView::kPickerItem);
    EXPECT_EQ(pickerStarts, 1);
    const auto picked = gfx::Color::rgb(0.2, 0.5, 0.7);
    // The callback above only counts, so the test plays the editor's part and hands the colour in.
    sheet->setColorFromPicker(picked);
    EXPECT_EQ(layer->colors.back(), picked);
    EXPECT_EQ(strip().colorFromPicker(), picked);
    EXPECT_EQ(enabledTabs(), kAllEnabled);
}

TEST_F(ShadowSheetTest, MoveTabsCaptureDragsOverTheWholeScreenUntilLeft) {
    layer->color = gfx::Color::rgb(0, 0, 0);
    open();
    // Opening the sheet may already have ended the picker, so only the rise caused by the tab is
    // checked.
    const int endsBefore = pickerEnds;
    tapTab(3);
    EXPECT_TRUE(sheet->isMoving);
    EXPECT_FALSE(sheet->is3DMove);
    EXPECT_GT(pickerEnds, endsBefore);
    auto tips = sheet->moveTipsView.lock();
    ASSERT_TRUE(tips);
    EXPECT_FALSE(tips->isHidden());
    EXPECT_EQ(tips->label()->text(), foundation::LanguageUtil::stringWithKey("text_shadow_move_guid"));
    EXPECT_EQ(tips->frame(), sheet->containerView->bounds());

    // A drag that starts far above the sheet reaches it.
    EXPECT_EQ(root->hitTest({200, 100}, nullptr), sheet.get());
    drag({100, 200}, {140, 170});
    runTurns(1);
    // The steps add up to the whole drag, 140 - 100 = 40 and 170 - 200 = -30, and none of it goes
    // to the 3D move.
    EXPECT_NEAR(layer->moved.x, 40, 1e-9);
    EXPECT_NEAR(layer->moved.y, -30, 1e-9);
    EXPECT_EQ(layer->leaned, (gfx::Point{0, 0}));

    // The 3D tab keeps the one hint and changes its text; half the step is the layer's business.
    tapTab(4);
    EXPECT_TRUE(sheet->is3DMove);
    EXPECT_EQ(sheet->moveTipsView.lock(), tips);
    EXPECT_EQ(tips->label()->text(), foundation::LanguageUtil::stringWithKey("text_shadow_3d_move_guid"));
    drag({100, 300}, {130, 300});
    runTurns(1);
    EXPECT_NEAR(layer->leaned.x, 30, 1e-9);
    // Still the 40 of the first drag: with the 3D tab chosen, steps go to moveShadow3D() alone.
    EXPECT_NEAR(layer->moved.x, 40, 1e-9);

    // Another tab ends the capture.
    tapTab(0);
    EXPECT_FALSE(sheet->isMoving);
    EXPECT_TRUE(tips->isHidden());
    EXPECT_NE(root->hitTest({200, 100}, nullptr), sheet.get());
    // The same drag as the first one: if the sheet still captured it, moved.x would reach 80 or
    // leaned.x would reach 70.
    drag({100, 200}, {140, 170});
    runTurns(1);
    EXPECT_NEAR(layer->moved.x, 40, 1e-9);
    EXPECT_NEAR(layer->leaned.x, 30, 1e-9);
}

TEST_F(ShadowSheetTest, ButtonsOnlyAskTheEditorToClose) {
    open();
    std::vector<bool> closes;
    sheet->dismissSetting = [&](ShadowSettingView& panel, bool confirmed) {
        EXPECT_EQ(&panel, sheet.get());
        closes.push_back(confirmed);
    };
    // The handlers are called directly with throwaway buttons, since only the flag passed on
    // matters: false for cancel, true for confirm.
    sheet->handleCancelButtonClick(*ui::make<ui::Button>());
    sheet->handleConfirmButtonClick(*ui::make<ui::Button>());
    EXPECT_EQ(closes, (std::vector<bool>{false, true}));
    // The sheet does not remove itself; taking it off the screen is left to whoever set
    // dismissSetting.
    EXPECT_EQ(sheet->superview(), root.get());
}

} // namespace
} // namespace panels
