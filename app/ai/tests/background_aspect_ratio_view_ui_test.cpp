/*
 * Checks the strip of aspect ratios: which settings it lists, how wide its items are, and how a
 * chosen item is selected, reported and scrolled into place. The fixture adds the strip to a plain
 * page and collects the titles it reports through aspectChanged. Expected widths are worked out
 * from the items' own title labels, not written down, so they follow the font. Two tests swap the
 * main bundle folder before they add the strip, because its list and titles come from there.
 */
#include "support/SnapshotFile.h"

#include <ai/background/AIBackgroundAspectRatioView.h>

#include <foundation/AspectSettingItemView.h>
#include <foundation/CanvasSettingsLoading.h>
#include <foundation/LanguageUtil.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <ui/ImageAssets.h>
#include <ui/Label.h>
#include <ui/ScrollView.h>
#include <ui/ViewController.h>

#include <core/Bundle.h>
#include <core/UserDefaults.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace ai {
namespace {

const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

using foundation::CanvasSettingType;

class AspectRatioStripTest : public testkit::ScreenTest {
protected:
    // 390 is also the width of the strip that addStrip() makes, so it fills the screen from side
    // to side.
    AspectRatioStripTest() : ScreenTest({390, 844}, 1.0) {}

    void SetUp() override {
        m_languageDefaults.setString("kUserLanguage", "en");
        foundation::LanguageUtil::setUserDefaults(&m_languageDefaults);
        foundation::LanguageUtil::reset();
        root = ui::make<ui::ViewController>();
        present(root);
    }

    void TearDown() override {
        // Some tests point the main bundle at a temporary folder that is gone by now; the next
        // test needs the program's own folder again.
        core::Bundle::setMainBundleFolder(std::filesystem::read_symlink("/proc/self/exe").parent_path());
        foundation::LanguageUtil::setUserDefaults(nullptr);
        foundation::LanguageUtil::reset();
    }

    // The callback is set before the strip enters the page, so a report of the first selection
    // would be caught too; one test relies on none coming.
    std::shared_ptr<AIBackgroundAspectRatioView> addStrip() {
        auto strip = ui::make<AIBackgroundAspectRatioView>(gfx::Rect{0, 700, 390, 100});
        strip->aspectChanged = [this](const foundation::CanvasSetting& setting) {
            reported.push_back(setting.title.value_or("<none>"));
        };
        root->view()->addSubview(strip);
        runTurns(2);
        return strip;
    }
    // The width the title wants within 75 by 100, but at least 55: a title 40 wide gives 55, one
    // 70 wide gives 70.
    static double fittedWidth(const foundation::AspectSettingItemView& item) {
        return std::max(item.titleLabel()->sizeThatFits({75, 100}).width, 55.0);
    }
    // All item widths plus 16 for each gap: three items of 55 give 165 + 32 = 197. There must be
    // at least one item, since the count is unsigned and 1 is taken from it.
    static double contentWidthOf(const AIBackgroundAspectRatioView& strip) {
        double sum = 0;
        for (const auto& item : strip.itemViews())
            sum += item->frame().width();
        return sum + 16.0 * double(strip.itemViews().size() - 1);
    }

