/*
 * Exercises the strip of preset cells: how it loads its list, what a tap reports, how a preview is
 * drawn and how cells look when bordered or pressed. Item 0 is the plain cell and item 1 the
 * separator, so preset n of the data array is item n + 2, an offset the tests rely on throughout.
 * Tapped styles are collected in the fixture, and tests that need particular presets put their own
 * file in the bundle before making the view.
 */
#include "support/StylePageTest.h"

#include <text/Style/InnerTextStyleCell.h>
#include <text/Style/InnerTextStyleView.h>

#include <ui/CollectionView.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>

#include <gtest/gtest.h>

namespace text {
namespace {

class PresetStripTest : public StylePageTest {
protected:
    // The callback is set before the view is shown, and each reported style is appended, so
    // repeated taps stay countable.
    std::shared_ptr<InnerTextStyleView> strip() {
        auto made = ui::make<InnerTextStyleView>();
        made->hasSelectedTextStyle = [this](const InnerTextStyleModel& style) { reports.push_back(style); };
        return show(made, 80);
    }
    // Gives null if there is no cell at the item or it is of another type. The plain cell and the
    // separator are of this type as well.
    static InnerTextStyleCell* presetCell(InnerTextStyleView& view, int item) {
        return dynamic_cast<InnerTextStyleCell*>(view.collectionView()->cellForItem({0, item}));
    }
    void tapItem(InnerTextStyleView& view, int item) {
        auto* cell = presetCell(view, item);
        ASSERT_NE(cell, nullptr);
        tap(centerOf(*cell));
    }

