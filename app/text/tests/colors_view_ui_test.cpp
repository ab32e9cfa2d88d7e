/*
 * Checks the row of colour swatches: how it is filled from a colour file, how its items are sized,
 * and how taps, refusals and colours set from code move the highlight. `row` builds the view,
 * hooks its callback to `reports` and shows it; a report without a value stands for the no-colour
 * cell. When that cell is present a separator follows it, so the swatch for index 0 of `colors()`
 * is item 2; without it, item and index are the same. Taps report a choice, while `selectColor`
 * moves the highlight without a report.
 */
#include "support/StylePageTest.h"

#include <text/Style/TextColorSettingView.h>
#include <text/Style/TextOutlineSettingView.h>

#include <ui/CollectionViewFlowLayout.h>
#include <ui/GradientLayer.h>
#include <ui/ImageView.h>
#include <ui/Layer.h>

#include <gtest/gtest.h>

namespace text {
namespace {

using Report = std::optional<panels::ColorModel>;

class ColorsViewTest : public StylePageTest {
protected:
    std::shared_ptr<ColorsView> row(std::optional<panels::ColorModel> selected, bool showNone) {
        auto view = ui::make<ColorsView>(std::move(selected), showNone);
        view->hasSelectedColor = [this](const Report& color) { reports.push_back(color); };
        return show(view, 48);
    }

    std::vector<Report> reports;
};

TEST_F(ColorsViewTest, ItemsAreSizedByKindAfterTheOptionalNoColourCell) {
    const auto withNone = row(std::nullopt, true);
    const auto& colors = withNone->colors();
    ASSERT_GE(colors.size(), 16u);
    const auto& list = *withNone->collectionView();
    ASSERT_EQ(list.numberOfItems(0), static_cast<int>(colors.size()) + 2);
    const auto sizeOf = [](const ColorsView& view, int item) {
        // Asks the layout and not the cells, because swatches beyond the edge of the screen have
        // no cell but are sized all the same.
        return view.collectionView()->layoutAttributesForItem({0, item})->frame.size;
    };
    EXPECT_EQ(sizeOf(*withNone, 0), (gfx::Size{30, 40}));
    EXPECT_EQ(sizeOf(*withNone, 1), (gfx::Size{1, 10}));
    int placeholders = 0;
    for (size_t i = 0; i < colors.size(); ++i) {
        const bool gap = colors[i].isPlaceholder.value_or(false);
        placeholders += gap;
        EXPECT_EQ(sizeOf(*withNone, static_cast<int>(i) + 2), gap ? (gfx::Size{2, 40}) : (gfx::Size{36, 40}))
            << i;
    }
    // The searches for the gap in these tests have no bound of their own: they end because the
    // list holds one.
    EXPECT_EQ(placeholders, 1);
    // The row is 48 high, so 4 above and 4 below leave exactly the 40 of a cell.
    EXPECT_EQ(list.contentInset(), (gfx::EdgeInsets{4, 16, 4, 16}));
    const auto* layout = dynamic_cast<const ui::CollectionViewFlowLayout*>(list.collectionViewLayout().get());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->minimumInteritemSpacing(), 6);
    EXPECT_EQ(layout->scrollDirection(), ui::CollectionViewFlowLayout::ScrollDirection::Horizontal);
    // One row between the insets: nothing to scroll up or down.
    EXPECT_EQ(list.contentSize().height, 40);
    // The gap is laid out but never shown.
    int gapItem = 2;
    while (!colors[static_cast<size_t>(gapItem - 2)].isPlaceholder.value_or(false))
        ++gapItem;
    auto* gap = cell(*withNone, gapItem);
    ASSERT_NE(gap, nullptr);
    EXPECT_TRUE(gap->isHidden());
    // The no-colour cell shows its image, the separator none.
    auto* none = cell(*withNone, 0);
    ASSERT_NE(none, nullptr);
    ASSERT_TRUE(none->imageView.lock());
    EXPECT_FALSE(none->imageView.lock()->isHidden());
    EXPECT_TRUE(none->imageView.lock()->image());
    // The 20 point image sits in the middle of the 30 by 40 cell: (30 - 20) / 2 = 5 across and (40
    // - 20) / 2 = 10 down.
    EXPECT_EQ(none->imageView.lock()->frame(), (gfx::Rect{5, 10, 20, 20}));
    EXPECT_TRUE(cell(*withNone, 1)->imageView.lock()->isHidden());
    EXPECT_FALSE(cell(*withNone, 1)->isUserInteractionEnabled());

