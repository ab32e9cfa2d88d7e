/*
 * Drives the cutout tool strip with taps at window points and reads back what they caused: the
 * reported types, the two selection fields, the scroll offset and the flags in the defaults. Each
 * test starts from a new strip over a defaults file in a temporary folder. A choice taps an item
 * and waits for the scroll to end, so the next choice starts from the offset the last one left,
 * and the order of choices within a test matters. Tests of stored state build a second strip on
 * the same defaults to see what survives the first.
 */
#include <cutout/CutoutMenuCell.h>
#include <cutout/CutoutMenuView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ScreenMetrics.h>
#include <help/BreatheAnimationView.h>

#include <core/UserDefaults.h>

#include <ui/CollectionView.h>
#include <ui/ImageView.h>
#include <ui/Label.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace cutout {
namespace {

using Type = CutoutMenuType;

class CutoutMenuViewTest : public testkit::ScreenTest {
protected:
    CutoutMenuViewTest() : ScreenTest({390, 844}, 1.0), defaults(folder / "defaults.json") {
        root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
        window().setRootView(root);
        strip = makeStrip();
    }

    // Also replaces the current strip: the old one leaves the root view first, so two strips never
    // overlap and compete for the same taps. The caller assigns the result to `strip`. The
    // defaults, `handled` and `scrolls` carry over, so a new strip sees what the previous one
    // stored.
    std::shared_ptr<CutoutMenuView> makeStrip() {
        // Null on the first call, which comes from the constructor.
        if (strip)
            strip->removeFromSuperview();
        auto made = ui::make<CutoutMenuView>(gfx::Rect{0, 700, foundation::screenWidth(), 64}, defaults);
        made->selectHandle = [this](Type type) { handled.push_back(type); };
        made->didScroll = [this] { ++scrolls; };
        root->addSubview(made);
        runTurns(2);
        return made;
    }

    // Five and a half items fill the width, so the cut sixth one hints at more. At 390 points an
    // item is about 70.9 wide.
    double itemWidth() const { return foundation::screenWidth() / 5.5; }
    // The largest offset: nine items less one screen width, about 638.2 - 390 = 248.2 points.
    double endOffset() const { return 9 * itemWidth() - foundation::screenWidth(); }
    double offset() const { return strip->collectionView().contentOffset().x; }

    // Taps item `index` where it shows now, then lets the scroll finish.
    void choose(int index) {
        // The frame from the layout is in content coordinates, and so are the list's bounds, whose
        // origin follows the scroll offset. That is why the two can be intersected directly before
        // the point is converted to the window.
        auto& list = strip->collectionView();
        auto attributes = list.layoutAttributesForItem({0, index});
        // A fatal assertion leaves only this helper, not the calling test, which goes on and then
        // fails at its own checks.
        ASSERT_TRUE(attributes);
        // The middle of the part that shows (the items at the strip's ends may be cut).
        const gfx::Rect shown = attributes->frame.intersection(list.bounds());
        // Items 3 and 5 are each cut at one end of the scroll range: at offset 0 item 5 spans
        // 354.5 to 425.5 and shows about 35 points, enough to tap. A sliver of 10 points or less
        // counts as a mistake in the test's order of choices.
        ASSERT_GT(shown.size.width, 10) << "item " << index << " is not on screen";
        tap(list.convert(shown.center(), nullptr));
        settle();
    }

    // Gives null when the list has no cell of this type for the index, so callers check the result
    // before they read from it where the cell might be absent.
    CutoutMenuCell* cell(int index) {
        return dynamic_cast<CutoutMenuCell*>(strip->collectionView().cellForItem({0, index}));
    }

