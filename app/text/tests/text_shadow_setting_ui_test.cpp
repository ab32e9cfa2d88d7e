/*
 * Drives the shadow page through real taps and drags and checks what it hands to its shadowChanged
 * callback. The fixture turns each call into one comparable record and appends it to a list, so a
 * test can check how many reports came and what the last one holds. Slider positions, the
 * highlighted swatch and whether the sliders accept touches are read from the page itself. Tests
 * that drag several sliders empty the list between drags, because one drag may report many times.
 */
#include "support/StylePageTest.h"

#include <text/Style/TextShadowSettingView.h>

#include <foundation/EditSlider.h>
#include <foundation/SliderWithTypeView.h>

#include <ui/Label.h>
#include <ui/ScrollView.h>

#include <gtest/gtest.h>

namespace text {
namespace {

struct Shadow {
    std::optional<panels::ColorModel> color;
    double alpha{0};
    double blur{0};
    gfx::Size offset;
    // Compares the doubles exactly. Slider values pass through float, so expected numbers such as
    // 0.8 must be written double(0.8f), while 0.5 and 1.0 are exact in both types.
    bool operator==(const Shadow&) const = default;
};

// GoogleTest finds this operator by argument-dependent lookup and prints records with it when a
// comparison fails. A colour without hex strings prints as "?", and a list that is present must
// not be empty.
std::ostream& operator<<(std::ostream& out, const Shadow& s) {
    return out << (s.color ? s.color->hexs.value_or(std::vector<std::string>{"?"}).front() : "none") << " "
               << s.alpha << " " << s.blur << " (" << s.offset.width << ", " << s.offset.height << ")";
}

class ShadowPageTest : public StylePageTest {
protected:
    // The callback is set before the page is shown, so a report made during display would also
    // land in the list.
    std::shared_ptr<TextShadowSettingView> page(std::shared_ptr<TextShadowSettingView> made) {
        made->shadowChanged = [this](const std::optional<panels::ColorModel>& color, double alpha,
                                     double blur, gfx::Size offset) {
            reports.push_back({color, alpha, blur, offset});
        };
        return show(made);
    }
    // The order is alpha, blur, horizontal offset, vertical offset; the expected lists rely on it.
    static std::vector<float> values(const TextShadowSettingView& shown) {
        std::vector<float> found;
        for (const auto* view : {&shown.alphaSettingView(), &shown.blurSettingView(),
                                 &shown.offsetXSettingView(), &shown.offsetYSettingView()})
            found.push_back((*view)->sliderView()->value());
        return found;
    }
    // The pointers are borrowed, so the caller must keep the page alive while using them.
    static std::vector<foundation::SliderWithTypeView*> sliders(const TextShadowSettingView& shown) {
        return {shown.alphaSettingView().get(), shown.blurSettingView().get(),
                shown.offsetXSettingView().get(), shown.offsetYSettingView().get()};
    }

    std::vector<Shadow> reports;
};

const std::vector<float> kBuildValues{1.0f, 0.5f, 0.1f, 0.1f};
// 0.1f widened to double is not equal to 0.1, so a plain 0.1 here would fail the exact comparison.
const gfx::Size kBuildOffset{double(0.1f), double(0.1f)};

TEST_F(ShadowPageTest, WithoutAColourTheSlidersHoldStillUntilASwatchReportsTheWholeShadow) {
    const auto shown = page(ui::make<TextShadowSettingView>());
    EXPECT_EQ(values(*shown), kBuildValues);
    for (auto* slider : sliders(*shown)) {
        EXPECT_FALSE(slider->isUserInteractionEnabled());
        // A slider that accepted this touch would move and report, which the two checks after the
        // loop would catch.
        dragSlider(*slider->sliderView(), slider->sliderView()->value(),
                   slider->sliderView()->minimumValue());
    }
    EXPECT_EQ(values(*shown), kBuildValues);
    EXPECT_TRUE(reports.empty());

    // In this row the colours start at item 2, so item 3 is colors()[1].
    tapItem(*shown->colorsView(), 3);
    const auto black = shown->colorsView()->colors()[1];
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], (Shadow{black, 1.0, 0.5, kBuildOffset}));
    for (auto* slider : sliders(*shown))
        EXPECT_TRUE(slider->isUserInteractionEnabled());

    // Item 0 clears the colour. The numbers are still reported unchanged, and the sliders lock
    // again.
    tapItem(*shown->colorsView(), 0);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], (Shadow{std::nullopt, 1.0, 0.5, kBuildOffset}));
    for (auto* slider : sliders(*shown))
        EXPECT_FALSE(slider->isUserInteractionEnabled());
}