    const auto without = row(std::nullopt, false);
    EXPECT_EQ(without->collectionView()->numberOfItems(0), static_cast<int>(colors.size()));
    EXPECT_EQ(sizeOf(*without, 0), (gfx::Size{36, 40}));
    EXPECT_EQ(cell(*without, 0)->gradientLayer()->backgroundColor(),
              foundation::ColorUtilities::fromHex("#FFFFFF"));
}

TEST_F(ColorsViewTest, AMissingOrMalformedColourFileLeavesTheListEmpty) {
    {
        // Nothing is written into this bundle, so there is no colour file to read. The swap ends
        // with the block, before the next one is made.
        BundleSwap bundle;
        LogCapture log;
        EXPECT_TRUE(ui::make<ColorsView>(std::nullopt, false)->colors().empty());
        EXPECT_EQ(ui::make<ColorsView>(std::nullopt, true)->collectionView()->numberOfItems(0), 2);
        // The pages: the text colour page shows nothing, the others the no-colour cell and separator.
        EXPECT_EQ(ui::make<TextColorSettingView>()->colorsView()->collectionView()->numberOfItems(0), 0);
        EXPECT_EQ(ui::make<TextOutlineSettingView>()->colorsView()->collectionView()->numberOfItems(0), 2);
        // A missing file is taken as an empty list without an error line from `loadData`; a
        // malformed one, tested next, logs one.
        for (const auto& line : log.lines())
            EXPECT_EQ(line.find("loadData"), std::string::npos) << line;
    }
    // Three ways to be malformed: a string where the list of hexs belongs, text that breaks off,
    // and an object where the outer list belongs.
    for (const char* malformed : {R"([{"hexs": "#FFFFFF"}])", "[{", R"({"hexs": ["#FFFFFF"]})"}) {
        BundleSwap bundle;
        bundle.write("TextColors.json", malformed);
        // Captured anew in each round, so the count of one line belongs to this text alone.
        LogCapture log;
        const auto view = ui::make<ColorsView>(std::nullopt, true);
        EXPECT_TRUE(view->colors().empty()) << malformed;
        EXPECT_EQ(view->collectionView()->numberOfItems(0), 2);
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u) << malformed;
        EXPECT_NE(lines[0].find("[ERROR]"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("loadData()"), std::string::npos) << lines[0];
    }
    // Another file name is read instead of the default.
    BundleSwap bundle;
    bundle.write("Other.json", R"([{"hexs": ["#123456"]}, {"isPlaceholder": true}])");
    const auto other = ui::make<ColorsView>(std::nullopt, false, "Other");
    EXPECT_EQ(other->configFileName(), "Other");
    ASSERT_EQ(other->colors().size(), 2u);
    EXPECT_EQ(other->colors()[0], solid("#123456"));
}

TEST_F(ColorsViewTest, TheNoColourCellReportsNothingChosenAndKeepsNoHighlight) {
    const auto view = row(std::nullopt, true);
    tapItem(*view, 3);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], view->colors()[1]);
    EXPECT_EQ(view->selectedColor(), view->colors()[1]);
    EXPECT_EQ(selectedItems(*view), std::vector<int>{3});
    EXPECT_TRUE(cell(*view, 3)->isSelected());

    // The no-colour cell acts like a button: it clears the swatch's highlight and reports an empty
    // value, but takes no highlight itself.
    tapItem(*view, 0);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], std::nullopt);
    EXPECT_EQ(view->selectedColor(), std::nullopt);
    EXPECT_TRUE(selectedItems(*view).empty());
    EXPECT_FALSE(cell(*view, 0)->isSelected());
    EXPECT_FALSE(cell(*view, 3)->isSelected());
}

TEST_F(ColorsViewTest, ARefusalKeepsTheHighlightButNotTheNoColourCell) {
    const auto view = row(std::nullopt, true);
    // Chosen before `canSelected` is set, so there is a highlight and one report for the refusal
    // to leave alone.
    tapItem(*view, 2);
    int asked = 0;
    view->canSelected = [&] {
        ++asked;
        return false;
    };
    tapItem(*view, 4);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(selectedItems(*view), std::vector<int>{2});
    EXPECT_EQ(view->selectedColor(), view->colors()[0]);

    tapItem(*view, 0);
    // The question is asked for the no-colour cell as well, but a false answer does not stop it
    // from clearing the choice.
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], std::nullopt);
    EXPECT_TRUE(selectedItems(*view).empty());
}

TEST_F(ColorsViewTest, TheGapAndTheSeparatorCannotBeChosen) {
    const auto view = row(std::nullopt, true);
    tapItem(*view, 2);
    int gapItem = 2;
    while (!view->colors()[static_cast<size_t>(gapItem - 2)].isPlaceholder.value_or(false))
        ++gapItem;
    tapItem(*view, gapItem);
    // The one report is that of item 2, tapped first; the tap on the gap adds none.
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(selectedItems(*view), std::vector<int>{2});
    EXPECT_EQ(view->selectedColor(), view->colors()[0]);
}