    // Declared before `defaults`, whose file path is built from it: members are initialised in
    // this order and destroyed in reverse, so the folder outlives the store.
    testkit::TemporaryFolder folder;
    core::UserDefaults defaults;
    std::shared_ptr<ui::View> root;
    std::shared_ptr<CutoutMenuView> strip;
    std::vector<Type> handled;
    int scrolls{0};
};

TEST_F(CutoutMenuViewTest, NineToolsInRawOrderFiveAndAHalfAcross) {
    const auto& entries = strip->dataSource();
    ASSERT_EQ(entries.size(), 9u);
    const std::vector<std::pair<const char*, const char*>> names{
        {"Precise", "cutout_precise"}, {"AI", "cutout_ai"},       {"Eraser", "cutout_eraser"},
        {"Repair", "cutout_repair"},   {"Magic", "cutout_magic"}, {"Auto", "cutout_auto"},
        {"Smooth", "cutout_smooth"},   {"Lasso", "cutout_lasso"}, {"Shape", "cutout_shape"}};
    auto& list = strip->collectionView();
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        // Raw values start at 1 while items start at 0: item 0 is raw 1 and item 8 is raw 9, which
        // is why 10 is rejected further down.
        EXPECT_EQ(rawValue(entries[i].type), i + 1);
        EXPECT_EQ(entries[i].title, names[i].first);
        EXPECT_EQ(entries[i].imageName, names[i].second);
        auto attributes = list.layoutAttributesForItem({0, i});
        ASSERT_TRUE(attributes);
        // 390 / 5.5 has no exact binary form, hence a tolerance here.
        EXPECT_NEAR(attributes->frame.origin.x, i * itemWidth(), 1e-9);
        EXPECT_EQ(attributes->frame.size, (gfx::Size{itemWidth(), 64}));
    }
    EXPECT_EQ(list.numberOfItems(0), 9);
    EXPECT_FALSE(list.showsHorizontalScrollIndicator());
    EXPECT_EQ(list.frame(), (gfx::Rect{0, 0, foundation::screenWidth(), 64}));
    EXPECT_EQ(strip->selectType(), Type::unknown);
    EXPECT_EQ(strip->preSelectType(), Type::unknown);
    EXPECT_FALSE(cutoutMenuTypeFromRaw(10));
    EXPECT_FALSE(cutoutMenuTypeFromRaw(-1));
    EXPECT_EQ(cutoutMenuTypeFromRaw(6), Type::auto_);

    // The cell's parts: the icon as a template, the title below it, the dot centred over both.
    auto* first = cell(0);
    ASSERT_NE(first, nullptr);
    // With items of about 70.9 points the icon starts at x = 23.5 and ends at y = 36, four points
    // above the title. The dot's 40-point square starts at x = 15.5, so both share the item's
    // vertical centre line.
    EXPECT_EQ(first->imageView()->frame(), (gfx::Rect{(itemWidth() - 24) / 2, 12, 24, 24}));
    EXPECT_EQ(first->titleLabel()->frame().origin, (gfx::Point{0, 40}));
    EXPECT_EQ(first->titleLabel()->frame().size.width, itemWidth());
    EXPECT_GT(first->titleLabel()->frame().size.height, 0);
    EXPECT_EQ(first->animationView().frame(), (gfx::Rect{itemWidth() / 2 - 20, 12, 40, 40}));
    ASSERT_TRUE(first->imageView()->image());
}

TEST_F(CutoutMenuViewTest, AChoiceScrollsToTheEndOfItsHalfAndReportsEveryStep) {
    // Items 0 to 3 bring the strip to its start and 4 to 7 to its end. The list mixes choices that
    // cross over with ones that stay in the same half, such as 3 then 1, and each item is
    // reachable from the offset the row before leaves.
    const struct {
        int index;
        Type type;
        double offset; // 0: the start, 1: the end
    } cases[] = {{4, Type::magic, 1}, {3, Type::repair, 0}, {1, Type::ai, 0},      {5, Type::auto_, 1},
                 {7, Type::lasso, 1}, {3, Type::repair, 0}, {0, Type::precise, 0}, {2, Type::eraser, 0}};
    Type previous = Type::unknown;
    for (const auto& c : cases) {
        SCOPED_TRACE(rawValue(c.type));
        // Taken before the tap, because it decides below whether frames were due.
        const double before = offset();
        scrolls = 0;
        handled.clear();
        choose(c.index);
        // Compares the whole vector, so a tap reported twice fails as well as one reported with
        // the wrong type.
        EXPECT_EQ(handled, std::vector<Type>{c.type});
        EXPECT_EQ(strip->selectType(), c.type);
        EXPECT_EQ(strip->preSelectType(), previous);
        EXPECT_NEAR(offset(), c.offset * endOffset(), 1e-6);
        // An animated scroll reports its frames; a choice that leaves the strip where it is reports none.
        if (std::abs(before - offset()) > 1) {
            // Crossing over moves the strip about 248 points; a single report would mean that it
            // jumped.
            EXPECT_GT(scrolls, 1);
        }
        previous = c.type;
    }
}

TEST_F(CutoutMenuViewTest, TheShapeToolIsReportedButNeverHighlighted) {
    choose(4);
    const double atEnd = offset();
    ASSERT_NEAR(atEnd, endOffset(), 1e-6);
    handled.clear();
    // Item 8 lies wholly in view only because the choice before it scrolled the strip to its end.
    choose(8);
    EXPECT_EQ(handled, std::vector<Type>{Type::shape});
    // Both fields stay as the magic choice left them, so the shape tool does not count as the
    // previous tool either.
    EXPECT_EQ(strip->selectType(), Type::magic);
    EXPECT_EQ(strip->preSelectType(), Type::unknown);
    EXPECT_EQ(offset(), atEnd);

    // Choosing the highlighted tool again reports it again and leaves both fields on it.
    handled.clear();
    choose(4);
    EXPECT_EQ(handled, std::vector<Type>{Type::magic});
    EXPECT_EQ(strip->selectType(), Type::magic);
    EXPECT_EQ(strip->preSelectType(), Type::magic);
}

