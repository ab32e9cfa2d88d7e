/*
 * Drives the alignment page with simulated taps and slider drags, and checks both what it reports
 * through its callbacks and what its controls show. The fixture connects the callbacks to vectors
 * before the view goes on screen, so a report sent during the first layout would be caught as
 * well. Sliders work in fractions from 0 to 1, while the page's constructor, updateAlignment and
 * the spacing callbacks use points from 0 to 20.
 */
#include "support/StylePageTest.h"

#include <text/Style/TextAlignmentSettingView.h>
#include <text/Style/TextAlignmentView.h>
#include <text/Style/TextAttributeView.h>

#include <foundation/EditSlider.h>
#include <foundation/SliderWithTypeView.h>

#include <ui/Button.h>
#include <ui/ScrollView.h>

#include <gtest/gtest.h>

namespace text {
namespace {

class AlignmentPageTest : public StylePageTest {
protected:
    // The callbacks capture the fixture, whose vectors they fill in the order of the reports. The
    // height of 160 replaces the 220 that show() uses by default.
    std::shared_ptr<TextAlignmentSettingView> page(std::shared_ptr<TextAlignmentSettingView> made) {
        made->setTextAlignmentChanged([this](int alignment) { alignments.push_back(alignment); });
        made->textBoldChanged = [this](bool on) { bolds.push_back(on); };
        made->textItalicChanged = [this](bool on) { italics.push_back(on); };
        made->textUnderLineChanged = [this](bool on) { underlines.push_back(on); };
        made->textMiddleLineChanged = [this](bool on) { middleLines.push_back(on); };
        made->textWordSpaceChanged = [this](double points) { wordSpaces.push_back(points); };
        made->textLineSpaceChanged = [this](double points) { lineSpaces.push_back(points); };
        return show(made, 160);
    }
    static std::vector<bool> selected(const std::vector<std::shared_ptr<ui::Button>>& buttons) {
        std::vector<bool> states;
        for (const auto& button : buttons)
            states.push_back(button->isSelected());
        return states;
    }
    // Sums all seven vectors, so a test can rule out a report of any kind with one comparison.
    size_t reportCount() const {
        return alignments.size() + bolds.size() + italics.size() + underlines.size() + middleLines.size() +
               wordSpaces.size() + lineSpaces.size();
    }