TEST_F(ColorsViewTest, SelectColorMatchesSolidsByTextAndGradientsByDirectionToo) {
    const auto view = row(std::nullopt, false);
    const auto& colors = view->colors();
    const auto indexOf = [&](const panels::ColorModel& entry) {
        // Gives the list's size when the colour is not found, which the assertion below turns into
        // a failure before it can serve as an item.
        return static_cast<int>(std::find(colors.begin(), colors.end(), entry) - colors.begin());
    };
    const int red = indexOf(solid("#FF0000"));
    ASSERT_LT(red, static_cast<int>(colors.size()));
    int firstGradient = 0;
    while (colors[static_cast<size_t>(firstGradient)].hexs.value_or(std::vector<std::string>{}).size() < 2)
        ++firstGradient;
    const panels::ColorModel& entry = colors[static_cast<size_t>(firstGradient)];
    // A lower-case copy, so that a match shows that the case of the hex digits is ignored. The
    // cast to unsigned char is needed because `std::tolower` is undefined for negative values
    // other than EOF.
    auto lower = *entry.hexs;
    for (auto& hex : lower)
        for (auto& c : hex)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    struct Case {
        const char* name;
        std::optional<panels::ColorModel> color;
        std::vector<int> highlighted;
    };
    // The cases run in order on one view, and a colour that is not in the list leaves the
    // highlight of the case before. `% 4 + 1` turns a direction into another one: 1 becomes 2, 4
    // becomes 1, and a missing one becomes 1.
    const std::vector<Case> cases{
        {"lower-case solid, some direction", solid("#ff0000", 3), {red}},
        {"not in the list keeps the highlight", solid("#123456"), {red}},
        {"the gradient in its own direction", gradient(lower, entry.orientation), {firstGradient}},
        {"the gradient the other way",
         gradient(lower, entry.orientation.value_or(0) % 4 + 1),
         {firstGradient}},
        {"a solid with a direction of its own", solid("#000000", 2), {indexOf(solid("#000000"))}},
        {"nothing clears", std::nullopt, {}},
        {"nothing again", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        view->selectColor(c.color);
        // The view holds the colour it was given, even one that no swatch shows.
        EXPECT_EQ(view->selectedColor(), c.color) << c.name;
        EXPECT_EQ(selectedItems(*view), c.highlighted) << c.name;
    }
    // Another layout pass shows the same.
    view->selectColor(solid("#ff0000"));
    view->setNeedsLayout();
    view->layoutIfNeeded();
    EXPECT_EQ(selectedItems(*view), std::vector<int>{red});
    EXPECT_TRUE(reports.empty());
}

TEST_F(ColorsViewTest, AWhiteSwatchHasAThinGreyBorderInTheLightStyleOnly) {
    const auto view = row(std::nullopt, false);
    ASSERT_EQ(view->colors()[0], solid("#FFFFFF"));
    const auto border = [&](int item) {
        const auto& layer = *cell(*view, item)->layer();
        return std::pair{layer.borderWidth(), layer.borderColor()};
    };
    const auto grey = foundation::ColorUtilities::gray92();
    EXPECT_EQ(border(0), std::pair(0.5, grey));
    // A swatch that is not white has the wide border even when it is not chosen, but in clear, so
    // nothing shows.
    EXPECT_EQ(border(1), std::pair(2.0, gfx::Color::clear()));
    EXPECT_TRUE(cell(*view, 0)->showDefaultBoard());

    view->setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    view->layoutIfNeeded();
    EXPECT_FALSE(cell(*view, 0)->showDefaultBoard());
    EXPECT_EQ(border(0), std::pair(2.0, gfx::Color::clear()));

    view->setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Light);
    view->layoutIfNeeded();
    EXPECT_EQ(border(0), std::pair(0.5, grey));
    // Selected, it has the accent border like every swatch.
    view->selectColor(solid("#ffffff"));
    // Both expected colours are resolved for the light style, which was set on the view just
    // above.
    const auto main = foundation::ColorUtilities::mainColor().resolved(gfx::UserInterfaceStyle::Light);
    EXPECT_EQ(border(0), std::pair(2.0, main));
    EXPECT_EQ(cell(*view, 0)->gradientLayer()->borderColor(),
              foundation::ColorUtilities::background5().resolved(gfx::UserInterfaceStyle::Light));
}

} // namespace
} // namespace text