TEST_F(CutoutMenuViewTest, TheChosenToolIsInTheMainColourTheOthersInTheDynamicGrey) {
    // Compared as RGBA, whatever kind of colour carries it.
    auto colourOf = [&](int index, gfx::UserInterfaceStyle style) {
        // Works for items 0 to 4 here: they fit fully at offset 0, and choosing item 2 keeps the
        // strip there.
        auto* shown = cell(index);
        EXPECT_NE(shown, nullptr);
        const auto text = shown->titleLabel()->textColor().components(style);
        if (style == gfx::UserInterfaceStyle::Light) {
            EXPECT_EQ(shown->imageView()->tintColor().components(style), text);
        }
        return text;
    };
    const auto light = gfx::UserInterfaceStyle::Light;
    const auto dark = gfx::UserInterfaceStyle::Dark;
    const auto main = foundation::ColorUtilities::mainColor().components(light);
    // Nothing is highlighted before the first choice.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(colourOf(i, light), gfx::Color::rgb(0.16, 0.18, 0.28).components()) << i;

    choose(2);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        if (i == 2) {
            EXPECT_EQ(colourOf(i, light), main);
        } else {
            EXPECT_EQ(colourOf(i, light), gfx::Color::rgb(0.16, 0.18, 0.28).components());
            EXPECT_EQ(colourOf(i, dark), gfx::Color::grey(0.79).components());
        }
    }
    // The pixels agree: the chosen icon is drawn in the main colour.
    auto* chosen = cell(2);
    ASSERT_NE(chosen, nullptr);
    auto image = snapshot();
    snapshot("cutout_menu_strip.png");
    const gfx::Rect icon = chosen->imageView()->convert(chosen->imageView()->bounds(), nullptr);
    bool found = false;
    // Scans the icon point by point and stops at the first match. One hit is enough, since a
    // template icon leaves transparent gaps and blended edges; the tolerance of 12 allows for
    // rounding in the drawing.
    for (double y = icon.minY(); y < icon.maxY() && !found; y += 1)
        for (double x = icon.minX(); x < icon.maxX() && !found; x += 1)
            found = testkit::near(pixelAt(*image, x, y), {252, 66, 107, 255}, 12);
    EXPECT_TRUE(found);
}

TEST_F(CutoutMenuViewTest, ThePreciseDotWaitsForTheHostAndGoesForGoodOnceChosen) {
    auto dotHidden = [&] {
        auto* precise = cell(0);
        EXPECT_NE(precise, nullptr);
        return precise->animationView().isHidden();
    };
    auto allowFromStore = [&] {
        // A key that was never written counts as not yet shown, so the dot is allowed. The reload
        // is needed for the cells to take up the new setting.
        strip->setShouldShowPreciseAnimation(
            !defaults.boolForKey(CutoutMenuView::kHasShowPreciseAnimation).value_or(false));
        strip->collectionView().reloadData();
        runTurns(1);
    };
    EXPECT_TRUE(dotHidden());
    allowFromStore();
    EXPECT_FALSE(dotHidden());
    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE(cell(i)->animationView().isHidden()) << i;

    choose(0);
    EXPECT_TRUE(dotHidden());
    // Spelled out instead of using the constant, so that renaming the stored key, which would lose
    // users' saved flags, fails here.
    EXPECT_EQ(defaults.boolForKey("hasShowPreciseAnimation"), true);

    strip = makeStrip();
    allowFromStore();
    EXPECT_TRUE(dotHidden());
}

TEST_F(CutoutMenuViewTest, TheFirstChoiceOfMagicAutoAndSmoothIsStored) {
    EXPECT_FALSE(strip->hasUseMagic() || strip->hasUseAuto() || strip->hasUseSmooth());
    choose(4);
    EXPECT_EQ(defaults.boolForKey("kHasUseMagic"), true);
    // Tests that the key is absent, not merely false: choosing one tool must not write another's
    // flag.
    EXPECT_FALSE(defaults.boolForKey("kHasUseAuto"));
    choose(5);
    choose(6);
    EXPECT_EQ(defaults.boolForKey("kHasUseAuto"), true);
    EXPECT_EQ(defaults.boolForKey("kHasUseSmooth"), true);
    choose(7);
    EXPECT_FALSE(defaults.boolForKey("kHasUseLasso"));

    // The new strip is given no choices, so its flags can come only from the defaults.
    strip = makeStrip();
    EXPECT_TRUE(strip->hasUseMagic());
    EXPECT_TRUE(strip->hasUseAuto());
    EXPECT_TRUE(strip->hasUseSmooth());
}

} // namespace
} // namespace cutout