    std::vector<InnerTextStyleModel> reports;
};

TEST_F(PresetStripTest, AMissingOrMalformedFileLeavesThePlainCellAndTheSeparator) {
    // Three ways to have no presets: no file at all, valid JSON with a wrong type, and broken
    // JSON.
    for (const char* contents : {static_cast<const char*>(nullptr), R"([{"outlineWidth": "x"}])", "[{"}) {
        // Made afresh for each case and before the view, which has its data as soon as it is
        // constructed.
        BundleSwap bundle;
        if (contents)
            bundle.write("InnerTextStyle.json", contents);
        const auto view = ui::make<InnerTextStyleView>();
        EXPECT_TRUE(view->dataArray().empty());
        EXPECT_EQ(view->collectionView()->numberOfItems(0), 2);
    }
}

TEST_F(PresetStripTest, ThePlainCellAlwaysReportsWhiteAndPresetsOnlyWhenAllowed) {
    const auto view = strip();
    ASSERT_FALSE(view->dataArray().empty());
    int asked = 0;
    // Refuses each selection but counts the question, which separates a cell that never asks from
    // one that ignores the answer.
    view->canSelected = [&] {
        ++asked;
        return false;
    };
    // The plain cell asks too, but reports in spite of the refusal.
    tapItem(*view, 0);
    ASSERT_EQ(reports.size(), 1u);
    InnerTextStyleModel plain;
    plain.textColor = "#FFFFFF";
    EXPECT_EQ(reports[0], plain);
    EXPECT_EQ(asked, 1);
    tapItem(*view, 2);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(asked, 2);
    tapItem(*view, 1);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(asked, 3);

    // With no callback set, selection is allowed.
    view->canSelected = nullptr;
    tapItem(*view, 2);
    // The second tap on the same item reports again, as no item is left selected after a tap.
    tapItem(*view, 2);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[1], view->dataArray()[0]);
    EXPECT_EQ(reports[2], view->dataArray()[0]);
    EXPECT_TRUE(view->collectionView()->indexPathsForSelectedItems().empty());
}

TEST_F(PresetStripTest, PreviewsDrawOnlyWhatThePresetFullyGives) {
    struct Case {
        const char* name;
        InnerTextStyleModel style;
        double strokeWidth;
        bool shadow;
    };
    // An outline needs both colour and width, and a shadow needs colour, blur and offset; if one
    // is missing, that effect is left out altogether. An outline width of 0.3 becomes a stroke
    // width of -3, a factor of -10.
    const std::vector<Case> cases{
        {"outline without width", {"#FFFFFF", "#000000", std::nullopt, {}, {}, {}, {}}, 0, false},
        {"outline", {"#FFFFFF", "#000000", 0.3, {}, {}, {}, {}}, -3, false},
        {"shadow without blur", {"#FFFFFF", {}, {}, {}, "#000000", std::nullopt, 0.2}, 0, false},
        {"shadow without offset", {"#FFFFFF", {}, {}, {}, "#000000", 0.4, std::nullopt}, 0, false},
        {"shadow", {"#FFFFFF", {}, {}, {}, "#000000", 0.4, 0.2}, 0, true},
    };
    for (const auto& c : cases) {
        const auto withShadow = InnerTextStyleView::preview(c.style, true);
        ASSERT_EQ(withShadow.string(), "T");
        const auto& attributes = withShadow.runs().front().attributes;
        EXPECT_NEAR(attributes.strokeWidth, c.strokeWidth, 1e-12) << c.name;
        EXPECT_EQ(attributes.shadow.has_value(), c.shadow) << c.name;
        if (c.shadow) {
            // The offset is scaled by 12, here to 2.4 and only vertically, while the blur is
            // passed on unscaled.
            EXPECT_EQ(attributes.shadow->offset, (gfx::Size{0, 0.2 * 12}));
            EXPECT_EQ(attributes.shadow->blur, 0.4);
        }
        EXPECT_EQ(attributes.foregroundColor, gfx::Color::rgb(1, 1, 1)) << c.name;
        // With the flag false the shadow is dropped even for the preset that gives it in full.
        EXPECT_FALSE(InnerTextStyleView::preview(c.style, false).runs().front().attributes.shadow) << c.name;
    }
}

TEST_F(PresetStripTest, OnlyAnExactWhiteBackgroundGetsTheBorder) {
    BundleSwap bundle;
    // The first two differ only in letter case, and only the upper case spelling gets the border:
    // the text is compared, not the colour.
    bundle.write(
        "InnerTextStyle.json",
        R"([{"backgroundColor": "#FFFFFF"}, {"backgroundColor": "#ffffff"}, {"textColor": "#000000"}])");
    const auto view = strip();
    ASSERT_EQ(view->collectionView()->numberOfItems(0), 5);
    const auto border = [&](int item) { return presetCell(*view, item)->layer()->borderWidth(); };
    EXPECT_TRUE(presetCell(*view, 2)->showDefaultBoard());
    EXPECT_EQ(border(2), 1);
    EXPECT_FALSE(presetCell(*view, 3)->showDefaultBoard());
    EXPECT_EQ(border(3), 0);
    // A preset without a background colour leaves its label clear.
    EXPECT_EQ(presetCell(*view, 4)->textLabel.lock()->backgroundColor(), gfx::Color::clear());
    EXPECT_FALSE(presetCell(*view, 0)->imageView.lock()->isHidden());
    EXPECT_TRUE(presetCell(*view, 0)->textLabel.lock()->isHidden());
}

TEST_F(PresetStripTest, APressedCellDimsAtOnceAndComesBackOverAQuarterSecond) {
    const auto view = strip();
    auto* cell = presetCell(*view, 2);
    ASSERT_NE(cell, nullptr);
    cell->setHighlighted(true);
    EXPECT_EQ(cell->alpha(), 0.5);
    cell->setHighlighted(false);
    // Half of the quarter second: the shown opacity must lie strictly between the two ends, which
    // proves that the return is animated.
    advance(0.125);
    const double halfway = cell->layer()->presentation().opacity;
    EXPECT_GT(halfway, 0.5);
    EXPECT_LT(halfway, 1.0);
    // That makes 0.325 seconds in total, past the end of the animation.
    advance(0.2);
    EXPECT_EQ(cell->layer()->presentation().opacity, 1.0);
    EXPECT_EQ(cell->alpha(), 1.0);
}

} // namespace
} // namespace text
