/*
 * Drives a strip of canvas-aspect choices inside a 390-point-wide root view and checks its list,
 * layout, scrolling and selection. The settings and the item views run in parallel, so one index
 * names the same choice in both. Selection comes either from a default setting followed by
 * updateSelection, or from a tap, which first goes through the aspectChanged callback. The fixture
 * runs one turn after attaching the strip, and the tests that read positions run another before
 * measuring.
 */
#include <foundation/AspectOptionsView.h>
#include <foundation/AspectSettingItemView.h>
#include <foundation/CanvasSettingsLoading.h>

#include <testkit/ScreenTest.h>

#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/ScrollView.h>
#include <ui/View.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace foundation {
namespace {

// Shared by the screen, the root view and the strip, so the centring sums below can use it as the
// visible width of the scroll view.
constexpr double kStripWidth = 390;

class AspectOptionsViewTest : public testkit::ScreenTest {
protected:
    AspectOptionsViewTest() : ScreenTest({kStripWidth, 200}, 1.0) {
        auto root = ui::make<ui::View>(gfx::Rect{0, 0, kStripWidth, 200});
        strip = ui::make<AspectOptionsView>(gfx::Rect{0, 50, kStripWidth, 90});
        root->addSubview(strip);
        window().setRootView(root);
        runTurns(1);
    }

    // Collects all marked indexes instead of stopping at the first, so a comparison with a
    // one-element vector also fails when a previously selected item stays marked.
    std::vector<size_t> markedItems() const {
        std::vector<size_t> marked;
        for (size_t i = 0; i < strip->itemViews().size(); ++i)
            if (strip->itemViews()[i]->isSelected())
                marked.push_back(i);
        return marked;
    }
    size_t indexOf(CanvasSettingType type) const {
        const auto& settings = strip->canvasSettings();
        auto found = std::find_if(settings.begin(), settings.end(),
                                  [&](const CanvasSetting& setting) { return setting.type == type; });
        return static_cast<size_t>(found - settings.begin());
    }

    std::shared_ptr<AspectOptionsView> strip;
};

TEST_F(AspectOptionsViewTest, BuiltInChoicesComeFirstThenTheFile) {
    const auto fixed = loadCanvasSettings();
    ASSERT_FALSE(fixed.empty());
    const auto& settings = strip->canvasSettings();
    // Two built-in choices precede the loaded ones, so entry i of the loaded list sits at i + 2 as
    // long as the free choice is off.
    ASSERT_EQ(settings.size(), fixed.size() + 2);
    EXPECT_EQ(settings[0].type, CanvasSettingType::original);
    // The photo's own choice keeps two numbers: layoutAspect shapes the drawn box and stays 0.6,
    // while customValue carries the actual ratio, 1.0 until setOriginalAspect supplies another.
    EXPECT_EQ(settings[0].layoutAspect, 0.6);
    EXPECT_EQ(settings[0].customValue, 1.0);
    EXPECT_EQ(settings[1].type, CanvasSettingType::custom);
    EXPECT_EQ(settings[1].customValue, 1.0);
    for (size_t i = 0; i < fixed.size(); ++i)
        EXPECT_TRUE(settings[i + 2] == fixed[i]) << i;
    ASSERT_EQ(strip->itemViews().size(), settings.size());
    EXPECT_EQ(strip->customSettingView(), strip->itemViews()[1]);
    for (size_t i = 0; i < settings.size(); ++i)
        EXPECT_EQ(strip->itemViews()[i]->tag(), static_cast<int>(i));

    strip->setOriginalAspect(0.75);
    strip->setShowFree(true);
    ASSERT_EQ(strip->canvasSettings().size(), fixed.size() + 3);
    EXPECT_EQ(strip->canvasSettings()[0].customValue, 0.75);
    // The free choice goes in right behind the custom one, so the custom item keeps index 1 while
    // the total grows by one. Unlike its two neighbours it carries no customValue.
    EXPECT_EQ(strip->canvasSettings()[2].type, CanvasSettingType::free);
    EXPECT_FALSE(strip->canvasSettings()[2].customValue);
    ASSERT_EQ(strip->itemViews().size(), fixed.size() + 3);
    EXPECT_EQ(strip->customSettingView(), strip->itemViews()[1]);
    // Counted by type because the scroll view may hold other subviews as well. Items left over
    // from the earlier build would raise this count even though itemViews() itself looked right.
    int inScroll = 0;
    for (const auto& view : strip->scrollView()->subviews())
        inScroll += dynamic_cast<AspectSettingItemView*>(view.get()) != nullptr;
    EXPECT_EQ(inScroll, static_cast<int>(fixed.size() + 3)) << "the old items left the strip";
}

TEST_F(AspectOptionsViewTest, ItemsSitSideBySideWithTheSeparatorAfterTheFirst) {
    runTurns(1);
    const auto& items = strip->itemViews();
    ASSERT_GT(items.size(), 3u);
    double widths = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        // An item is as wide as its title but at least 55 points: a 40-point title gives 55, a
        // 62-point title gives 62.
        double titleWidth = item->titleLabel()->sizeThatFits({75, 100}).width;
        EXPECT_EQ(item->bounds().size, (gfx::Size{std::max(titleWidth, 55.0), 75})) << i;
        widths += item->bounds().size.width;
        if (i == 0) {
            EXPECT_EQ(item->frame().origin, (gfx::Point{0, 0}));
            continue;
        }
        const auto previous = items[i - 1]->frame();
        // The first gap is 2 points wider than the others, which is the width of the separator
        // standing in it.
        double gap = i == 1 ? 18 : 16;
        EXPECT_DOUBLE_EQ(item->frame().origin.x, previous.origin.x + previous.size.width + gap) << i;
        EXPECT_EQ(item->frame().origin.y, 0) << i;
    }
    const double n = static_cast<double>(items.size());
    // There are n - 1 gaps of 16 points plus the extra 2 of the first one. Five 55-point items
    // give 275 + 64 + 2 = 341.
    EXPECT_DOUBLE_EQ(strip->scrollView()->contentSize().width, widths + 16 * (n - 1) + 2);
    EXPECT_EQ(strip->scrollView()->frame(), strip->bounds());