TEST_F(ShadowPageTest, EverySliderReportsAllFiveValues) {
    const auto red = solid("#FF0000");
    const auto shown = page(ui::make<TextShadowSettingView>(red, 0.8, 0.2, gfx::Size{-0.2, 0.3}));
    EXPECT_EQ(values(*shown), (std::vector<float>{0.8f, 0.2f, -0.2f, 0.3f}));
    EXPECT_TRUE(reports.empty());

    // The horizontal offset to its left end: -0.5, read as -50.
    dragSlider(*shown->offsetXSettingView()->sliderView(), -0.2f, -0.5f);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), (Shadow{red, double(0.8f), double(0.2f), {-0.5, double(0.3f)}}));
    EXPECT_EQ(shown->offsetXSettingView()->sliderView()->minimumValue(), -0.5f);
    EXPECT_EQ(shown->offsetXSettingView()->valueLabel()->text(), "-50");
    EXPECT_EQ(shown->offsetXSettingView()->sliderValue(), -0.5f);

    reports.clear();
    dragSlider(*shown->blurSettingView()->sliderView(), 0.2f, 1.0f);
    // A page that reported only at the end of the drag would give a single report.
    ASSERT_GT(reports.size(), 1u);
    EXPECT_EQ(reports.back(), (Shadow{red, double(0.8f), 1.0, {-0.5, double(0.3f)}}));
    EXPECT_EQ(shown->blurSettingView()->valueLabel()->text(), "100");

    reports.clear();
    dragSlider(*shown->alphaSettingView()->sliderView(), 0.8f, 0.0f);
    ASSERT_FALSE(reports.empty());
    // The horizontal offset and blur set by the earlier drags must survive, and the colour is
    // still reported at alpha 0.
    EXPECT_EQ(reports.back(), (Shadow{red, 0.0, 1.0, {-0.5, double(0.3f)}}));

    reports.clear();
    dragSlider(*shown->offsetYSettingView()->sliderView(), 0.3f, 0.5f);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), (Shadow{red, 0.0, 1.0, {-0.5, 0.5}}));
}

TEST_F(ShadowPageTest, UpdateShadowMovesOnlyTheGivenSlidersAndReports) {
    const auto shown = page(ui::make<TextShadowSettingView>());
    const auto white = shown->colorsView()->colors()[0];

    // An empty alpha or blur leaves that slider alone, so 1.0 and 0.5 remain from the build.
    shown->updateShadow(white, std::nullopt, std::nullopt, gfx::Size{0.2, -0.3});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], (Shadow{white, 1.0, 0.5, {double(0.2f), double(-0.3f)}}));
    EXPECT_EQ(shown->selectedColor(), white);
    EXPECT_EQ(selectedItems(*shown->colorsView()), std::vector<int>{2});
    for (auto* slider : sliders(*shown))
        EXPECT_TRUE(slider->isUserInteractionEnabled());

    shown->updateShadow(solid("#123456"), 0.4, 0.9, std::nullopt);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1],
              (Shadow{solid("#123456"), double(0.4f), double(0.9f), {double(0.2f), double(-0.3f)}}));
    // Not a swatch: the earlier one stays highlighted.
    EXPECT_EQ(selectedItems(*shown->colorsView()), std::vector<int>{2});

    // Unlike the other arguments, an empty colour does not mean "keep": it removes the colour and
    // the highlight, while the numbers stay.
    shown->updateShadow(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[2], (Shadow{std::nullopt, double(0.4f), double(0.9f), {double(0.2f), double(-0.3f)}}));
    EXPECT_TRUE(selectedItems(*shown->colorsView()).empty());
    for (auto* slider : sliders(*shown))
        EXPECT_FALSE(slider->isUserInteractionEnabled());
}

// Each column is (375 - 2 * 16 - 18) / 2 = 162.5 wide, so the second starts at 16 + 162.5 + 18 =
// 196.5. The rows start at 48 + 4 = 52 and 52 + 40 + 6 = 98, and the content ends 16 below the
// last row, at 154.
TEST_F(ShadowPageTest, TheSlidersStandInTwoColumnsUnderTheSwatches) {
    const auto shown = page(ui::make<TextShadowSettingView>());
    EXPECT_EQ(shown->colorsView()->frame(), (gfx::Rect{0, 0, 375, 48}));
    EXPECT_EQ(shown->alphaSettingView()->frame(), (gfx::Rect{16, 52, 162.5, 40}));
    EXPECT_EQ(shown->blurSettingView()->frame(), (gfx::Rect{196.5, 52, 162.5, 40}));
    EXPECT_EQ(shown->offsetXSettingView()->frame(), (gfx::Rect{16, 98, 162.5, 40}));
    EXPECT_EQ(shown->offsetYSettingView()->frame(), (gfx::Rect{196.5, 98, 162.5, 40}));
    EXPECT_EQ(shown->scrollView()->contentSize(), (gfx::Size{375, 154}));
}

} // namespace
} // namespace text
