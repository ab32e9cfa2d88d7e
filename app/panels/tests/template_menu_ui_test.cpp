/*
 * Drives a horizontal strip of titled pills in a test window and checks its sizes, scrolling,
 * selection and colours. The fixture puts the strip on screen and records each index it reports;
 * load() fills it and runs the turns that the first selection needs, so tests start from a settled
 * state. They then act through scrollToProgress, selectIndex, reloadData or a tap and compare
 * selectedIndex(), the list's own selection and the offset. The first two can differ for a while:
 * selectIndex changes selectedIndex() at once, but the list's selection only on a later turn.
 */
#include <panels/Interfaces.h>
#include <panels/TemplateMenuCell.h>
#include <panels/TemplateMenuView.h>

#include <foundation/ColorUtilities.h>

#include <testkit/ScreenTest.h>

#include <ui/CollectionView.h>
#include <ui/CollectionViewLayout.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/Window.h>

#include <gfx/Font.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace panels {
namespace {

// The width of 390 puts the strip's centre at 195, the number the offset checks below subtract.
constexpr gfx::Rect kStripFrame{0, 100, 390, 40};

std::vector<std::string> titles(int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back("Category " + std::to_string(i));
    return out;
}

// Measures with a real label instead of a fixed number, so the expected width follows whichever
// font namedOrSystem finds. The font and size here have to match those of the pill's title, or the
// width check fails.
double fittedWidth(const std::string& title) {
    auto label = ui::make<ui::Label>();
    label->setFont(gfx::Font::namedOrSystem("SFUIText-Medium", 14));
    label->setText(title);
    label->sizeToFit();
    return label->bounds().width();
}

class TemplateMenuTest : public testkit::ScreenTest {
protected:
    TemplateMenuTest() {
        registerInterfaces();
        root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
        window().setRootView(root);
        strip = ui::make<TemplateMenuView>(kStripFrame);
        root->addSubview(strip);
        // Captures `this` to fill `changes`, which lets tests prove that programmatic selection
        // stays silent.
        strip->selectedIndexChanged = [this](int index) { changes.push_back(index); };
    }

    // Sets the titles as a host does, with `index` selected first.
    void load(std::vector<std::string> names, int index = 0) {
        strip->setDataArray(std::move(names));
        strip->collectionView()->reloadData();
        strip->layoutIfNeeded();
        strip->defaultSelected = index;
        // The list takes this selection on a later turn, hence the runTurns at the end; without it
        // a test would start with nothing selected in the list.
        strip->selectIndex(index, false);
        strip->collectionView()->collectionViewLayout()->invalidateLayout();
        strip->layoutIfNeeded();
        runTurns(2);
    }

    // Null when the item has no cell on screen, which tests also use to prove that a pill is out
    // of view.
    TemplateMenuCell* cell(int item) {
        return dynamic_cast<TemplateMenuCell*>(strip->collectionView()->cellForItem({0, item}));
    }

    // The items whose shown cells are selected.
    std::vector<int> selectedCells() {
        std::vector<int> out;
        auto& list = *strip->collectionView();
        for (auto* visible : list.visibleCells()) {
            if (visible->isSelected())
                out.push_back(list.indexPathForCell(*visible)->item);
        }
        // Sorted so that the result does not depend on the order in which the list returns its
        // visible cells.
        std::sort(out.begin(), out.end());
        return out;
    }

    // Includes the left inset of 10, so a strip scrolled fully to the start reads -10, not 0.
    double offsetX() { return strip->collectionView()->contentOffset().x; }

