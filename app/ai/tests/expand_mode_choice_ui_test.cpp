/*
 * Drives the expand screen's two choosers, the segment menu and the strip of ratios, on a
 * simulated screen: taps and layout passes go in, and frames, selection and callbacks are read
 * back. The strip's options come from aspect.json in the main bundle, so a test that needs a known
 * list calls useAspects before addStrip. That bundle folder is a process-wide setting, which the
 * fixture puts back after each test. Layout and animation need run-loop turns or advanced time, so
 * checks on them follow runTurns, advance or settle.
 */
#include <ai/expand/AIExpandAspectRatioView.h>
#include <ai/expand/AIExpandSegmentMenuView.h>

#include <foundation/AspectSettingItemView.h>
#include <foundation/ColorUtilities.h>

#include <core/Bundle.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <ui/Button.h>
#include <ui/Layer.h>
#include <ui/ScrollView.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ai {
namespace {

// Constructed during static initialisation, so the temporary home is in place before gtest runs
// the first test.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// Resolves the running executable through Linux's /proc, so the result does not depend on the
// working directory; read_symlink throws if the link can't be read.
std::filesystem::path programFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

class ExpandModeChoiceTest : public testkit::ScreenTest {
protected:
    // The screen is 390 points wide, the same as the menu and the default strip, which puts the
    // middle at x = 195.
    ExpandModeChoiceTest() : ScreenTest({390, 844}, 1.0) {}

    void SetUp() override {
        root = ui::make<ui::ViewController>();
        present(root);
    }
    // Without this reset the next test would still point at m_bundle's folder, which belongs to
    // this fixture object. The scrolling test relies on it, because it never calls useAspects and
    // reads the program's own list.
    void TearDown() override { core::Bundle::setMainBundleFolder(programFolder()); }

    // The app's resources with `aspects` as the list of fixed ratios.
    void useAspects(const std::string& aspects) {
        // Links the program's files into the test bundle instead of copying them. The exists check
        // lets one test call useAspects repeatedly; create_symlink would throw on a name that is
        // already there.
        for (const auto& entry : std::filesystem::directory_iterator(programFolder())) {
            const auto name = entry.path().filename();
            if (name != "aspect.json" && !std::filesystem::exists(m_bundle / name))
                std::filesystem::create_symlink(entry.path(), m_bundle / name);
        }
        // A real file, which is why the loop above skips this name: writing through a link would
        // overwrite the list beside the program.
        m_bundle.write("aspect.json", aspects);
        core::Bundle::setMainBundleFolder(m_bundle.path());
    }

    std::shared_ptr<AIExpandAspectRatioView> addStrip(double width = 390) {
        auto strip = ui::make<AIExpandAspectRatioView>(gfx::Rect{0, 300, width, 100});
        root->view()->addSubview(strip);
        runTurns(2);
        return strip;
    }
    // Collects the keys of all marked items instead of asking for the selected one, so a
    // comparison with a one-element list also fails when two items are marked or none is.
    static std::vector<std::optional<std::string>> chosen(const AIExpandAspectRatioView& strip) {
        std::vector<std::optional<std::string>> keys;
        for (const auto& item : strip.itemViews()) {
            if (item->isSelected())
                keys.push_back(item->setting()->titleKey);
        }
        return keys;
    }