    std::shared_ptr<ui::ViewController> root;
    std::vector<std::string> reported;

private:
    core::UserDefaults m_languageDefaults{s_home / "LanguageDefaults.json"};
};

TEST_F(AspectRatioStripTest, TheOriginalComesFirstThenTheListedRatios) {
    auto strip = addStrip();
    const auto listed = foundation::loadCanvasSettings();
    ASSERT_FALSE(listed.empty());
    const auto& settings = strip->canvasSettings();
    // One more than the list, for the original in front; listed entry i is therefore setting i +
    // 1.
    ASSERT_EQ(settings.size(), listed.size() + 1);
    const auto& original = settings.front();
    EXPECT_EQ(original.type, CanvasSettingType::original);
    EXPECT_EQ(original.customValue, strip->originalAspect);
    EXPECT_DOUBLE_EQ(original.layoutAspect, 0.6);
    EXPECT_FALSE(original.titleKey);
    EXPECT_EQ(original.title, foundation::LanguageUtil::stringWithKey("fit_original"));
    EXPECT_EQ(original.image, ui::ImageAssets::named("edit_canvas_original"));
    for (std::size_t i = 0; i < listed.size(); ++i)
        EXPECT_EQ(settings[i + 1], listed[i]);
    ASSERT_EQ(strip->itemViews().size(), settings.size());
    EXPECT_EQ(strip->selectedSetting(), strip->itemViews().front());
    EXPECT_TRUE(strip->itemViews().front()->isSelected());
    EXPECT_TRUE(reported.empty()) << "the first selection is not reported";

    strip->originalAspect = 1.5;
    // Setting the property is followed by this call, which must carry the ratio both to the
    // settings list and to the setting held by the first item.
    strip->updateOriginalAspect();
    EXPECT_EQ(strip->canvasSettings().front().customValue, 1.5);
    EXPECT_EQ(strip->itemViews().front()->setting()->customValue, 1.5);
}

TEST_F(AspectRatioStripTest, ItemsAreAtLeast55WideAndSixteenApart) {
    auto strip = addStrip();
    double x = 0;
    for (const auto& item : strip->itemViews()) {
        SCOPED_TRACE(item->setting()->title.value_or(""));
        EXPECT_DOUBLE_EQ(item->frame().width(), fittedWidth(*item));
        EXPECT_DOUBLE_EQ(item->frame().height(), 100);
        EXPECT_DOUBLE_EQ(item->frame().minX(), x);
        // The next item starts 16 behind this one: an item from 0 to 55 puts the next at 71.
        x = item->frame().maxX() + 16;
        // A title this short fits in less than 55, so it shows the lower limit at work.
        if (item->setting()->title == "1:1") {
            EXPECT_DOUBLE_EQ(item->frame().width(), 55);
        }
    }
    EXPECT_DOUBLE_EQ(strip->scrollView()->contentSize().width, contentWidthOf(*strip));
}

TEST_F(AspectRatioStripTest, ALongTitleWidensItsItem) {
    // A bundle whose original title is long.
    testkit::TemporaryFolder bundle;
    const std::filesystem::path resources = CORVANE_RESOURCES_DIR;
    std::filesystem::copy_file(resources / "aspect.json", bundle.path() / "aspect.json");
    std::filesystem::copy_file(resources / "LanguageConfig.plist", bundle.path() / "LanguageConfig.plist");
    std::filesystem::create_directories(bundle.path() / "en.lproj");
    {
        // The inner block closes the stream, so the strings are written out before anything reads
        // them.
        std::ofstream strings(bundle.path() / "en.lproj" / "Localizable.strings");
        strings << "\"fit_original\" = \"The photo's own shape\";\n";
    }
    core::Bundle::setMainBundleFolder(bundle.path());
    // Texts may have been read from the former bundle, so they are dropped after the switch and
    // before the strip asks for its titles.
    foundation::LanguageUtil::reset();
    auto strip = addStrip();
    const auto& original = *strip->itemViews().front();
    ASSERT_EQ(original.setting()->title, "The photo's own shape");
    // Makes sure the title really passes the lower limit; at 55 the next check would say nothing
    // about widening.
    EXPECT_GT(original.frame().width(), 55);
    EXPECT_DOUBLE_EQ(original.frame().width(), fittedWidth(original));
    EXPECT_DOUBLE_EQ(strip->scrollView()->contentSize().width, contentWidthOf(*strip));
}

TEST_F(AspectRatioStripTest, TheSelectedItemScrollsTowardsTheMiddleWithinTheInsets) {
    auto strip = addStrip();
    auto& scroll = *strip->scrollView();
    const double width = scroll.bounds().width();
    const double content = scroll.contentSize().width;
    // At rest the strip shows its left inset of 20.
    EXPECT_DOUBLE_EQ(scroll.contentOffset().x, -20);
    const auto& items = strip->itemViews();
    // Last, middle, first, third: this covers the right limit, the free range and the left limit,
    // with moves in both directions.
    for (std::size_t i : {items.size() - 1, items.size() / 2, std::size_t(0), std::size_t(2)}) {
        SCOPED_TRACE(i);
        auto& item = *items[i];
        // Called directly, because an item may lie outside the visible part, where a tap could not
        // reach it.
        item.action(item);
        settle();
        // Centres the item, then limits the offset. With a width of 390 and a content of 1000, an
        // item centred at 972.5 wants 777.5 but gets 630; one centred at 27.5 wants -167.5 but
        // gets -20.
        const double wanted =
            std::max(std::min(item.frame().midX() - width / 2, content - width + 20), -20.0);
        EXPECT_DOUBLE_EQ(scroll.contentOffset().x, wanted);
        EXPECT_EQ(strip->selectedSetting().get(), &item);
        EXPECT_EQ(
            std::count_if(items.begin(), items.end(), [](const auto& one) { return one->isSelected(); }), 1);
    }

    // The selected item again: reported again, still selected.
    reported.clear();
    // The third item is already selected by the last round of the loop, so this is a second choice
    // of the same one.
    items[2]->action(*items[2]);
    EXPECT_EQ(reported, std::vector<std::string>{*items[2]->setting()->title});
    EXPECT_TRUE(items[2]->isSelected());
    tap(*items[2]);
    EXPECT_EQ(reported.size(), 2u) << "through the item's own button as well";
    EXPECT_TRUE(snapshot(testing::snapshotFile("background_aspect_strip")));
}

TEST_F(AspectRatioStripTest, WithoutTheListOnlyTheOriginalShows) {
    testkit::TemporaryFolder emptyBundle;
    core::Bundle::setMainBundleFolder(emptyBundle.path());
    auto strip = addStrip();
    ASSERT_EQ(strip->itemViews().size(), 1u);
    EXPECT_EQ(strip->canvasSettings().front().type, CanvasSettingType::original);
    // A single item has no gap, so the content is as wide as the item.
    EXPECT_DOUBLE_EQ(strip->scrollView()->contentSize().width, strip->itemViews().front()->frame().width());
}

} // namespace
} // namespace ai