    std::vector<int> alignments;
    std::vector<bool> bolds, italics, underlines, middleLines;
    std::vector<double> wordSpaces, lineSpaces;
};

TEST_F(AlignmentPageTest, AlignmentButtonsReportOnlyAChange) {
    const auto shown = page(ui::make<TextAlignmentSettingView>());
    const auto& buttons = shown->textAlignmentView()->buttons();
    // A page made without arguments starts with alignment 1, the middle button.
    EXPECT_EQ(selected(buttons), (std::vector<bool>{false, true, false}));
    // Tapping the button that is already selected must stay silent; the next tap, on another one,
    // is the first to report.
    tap(centerOf(*buttons[1]));
    EXPECT_TRUE(alignments.empty());
    tap(centerOf(*buttons[2]));
    EXPECT_EQ(alignments, std::vector<int>{2});
    EXPECT_EQ(selected(buttons), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(shown->textAlignmentView()->selectedButton(), buttons[2]);
    tap(centerOf(*buttons[0]));
    // The first tap left no trace: only the two real changes, 2 and then 0, are in the list.
    EXPECT_EQ(alignments, (std::vector<int>{2, 0}));
}

TEST_F(AlignmentPageTest, AttributeTogglesReportAndRecolour) {
    const auto shown = page(ui::make<TextAlignmentSettingView>());
    const auto& bold = *shown->textAttributeView()->buttons()[0];
    tap(centerOf(bold));
    EXPECT_TRUE(bold.isSelected());
    EXPECT_EQ(bold.backgroundColor(), foundation::ColorUtilities::mainColor());
    // The second tap on the same button turns bold off again, so the reports read true, then
    // false, and the grey background returns.
    tap(centerOf(bold));
    EXPECT_EQ(bolds, (std::vector<bool>{true, false}));
    EXPECT_FALSE(bold.isSelected());
    EXPECT_EQ(bold.backgroundColor(), gfx::Color::grey(0.96));
    tap(centerOf(*shown->textAttributeView()->buttons()[1]));
    EXPECT_EQ(italics, std::vector<bool>{true});
    // Neither bold nor italic may leak into the callbacks of the other two attributes.
    EXPECT_TRUE(underlines.empty() && middleLines.empty());
}

TEST_F(AlignmentPageTest, UpdateAlignmentShowsAStateWithoutReporting) {
    // The four flags are bold, italic, underline and strikethrough, followed by word space and
    // line space. Here 5 of 20 points puts the first slider at 0.25, and 10 of 20 puts the second
    // at 0.5.
    const auto shown = page(ui::make<TextAlignmentSettingView>(0, false, true, true, true, 5.0, 10.0));
    EXPECT_EQ(selected(shown->textAlignmentView()->buttons()), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(selected(shown->textAttributeView()->buttons()), (std::vector<bool>{false, true}));
    EXPECT_EQ(shown->wordSpaceSlider()->sliderView()->value(), 0.25f);
    EXPECT_EQ(shown->lineSpaceSlider()->sliderValue(), 0.5f);

    // Changes every value at once, with an alignment that has no button and a line space of 20,
    // the top of the range, which the slider shows as 1.
    shown->updateAlignment(3, true, false, true, true, 0, 20);
    // Underline and strikethrough are kept but have no button.
    EXPECT_EQ(
        shown->textAttributeView()->defaultAttributes(),
        (std::vector{TextAttributeType::bold, TextAttributeType::underLine, TextAttributeType::middleLine}));
    EXPECT_EQ(selected(shown->textAttributeView()->buttons()), (std::vector<bool>{true, false}));
    EXPECT_EQ(shown->textAttributeView()->buttons()[0]->backgroundColor(),
              foundation::ColorUtilities::mainColor());
    // No button stands for 3.
    EXPECT_EQ(selected(shown->textAlignmentView()->buttons()), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(shown->textAlignmentView()->selectedButton(), nullptr);
    // The unknown value is kept as it is, not clamped to an alignment that has a button.
    EXPECT_EQ(shown->textAlignmentView()->defaultAlignment(), 3);
    EXPECT_EQ(shown->lineSpaceSlider()->sliderView()->value(), 1.0f);
    // Neither building the page with values nor updating it may look like a user's change.
    EXPECT_EQ(reportCount(), 0u);
}

TEST_F(AlignmentPageTest, SpacingSlidersReportPoints) {
    // A word space of 4 points puts the thumb at 4 / 20 = 0.2, which is where the first drag has
    // to pick it up.
    const auto shown =
        page(ui::make<TextAlignmentSettingView>(std::nullopt, false, false, false, false, 4.0, 0.0));
    dragSlider(*shown->wordSpaceSlider()->sliderView(), 0.2f, 1.0f);
    // Calling back() on an empty vector is undefined, so the test stops here if the drag reported
    // nothing.
    ASSERT_FALSE(wordSpaces.empty());
    // Exact equality holds because dragSlider overshoots the end of the track, which pins the
    // value at 1 and so at 20 points.
    EXPECT_EQ(wordSpaces.back(), 20.0);
    // Starts where the previous drag left the thumb; the finger must land on it for the slide to
    // count.
    dragSlider(*shown->wordSpaceSlider()->sliderView(), 1.0f, 0.0f);
    EXPECT_EQ(wordSpaces.back(), 0.0);
    dragSlider(*shown->lineSpaceSlider()->sliderView(), 0.0f, 1.0f);
    ASSERT_FALSE(lineSpaces.empty());
    EXPECT_EQ(lineSpaces.back(), 20.0);
}

TEST_F(AlignmentPageTest, ControlsAreLaidOutInTwoRows) {
    const auto shown = page(ui::make<TextAlignmentSettingView>());
    EXPECT_EQ(shown->textAlignmentView()->frame(), (gfx::Rect{16, 10, 134, 30}));
    // The attribute half begins in the middle of the 375-point page, at 187.5, and fills the rest
    // of it.
    EXPECT_EQ(shown->textAttributeView()->frame(), (gfx::Rect{187.5, 10, 187.5, 30}));
    EXPECT_EQ(shown->wordSpaceSlider()->frame(), (gfx::Rect{16, 54, 159.5, 40}));
    EXPECT_EQ(shown->lineSpaceSlider()->frame(), (gfx::Rect{198.5, 54, 159.5, 40}));
    EXPECT_EQ(shown->scrollView()->contentSize(), (gfx::Size{375, 102}));
    const auto& alignment = shown->textAlignmentView()->buttons();
    // Three buttons of 38 with an inset of 10 on both sides make up the 134 points of the view: 10
    // + 3 * 38 + 10.
    EXPECT_EQ(alignment[1]->frame(), (gfx::Rect{10 + 38, 0, 38, 30}));
    EXPECT_EQ(shown->textAttributeView()->buttons()[1]->frame(), (gfx::Rect{57, 0, 30, 30}));
}

} // namespace
} // namespace text