    std::shared_ptr<ui::ViewController> root;

private:
    testkit::TemporaryFolder m_bundle;
};

TEST_F(ExpandModeChoiceTest, TheSegmentBarMovesOnlyForTheOtherButton) {
    auto menu = ui::make<AIExpandSegmentMenuView>(gfx::Rect{0, 100, 390, 50});
    root->view()->addSubview(menu);
    std::vector<int> told;
    menu->didSelected = [&](int index) { told.push_back(index); };
    runTurns(2);
    const auto& proportion = menu->proportionButton();
    const auto& custom = menu->customButton();
    // The buttons sit 30 points either side of the middle, 390 / 2 = 195. The indicator is 4 high
    // and centred at y = 48, so it covers 46 to 50, the bottom edge of the 50-point menu.
    EXPECT_EQ(menu->underlineView()->frame(), (gfx::Rect{0, 0, 390, 1}));
    EXPECT_DOUBLE_EQ(proportion->frame().maxX(), 195 - 30);
    EXPECT_DOUBLE_EQ(custom->frame().minX(), 195 + 30);
    EXPECT_EQ(proportion->center().y, 25);
    EXPECT_EQ(menu->indicatorView()->bounds(), (gfx::Rect{0, 0, 24, 4}));
    EXPECT_EQ(menu->indicatorView()->center(), (gfx::Point{proportion->center().x, 48}));
    EXPECT_EQ(menu->selectedButton(), proportion);

    // The chosen one: nothing.
    tap(*proportion);
    EXPECT_TRUE(told.empty());
    EXPECT_FALSE(menu->indicatorView()->layer()->hasAnimations());

    // The other: told once, at once, and the bar slides there in a quarter second.
    const double from = proportion->center().x, to = custom->center().x;
    tap(*custom);
    EXPECT_EQ(told, (std::vector<int>{1}));
    // 0.1 s now and 0.15 s below add up to the 0.25 s slide. The presentation layer holds the
    // value on its way, while the index, button and colours have already changed.
    advance(0.1);
    EXPECT_EQ(menu->selectedIndex, 1);
    EXPECT_EQ(menu->selectedButton(), custom);
    EXPECT_EQ(custom->titleColor(ui::ControlState::Normal), foundation::ColorUtilities::text1());
    EXPECT_EQ(proportion->titleColor(ui::ControlState::Highlighted), foundation::ColorUtilities::gray60());
    const double midway = menu->indicatorView()->layer()->presentation().position.x;
    EXPECT_GT(midway, from);
    EXPECT_LT(midway, to);
    advance(0.15);
    EXPECT_DOUBLE_EQ(menu->indicatorView()->layer()->presentation().position.x, to);
    tap(*custom);
    EXPECT_EQ(told, (std::vector<int>{1}));
    tap(*proportion);
    EXPECT_EQ(told, (std::vector<int>{1, 0}));
    // Lets the slide back to the first button finish before select() moves the indicator again.
    settle();

    // select() shows a choice without telling anyone; any index but 0 is custom.
    menu->select(5);
    runTurns(1);
    EXPECT_EQ(menu->selectedButton(), custom);
    // Still 0 from the last tap: select() moves the button and the indicator but leaves
    // selectedIndex alone, so the two can disagree afterwards.
    EXPECT_EQ(menu->selectedIndex, 0);
    EXPECT_EQ(menu->indicatorView()->center().x, to);
    EXPECT_EQ(told, (std::vector<int>{1, 0}));
}

TEST_F(ExpandModeChoiceTest, ItemsStandInARowAfterFree) {
    useAspects(R"([{"title": "1:1", "width": 1, "height": 1}, {"title": "4:3", "width": 4, "height": 3}])");
    auto strip = addStrip();
    const auto& items = strip->itemViews();
    // Two ratios from the list plus the free option, which the strip puts in front itself.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->setting()->type, foundation::CanvasSettingType::free);
    EXPECT_EQ(items[0]->setting()->titleKey, "text_free");
    double widths = 0;
    for (const auto& item : items) {
        EXPECT_GE(item->bounds().width(), 55);
        EXPECT_EQ(item->bounds().height(), 100);
        widths += item->bounds().width();
    }
    // Three items have two gaps, 18 + 16 = 34, written here as two regular gaps of 16 plus the 2
    // extra points of the first.
    EXPECT_DOUBLE_EQ(strip->scrollView()->contentSize().width, widths + 2 * 16 + 2);
    EXPECT_EQ(strip->scrollView()->contentInset().left, 20);
    EXPECT_EQ(chosen(*strip), (std::vector<std::optional<std::string>>{"text_free"}));

    // Items keep their widths: 18 points after the first, 16 after the others.
    const double sizes[] = {55, 60, 70};
    // Fixed widths make the positions computable: 55 + 18 = 73 for the second item and 73 + 60 +
    // 16 = 149 for the third. The separation line has to fall in the gap between 55 and 73.
    for (size_t i = 0; i < items.size(); ++i)
        items[i]->setBounds({0, 0, sizes[i], 100});
    strip->setNeedsLayout();
    runTurns(1);
    EXPECT_EQ(items[0]->frame().x(), 0);
    EXPECT_EQ(items[1]->frame().x(), 73);
    EXPECT_EQ(items[2]->frame().x(), 149);
    EXPECT_EQ(strip->separationLine()->frame().y(), 25);
    EXPECT_EQ(strip->separationLine()->frame().size, (gfx::Size{2, 12}));
    EXPECT_GT(strip->separationLine()->frame().x(), 55);
    EXPECT_LT(strip->separationLine()->frame().maxX(), 73);
}

TEST_F(ExpandModeChoiceTest, AStoredKeyChoosesItsOptionOrNothingChanges) {
    // An empty list and unreadable JSON end the same way, with the free option alone, so the
    // stored key "4:3" finds no match and the choice stays.
    for (const char* list : {"[]", "not json"}) {
        SCOPED_TRACE(list);
        useAspects(list);
        auto strip = addStrip();
        ASSERT_EQ(strip->itemViews().size(), 1u);
        EXPECT_EQ(chosen(*strip), (std::vector<std::optional<std::string>>{"text_free"}));
        strip->setDefaultSettingKey("4:3");
        EXPECT_EQ(strip->selectedSetting(), strip->itemViews().front());
        // The next round adds a strip at the same frame, so the old one has to go first.
        strip->removeFromSuperview();
    }

    useAspects(R"([{"title": "1:1", "width": 1, "height": 1}, {"title": "4:3", "width": 4, "height": 3}])");
    auto strip = addStrip();
    // An unknown key and no key at all both leave the current choice untouched.
    for (const std::optional<std::string>& key :
         {std::optional<std::string>("nope"), std::optional<std::string>()}) {
        strip->setDefaultSettingKey(key);
        EXPECT_EQ(chosen(*strip), (std::vector<std::optional<std::string>>{"text_free"}));
        EXPECT_EQ(strip->selectedSetting(), strip->itemViews()[0]);
    }
    strip->setDefaultSettingKey("4:3");
    EXPECT_EQ(chosen(*strip), (std::vector<std::optional<std::string>>{"4:3"}));
    EXPECT_EQ(strip->selectedSetting(), strip->itemViews()[2]);
    EXPECT_EQ(strip->defaultSetting()->titleKey, "4:3");
}

// The callback runs before the selection changes, so a listener can still read the previous option
// from the view. Tapping the chosen item reports it again, unlike the segment menu, which stays
// silent.
TEST_F(ExpandModeChoiceTest, TapsReportTheOptionBeforeMarkingIt) {
    useAspects(R"([{"title": "1:1", "width": 1, "height": 1}, {"title": "4:3", "width": 4, "height": 3}])");
    auto strip = addStrip();
    struct Told {
        std::optional<std::string> key;
        std::optional<std::string> chosenThen;
    };
    std::vector<Told> told;
    strip->aspectChanged = [&](AIExpandAspectRatioView& view, const foundation::CanvasSetting& setting) {
        told.push_back({setting.titleKey, view.selectedSetting()->setting()->titleKey});
    };
    // A copy of the list, so the item pointers stay valid whatever the strip does during the taps.
    const auto items = strip->itemViews();
    tap(*items[1]);
    tap(*items[1]);
    tap(*items[0]);
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0].key, "1:1");
    EXPECT_EQ(told[0].chosenThen, "text_free");
    EXPECT_EQ(told[1].key, "1:1"); // the chosen one again
    EXPECT_EQ(told[1].chosenThen, "1:1");
    EXPECT_EQ(told[2].key, "text_free");
    EXPECT_EQ(chosen(*strip), (std::vector<std::optional<std::string>>{"text_free"}));
}