    const auto first = items[0]->frame();
    const double imageWidth = items[0]->imageView()->frame().size.width;
    EXPECT_DOUBLE_EQ(imageWidth, 0.6 * 55) << "the photo's own aspect draws a 0.6 box";
    const gfx::Rect line = strip->separationLine()->frame();
    // The quarter term centres the line between the drawn box and the second item, not between the
    // two frames. With a 55-point first item the 33-point box ends at 44 and the second item
    // starts at 73; the line starts at 55 + 8 - 5.5 = 57.5, so its middle is 58.5, halfway between
    // them.
    EXPECT_DOUBLE_EQ(line.origin.x,
                     first.origin.x + first.size.width + 8 - (first.size.width - imageWidth) / 4);
    EXPECT_EQ(line.origin.y, 25);
    EXPECT_EQ(line.size, (gfx::Size{2, 12}));
    EXPECT_EQ(strip->scrollView()->contentOffset(), (gfx::Point{-20, 0})) << "nothing selected";
}

TEST_F(AspectOptionsViewTest, TheSelectedItemScrollsToTheMiddleWithinTheContent) {
    runTurns(1);
    const auto& items = strip->itemViews();
    const double contentWidth = strip->scrollView()->contentSize().width;
    // This also keeps the clamp below valid: content wider than 390 puts its upper bound above 20,
    // well over the lower bound of -20.
    ASSERT_GT(contentWidth, kStripWidth) << "the app's list is wider than the strip";
    const size_t middle = items.size() / 2;
    for (size_t index : {size_t{0}, size_t{1}, middle, items.size() - 1}) {
        strip->setDefaultSetting(strip->canvasSettings()[index]);
        strip->updateSelection();
        strip->scrollToSelected(false);
        const auto frame = items[index]->frame();
        double want = frame.origin.x + frame.size.width / 2 - kStripWidth / 2;
        // Centring stops 20 points beyond either end of the content. A 55-point first item would
        // want 27.5 - 195 = -167.5 and gets -20; content 1000 points wide allows at most 630.
        want = std::clamp(want, -20.0, contentWidth - kStripWidth + 20);
        EXPECT_DOUBLE_EQ(strip->scrollView()->contentOffset().x, want) << index;
        EXPECT_EQ(markedItems(), std::vector<size_t>{index});
        EXPECT_EQ(strip->selectedSetting(), items[index]);
    }
    EXPECT_EQ(strip->scrollView()->contentOffset().x, contentWidth - kStripWidth + 20)
        << "the last one clamps";
}