    std::shared_ptr<ui::View> root;
    std::shared_ptr<TemplateMenuView> strip;
    std::vector<int> changes;
};

TEST_F(TemplateMenuTest, EachPillIsItsFittedTitlePlus36WideAndAsHighAsTheStrip) {
    std::vector<std::string> names{"All", "Birthday", "A rather long category name", "Ünïcödé 春"};
    load(names);
    auto& list = *strip->collectionView();
    EXPECT_EQ(list.frame(), (gfx::Rect{0, 0, 390, 40}));
    EXPECT_EQ(list.contentInset(), (gfx::EdgeInsets{0, 10, 0, 10}));
    // Carries the right edge of each pill to the next one, so a gap or overlap anywhere shows at
    // the pill where it begins.
    double x = 0;
    for (int i = 0; i < int(names.size()); ++i) {
        auto attributes = list.layoutAttributesForItem({0, i});
        ASSERT_TRUE(attributes) << names[size_t(i)];
        EXPECT_NEAR(attributes->frame.width(), fittedWidth(names[size_t(i)]) + 36, 1e-9) << names[size_t(i)];
        EXPECT_DOUBLE_EQ(attributes->frame.height(), 40) << names[size_t(i)];
        // No spacing between pills.
        EXPECT_NEAR(attributes->frame.minX(), x, 1e-9) << names[size_t(i)];
        x = attributes->frame.maxX();
    }
    ASSERT_NE(cell(1), nullptr);
    EXPECT_EQ(cell(1)->titleLabel->text(), "Birthday");
    EXPECT_DOUBLE_EQ(cell(1)->containerView->layer()->cornerRadius(), 20);
}

TEST_F(TemplateMenuTest, ProgressBetweenTwoVisiblePillsCentresThePointBetweenThem) {
    load(titles(12));
    // Pills 1 and 2 are both on screen at the start.
    ASSERT_NE(cell(1), nullptr);
    ASSERT_NE(cell(2), nullptr);
    // Cell frames are in content coordinates, so these centres stay valid after the strip scrolls.
    double c1 = cell(1)->frame().midX();
    double c2 = cell(2)->frame().midX();
    auto& list = *strip->collectionView();
    // The largest offset: content width less the strip's 390, plus the right inset of 10. The
    // assertion below makes sure that the target is not cut off there, so only the left limit of
    // -10 needs handling in the expected values.
    double hi = list.contentSize().width - 390 + 10;
    ASSERT_GT(hi, (c1 + c2) / 2 - 195) << "the strip must be able to scroll there";

    // The fraction sets the point to centre and the nearest title is selected: 1.5 goes to 2,
    // while 1.49 stays with 1 and centres the point 49 % of the way from pill 1 to pill 2.
    strip->scrollToProgress(false, 1.5);
    EXPECT_EQ(strip->selectedIndex(), 2);
    EXPECT_NEAR(offsetX(), std::max(-10.0, (c1 + c2) / 2 - 195), 1e-9);
    EXPECT_EQ(selectedCells(), std::vector<int>{2});

    strip->scrollToProgress(false, 1.49);
    EXPECT_EQ(strip->selectedIndex(), 1);
    EXPECT_NEAR(offsetX(), std::max(-10.0, c1 + 0.49 * (c2 - c1) - 195), 1e-9);
    EXPECT_EQ(selectedCells(), std::vector<int>{1});

    // Animated: the offset is the model value at once, the move takes a quarter second on screen.
    strip->scrollToProgress(true, 2.25);
    EXPECT_EQ(strip->selectedIndex(), 2);
    advance(0.3);
    EXPECT_TRUE(changes.empty()) << "only a tap reports";
}

TEST_F(TemplateMenuTest, TheLastTitleAndAPillOffScreenAreFollowed) {
    load(titles(12));
    // Pill 7 is off screen: the strip brings it to the centre first.
    ASSERT_EQ(cell(7), nullptr);
    strip->scrollToProgress(false, 7.0);
    ASSERT_NE(cell(7), nullptr);
    EXPECT_EQ(strip->selectedIndex(), 7);
    // Pill centre minus offset is its place on screen, so 195 means centred.
    EXPECT_NEAR(cell(7)->frame().midX() - offsetX(), 195, 1e-6);

    // Near the end the offset stops at the content's end.
    strip->scrollToProgress(false, 10.0);
    EXPECT_EQ(strip->selectedIndex(), 10);

    // On the last title there is no next pill: the selection stays where it was.
    strip->scrollToProgress(false, 11.0);
    EXPECT_EQ(strip->selectedIndex(), 10);
    auto& list = *strip->collectionView();
    EXPECT_NEAR(offsetX(), list.contentSize().width - 390 + 10, 1e-9) << "clamped to the end";
}

TEST_F(TemplateMenuTest, ProgressOutsideTheTitlesChangesNothing) {
    // Starting at 3 makes a fall back to the first title show up as a change.
    load(titles(12), 3);
    double before = offsetX();
    // 12.0 is the first value past the last index, 11; NaN and both infinities must be turned away
    // before they become an index or an offset.
    for (double x : {-0.5, 12.0, 40.0, std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        strip->scrollToProgress(false, x);
        EXPECT_EQ(strip->selectedIndex(), 3) << x;
        EXPECT_DOUBLE_EQ(offsetX(), before) << x;
    }
}

TEST_F(TemplateMenuTest, AStripWhoseContentFitsNeverScrolls) {
    load({"A", "B", "C"});
    double before = offsetX();
    for (double x : {0.0, 0.5, 1.5, 2.0}) {
        strip->scrollToProgress(false, x);
        EXPECT_DOUBLE_EQ(offsetX(), before) << x;
    }
    // 1.5 has already selected 2, and 2.0, being the last title, leaves it there; the selection
    // moves although the offset does not.
    EXPECT_EQ(strip->selectedIndex(), 2);
}

TEST_F(TemplateMenuTest, SelectIndexSelectsOnTheNextTurnAndOnlyInsideTheTitles) {
    load(titles(12));
    strip->selectIndex(8, false);
    EXPECT_EQ(strip->selectedIndex(), 8);
    auto& list = *strip->collectionView();
    EXPECT_EQ(list.indexPathsForSelectedItems(), (std::vector<ui::IndexPath>{{0, 0}})) << "not yet";
    runTurns(2);
    EXPECT_EQ(list.indexPathsForSelectedItems(), (std::vector<ui::IndexPath>{{0, 8}}));
    ASSERT_NE(cell(8), nullptr);
    EXPECT_NEAR(cell(8)->frame().midX() - offsetX(), 195, 1e-6) << "centred";

    for (int index : {-1, 12, 99}) {
        strip->selectIndex(index, true);
        runTurns(2);
        // selectedIndex() takes even an index outside the titles, while the list keeps item 8.
        // Code that reads it must therefore check the range before using it as a position.
        EXPECT_EQ(strip->selectedIndex(), index);
        EXPECT_EQ(list.indexPathsForSelectedItems(), (std::vector<ui::IndexPath>{{0, 8}})) << index;
    }

    // reloadData selects at once.
    strip->reloadData(titles(4), 2);
    EXPECT_EQ(strip->selectedIndex(), 2);
    EXPECT_EQ(list.indexPathsForSelectedItems(), (std::vector<ui::IndexPath>{{0, 2}}));
    EXPECT_EQ(list.numberOfItems(0), 4);
    EXPECT_TRUE(changes.empty());
}

TEST_F(TemplateMenuTest, OnlyATapReportsTheIndexOnce) {
    load(titles(6));
    ASSERT_NE(cell(2), nullptr);
    tap(centerOf(*cell(2)));
    runTurns(2);
    EXPECT_EQ(changes, std::vector<int>{2});
    EXPECT_EQ(strip->selectedIndex(), 2);
    EXPECT_EQ(strip->collectionView()->indexPathsForSelectedItems(), (std::vector<ui::IndexPath>{{0, 2}}));
    // Lets remaining work finish, so that a late second report would be caught. The single entry
    // also shows that load() selecting item 0 reported nothing.
    settle();
    EXPECT_EQ(changes, std::vector<int>{2});
}

TEST_F(TemplateMenuTest, PillColoursFollowTheSelectionInBothAppearances) {
    load({"One", "Two"});
    ASSERT_NE(cell(0), nullptr);
    ASSERT_NE(cell(1), nullptr);
    using namespace foundation::ColorUtilities;
    struct Case {
        gfx::UserInterfaceStyle style;
        gfx::Color selectedTitle, selectedPill, title, pill;
    };
    const Case cases[] = {
        {gfx::UserInterfaceStyle::Dark, gfx::Color::grey(0.98), mainColor(), gfx::Color::grey(0.98),
         black1()},
        {gfx::UserInterfaceStyle::Light, gfx::Color::white(), mainColor(), black1(), gfx::Color::grey(0.92)},
    };
    for (const auto& c : cases) {
        // Resolves both sides for the style of the case, so both appearances are compared without
        // switching the window's own.
        auto rgba = [&c](const gfx::Color& color) { return color.components(c.style); };
        TemplateMenuCell& on = *cell(0);
        TemplateMenuCell& off = *cell(1);
        ASSERT_TRUE(on.isSelected());
        ASSERT_FALSE(off.isSelected());
        ASSERT_TRUE(on.containerView->backgroundColor());
        ASSERT_TRUE(off.containerView->backgroundColor());
        EXPECT_EQ(rgba(on.titleLabel->textColor()), rgba(c.selectedTitle));
        EXPECT_EQ(rgba(*on.containerView->backgroundColor()), rgba(c.selectedPill));
        EXPECT_EQ(rgba(off.titleLabel->textColor()), rgba(c.title));
        EXPECT_EQ(rgba(*off.containerView->backgroundColor()), rgba(c.pill));
    }
    // Selection switches the colours.
    cell(1)->setSelected(true);
    EXPECT_EQ(cell(1)->containerView->backgroundColor()->components(), mainColor().components());
}

} // namespace
} // namespace panels