// In a strip 200 wide an item is centred at offset midX - 100, limited to the range from -20 to
// content - 200 + 20, the 20 being the inset. With content of 500, the last item would rest at 320
// and the first at -20.
TEST_F(ExpandModeChoiceTest, TheChosenItemScrollsToTheMiddleWithinTheContent) {
    auto strip = addStrip(200);
    const auto& items = strip->itemViews();
    ASSERT_GT(items.size(), 5u);
    auto& scroll = *strip->scrollView();
    const double content = scroll.contentSize().width;
    // Content over twice the strip's width leaves the middle item room to be centred without
    // meeting either limit.
    ASSERT_GT(content, 400);
    struct Case {
        size_t index;
        double offset;
    };
    const size_t middle = items.size() / 2;
    const Case cases[] = {
        {items.size() - 1, content - 200 + 20}, {0, -20}, {middle, items[middle]->frame().midX() - 100},
        {1, items[1]->frame().midX() - 100},    {0, -20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Calls the item's action directly, so items outside the visible 200 points can be chosen
        // too.
        items[c.index]->action(*items[c.index]);
        settle();
        EXPECT_DOUBLE_EQ(scroll.contentOffset().x, c.offset);
        EXPECT_EQ(strip->selectedSetting(), items[c.index]);
    }
    // A layout keeps the chosen item where it is.
    strip->setNeedsLayout();
    // The last case chose item 0, so the offset must still be -20 after the layout.
    runTurns(1);
    EXPECT_DOUBLE_EQ(scroll.contentOffset().x, -20);
}

} // namespace
} // namespace ai