TEST_F(AspectOptionsViewTest, SelectionFollowsTheDefaultSettingsEquality) {
    // A photo aspect of another value is still the photo's-own choice.
    CanvasSetting photo{0.6, std::nullopt, std::nullopt, nullptr, CanvasSettingType::original, 1.7};
    strip->setDefaultSetting(photo);
    strip->updateSelection();
    EXPECT_EQ(markedItems(), std::vector<size_t>{0});

    // Same ratio, another title: not the same choice.
    auto renamed = strip->canvasSettings()[3];
    renamed.title = "renamed";
    strip->setDefaultSetting(renamed);
    strip->updateSelection();
    EXPECT_TRUE(markedItems().empty());

    strip->setDefaultSetting(std::nullopt);
    strip->updateSelection();
    EXPECT_TRUE(markedItems().empty());
    EXPECT_FALSE(strip->selectedSetting()) << "nothing shown selected, nothing to confirm";

    // A custom default brings its ratio into the custom choice.
    CanvasSetting custom{1.0, std::nullopt, std::nullopt, nullptr, CanvasSettingType::custom, 1.5};
    strip->setDefaultSetting(custom);
    strip->updateSelection();
    EXPECT_EQ(markedItems(), std::vector<size_t>{1});
    EXPECT_EQ(strip->customAspect(), 1.5);
    EXPECT_EQ(strip->canvasSettings()[1].customValue, 1.5);
    EXPECT_EQ(strip->customSettingView()->setting()->customValue, 1.5);
}

TEST_F(AspectOptionsViewTest, AspectsReachTheBuiltInChoicesAndTheirItems) {
    strip->setOriginalAspect(0.8);
    strip->updateOriginalAspect();
    strip->setCustomAspect(1.25);
    strip->updateCustomAspect();
    EXPECT_EQ(strip->canvasSettings()[0].customValue, 0.8);
    // The item view holds a setting of its own to read back, so it is checked apart from the list
    // entry; a ratio that reached only the list would go unnoticed otherwise.
    EXPECT_EQ(strip->itemViews()[0]->setting()->customValue, 0.8);
    EXPECT_EQ(strip->canvasSettings()[1].customValue, 1.25);
    EXPECT_EQ(strip->itemViews()[1]->setting()->customValue, 1.25);
    EXPECT_EQ(strip->itemViews()[1]->setting()->title, strip->canvasSettings()[1].title);
}

TEST_F(AspectOptionsViewTest, ATapAsksTheOwnerFirst) {
    runTurns(1);
    std::vector<CanvasSettingType> asked;
    // Captured by reference, so flipping it later changes the reply of the callback that is
    // already installed.
    bool answer = false;
    strip->aspectChanged = [&](const CanvasSetting& setting) {
        asked.push_back(setting.type);
        return answer;
    };
    const auto& items = strip->itemViews();
    tap(*items[1]);
    EXPECT_EQ(asked, std::vector<CanvasSettingType>{CanvasSettingType::custom});
    EXPECT_TRUE(markedItems().empty()) << "refused: nothing changes";
    EXPECT_FALSE(strip->selectedSetting());

    answer = true;
    tap(*items[0]);
    EXPECT_EQ(markedItems(), std::vector<size_t>{0});
    tap(*items[2]);
    EXPECT_EQ(markedItems(), std::vector<size_t>{2}) << "the previous item is unmarked";
    EXPECT_EQ(strip->selectedSetting(), items[2]);
    // The refused tap counts too: the callback is asked once per tap, whatever it answers.
    EXPECT_EQ(asked.size(), 3u);

    // Without an owner a tap selects.
    strip->aspectChanged = nullptr;
    tap(*items[1]);
    EXPECT_EQ(markedItems(), std::vector<size_t>{1});
}

} // namespace
} // namespace foundation
