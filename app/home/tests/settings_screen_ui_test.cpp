/*
 * Drives the settings screen as a user would and checks its rows, values, highlights, card shadows
 * and what a tap sets off. The fixture supplies the screen, its stored defaults and configuration,
 * and recorders for mail, share, haptics and analytics. Tests that change a stored value make the
 * list load again, let a turn run and then look the cell up afresh, because a cell found before a
 * reload need not be the one on screen after it. Where earlier events would blur a check, the
 * recorder is emptied first.
 */
#include "support/SettingsFixture.h"

#include <home/Settings/LanguageController.h>
#include <home/Settings/ResolutionController.h>
#include <home/Settings/SettingType.h>

#include <foundation/KOSectionFlowLayout.h>

#include <ui/Application.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/ShapeLayer.h>
#include <ui/Window.h>

#include <core/NotificationCenter.h>

#include <gtest/gtest.h>

#include <any>
#include <optional>
#include <string>
#include <vector>

namespace settingstest {
namespace {

using home::SettingCellLocation;
using home::SettingType;
const std::string kSectionKind(foundation::KOSectionFlowLayout::kSectionBackgroundKind);

// Checks two layers for each row: the model, which holds translation keys and icon names, and the
// cell, which shows the text looked up from them.
TEST_F(SettingsTest, EightRowsOnThreeCards) {
    struct Row {
        int section, item, rawType;
        const char* titleKey;
        const char* icon;
        bool arrow;
        std::optional<std::string> value; // the text at the right, none when hidden
        std::string title;
    };
    const std::vector<Row> rows{
        {0, 0, 1, "setting_language_title", "setting_language", true, "English", "Language"},
        {0, 1, 2, "resolution", "setting_resolution", true, "1920P", "Export Resolution"},
        {0, 2, 4, "text_appearance", "setting_appearance", false, "System", "Appearance"},
        {1, 0, 7, "setting_feedback_title", "setting_feedback", true, std::nullopt, "Feedback"},
        {1, 1, 8, "setting_share_title2", "setting_friends", true, std::nullopt, "Share with Friends"},
        {2, 0, 9, "setting_privacypolicy_title", "setting_privacy", true, std::nullopt, "Privacy Policy"},
        {2, 1, 10, "setting_terms_of_use_title", "setting_terms", true, std::nullopt, "Terms of Use"},
        {2, 2, 11, "setting_version", "setting_version", false, std::nullopt, "Version 1.0.0"},
    };
    auto screen = showSettings();
    auto& list = screen->collectionView();
    ASSERT_EQ(list.numberOfSections(), 3);
    EXPECT_EQ(list.numberOfItems(0), 3);
    EXPECT_EQ(list.numberOfItems(1), 2);
    EXPECT_EQ(list.numberOfItems(2), 3);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.titleKey);
        const auto& model = screen->dataSource()[size_t(row.section)][size_t(row.item)];
        EXPECT_EQ(int(model.type), row.rawType);
        EXPECT_EQ(model.title, row.titleKey);
        EXPECT_EQ(model.imageName, row.icon);
        auto* cell = cellAt(list, row.section, row.item);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->titleLabel().text(), row.title);
        EXPECT_TRUE(cell->imageView().image()) << "the row's icon";
        EXPECT_EQ(!cell->nextMark().isHidden(), row.arrow);
        // A hidden label counts as no value, whatever text it still holds, so the feedback row
        // matches nullopt.
        EXPECT_EQ(cell->subLabel().isHidden() ? std::nullopt : std::optional(cell->subLabel().text()),
                  row.value);
    }
    // Raw 0 maps to unknown, while numbers outside the set give nullopt: 3, 5 and 6 are gaps
    // between the numbers in use, 12 and -1 lie beyond its ends.
    EXPECT_EQ(home::settingType(11), SettingType::version);
    EXPECT_EQ(home::settingType(0), SettingType::unknown);
    for (int raw : {3, 5, 6, 12, -1})
        EXPECT_EQ(home::settingType(raw), std::nullopt) << raw;
}

// A missing, zero or negative height falls back to 1920P. A positive one is shown as it is with a
// P behind it, so 3000 gives 3000P.
TEST_F(SettingsTest, TheResolutionRowReadsTheStoredHeight) {
    struct Case {
        std::optional<int> stored;
        std::string shown;
    };
    auto screen = showSettings();
    for (const Case& item : {Case{std::nullopt, "1920P"}, Case{0, "1920P"}, Case{-5, "1920P"},
                             Case{4096, "4096P"}, Case{3000, "3000P"}}) {
        if (item.stored)
            defaults->setInteger("kDefaultResolutionKey", *item.stored);
        else
            defaults->removeObject("kDefaultResolutionKey");
        screen->loadData();
        runTurns(1);
        auto* cell = cellAt(screen->collectionView(), 0, 1);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->subLabel().text(), item.shown) << item.stored.value_or(-999);
    }
}

TEST_F(SettingsTest, TheVersionRowNeitherHighlightsNorActs) {
    auto screen = showSettings();
    auto& list = screen->collectionView();
    auto* version = cellAt(list, 2, 2);
    ASSERT_NE(version, nullptr);
    EXPECT_FALSE(screen->shouldHighlightItem(list, ui::IndexPath::forItem(2, 2)));
    // forItem takes the item first and the section second, the reverse of cellAt: this is item 1
    // of section 2, Terms of Use, which shows that the refusal belongs to the version row and not
    // to its whole card.
    EXPECT_TRUE(screen->shouldHighlightItem(list, ui::IndexPath::forItem(1, 2)));
    // Opening the screen has already logged its page view; taking it out here leaves the last
    // check with only what the tap adds.
    analytics.take();
    tap(*version);
    settle();
    EXPECT_FALSE(version->isHighlighted());
    EXPECT_EQ(navigation->topViewController(), screen.get());
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_TRUE(mail->messages().empty());
    EXPECT_TRUE(share->calls().empty());
    EXPECT_TRUE(analytics.take().empty());
}

// Finds the overlay's shape by comparing pixels before and during a highlight: a corner that does
// not change is one the overlay leaves out.
TEST_F(SettingsTest, PressedOverlaysRoundTheCardsCornersAndValuesSitByTheEdge) {
    window().setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Dark); // the white overlay shows
    auto screen = showSettings();
    auto& list = screen->collectionView();
    struct Case {
        int section, item;
        SettingCellLocation location;
        // Covered means that the highlight reaches the pixel next to that corner. A card's top row
        // leaves out the top pair, its bottom row the bottom pair, and the row between them none.
        bool topCornersCovered, bottomCornersCovered, separator;
    };
    for (const Case& item : {Case{0, 0, SettingCellLocation::top, false, true, true},
                             Case{0, 1, SettingCellLocation::standard, true, true, true},
                             Case{0, 2, SettingCellLocation::bottom, true, false, false},
                             Case{1, 1, SettingCellLocation::bottom, true, false, false}}) {
        SCOPED_TRACE(testing::Message() << item.section << "/" << item.item);
        auto* cell = cellAt(list, item.section, item.item);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->location(), item.location);
        EXPECT_EQ(!cell->lineView().isHidden(), item.separator);
        const gfx::Rect frame = cell->convert(cell->bounds(), nullptr);
        // One point in from both edges is still outside a rounded corner: with the cards' radius
        // of 8 the arc's centre is 7 points away on each axis, about 9.9 in all, which is more
        // than 8.
        const gfx::Point corners[] = {{frame.minX() + 1, frame.minY() + 1},
                                      {frame.maxX() - 1, frame.minY() + 1},
                                      {frame.minX() + 1, frame.maxY() - 1},
                                      {frame.maxX() - 1, frame.maxY() - 1}};
        auto plain = snapshot();
        cell->setHighlighted(true);
        EXPECT_FALSE(cell->highlightedLayer().isHidden());
        runTurns(1);
        auto pressed = snapshot();
        cell->setHighlighted(false);
        EXPECT_TRUE(cell->highlightedLayer().isHidden());
        auto changed = [&](gfx::Point point) {
            auto before = pixelAt(*plain, point.x, point.y);
            auto after = pixelAt(*pressed, point.x, point.y);
            // Red alone is enough, as a white overlay on a dark card raises every channel. The
            // margin ignores small differences: a change of 12 counts as none, 13 as covered.
            return std::abs(after.r - before.r) > 12;
        };
        EXPECT_EQ(changed(corners[0]), item.topCornersCovered);
        EXPECT_EQ(changed(corners[1]), item.topCornersCovered);
        EXPECT_EQ(changed(corners[2]), item.bottomCornersCovered);
        EXPECT_EQ(changed(corners[3]), item.bottomCornersCovered);
        EXPECT_TRUE(changed({frame.minX() + 52, frame.midY()})) << "between the icon and the title";
    }

    // The appearance value stands where the arrow would; language and resolution stand left of it.
    for (auto [item, right] : {std::pair{0, 40.0}, std::pair{1, 40.0}, std::pair{2, 20.0}}) {
        auto* cell = cellAt(list, 0, item);
        ASSERT_NE(cell, nullptr);
        // Measures the gap at the right: in a cell 300 points wide the label must end at 260
        // beside an arrow and at 280 without one.
        EXPECT_DOUBLE_EQ(cell->bounds().width() - cell->subLabel().frame().maxX(), right) << item;
    }
}

TEST_F(SettingsTest, SectionShadowsShowOnSettingsOnlyAndClearInTheDark) {
    auto screen = showSettings();
    auto& list = screen->collectionView();
    for (int section = 0; section < 3; ++section) {
        auto* card = list.supplementaryView(kSectionKind, ui::IndexPath::forItem(0, section));
        ASSERT_NE(card, nullptr);
        EXPECT_DOUBLE_EQ(card->layer()->shadowOpacity(), 0.5);
        EXPECT_DOUBLE_EQ(card->layer()->cornerRadius(), 8);
        EXPECT_GT(card->layer()->shadowColor().alpha(), 0.9);
    }
    window().setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    runTurns(2);
    auto* card = list.supplementaryView(kSectionKind, ui::IndexPath::forItem(0, 1));
    ASSERT_NE(card, nullptr);
    // Looks at the colour's alpha for the dark style, since a clear colour hides the shadow
    // whatever the layer's opacity is.
    EXPECT_DOUBLE_EQ(card->layer()->shadowColor().alpha(gfx::UserInterfaceStyle::Dark), 0.0);

    for (auto list :
         {std::shared_ptr<ui::ViewController>(ui::make<home::LanguageController>()),
          std::shared_ptr<ui::ViewController>(ui::make<home::ResolutionController>(defaults.get()))}) {
        // Pushed so that the controller's list is laid out and has a section background to look
        // up; the pop brings settings back before the next one.
        navigation->pushViewController(list, false);
        settle();
        // Relies on the collection view being the first subview of the controller's view; with
        // another view there the cast gives null and the test stops.
        auto* collection = dynamic_cast<ui::CollectionView*>(list->view()->subviews().front().get());
        ASSERT_NE(collection, nullptr);
        auto* listCard = collection->supplementaryView(kSectionKind, ui::IndexPath::forItem(0, 0));
        ASSERT_NE(listCard, nullptr);
        EXPECT_DOUBLE_EQ(listCard->layer()->shadowOpacity(), 0.0);
        navigation->popViewController(false);
        settle();
    }
}

// The expected next values equal (stored + 1) % 3: 2 wraps to 0, and an out-of-range 7 gives 8 % 3
// = 2, which is Dark.
TEST_F(SettingsTest, AppearanceTapsCycleStoreAndStyleEveryWindow) {
    // Holds none of the tested screens, yet must take the style too. It is made before the taps
    // and kept to the end, so that it exists when they are handled.
    auto second = ui::make<ui::Window>(gfx::Rect{0, 0, 375, 812}, 3.0);
    auto screen = showSettings();
    struct Case {
        int stored, next;
        gfx::UserInterfaceStyle style;
        const char* shown;
    };
    for (const Case& item : {Case{0, 1, gfx::UserInterfaceStyle::Light, "Light"},
                             Case{1, 2, gfx::UserInterfaceStyle::Dark, "Dark"},
                             Case{2, 0, gfx::UserInterfaceStyle::Unspecified, "System"},
                             Case{7, 2, gfx::UserInterfaceStyle::Dark, "Dark"}}) {
        SCOPED_TRACE(item.stored);
        // Both the configuration and the stored default are set, so that each pass starts with the
        // two in step, as they must be again after the tap.
        config->setAppearance(item.stored);
        defaults->setInteger("kAppearanceKey", item.stored);
        screen->collectionView().reloadData();
        runTurns(1);
        haptics->clear();
        auto* row = cellAt(screen->collectionView(), 0, 2);
        ASSERT_NE(row, nullptr);
        tap(*row);
        runTurns(2);
        EXPECT_EQ(defaults->integerForKey("kAppearanceKey"), item.next);
        EXPECT_EQ(config->appearance(), item.next);
        EXPECT_EQ(window().overrideUserInterfaceStyle(), item.style);
        EXPECT_EQ(second->overrideUserInterfaceStyle(), item.style);
        EXPECT_EQ(haptics->calls(), (std::vector<media::RecordingHaptics::Call>{
                                        {media::RecordingHaptics::Call::Kind::SystemSound,
                                         media::Haptics::ImpactStyle::Medium, 1519}}));
        // Looked up again, because the reload after the tap may bring in a different cell.
        auto* after = cellAt(screen->collectionView(), 0, 2);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->subLabel().text(), item.shown);
    }
}

// Records whether animations were allowed while the list asked for its cells.
class WatchedSettings : public home::SettingController {
public:
    using SettingController::SettingController;
    // One entry for each cell asked for, noted before the base class builds the cell.
    std::vector<bool> animationsEnabled;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& list,
                                                        const ui::IndexPath& indexPath) override {
        animationsEnabled.push_back(ui::View::areAnimationsEnabled());
        return SettingController::cellForItem(list, indexPath);
    }
};

TEST_F(SettingsTest, TheAppearanceReloadRunsWithoutAnimation) {
    auto screen =
        ui::make<WatchedSettings>(home::SettingController::Dependencies{config.get(), defaults.get()});
    present(screen);
    settle();
    // Drops the entries from the first load, which say nothing about the reload.
    screen->animationsEnabled.clear();
    // Selects the appearance row directly, without a tap. No turn runs afterwards, so the reload
    // has to ask for its cells before this call returns.
    screen->didSelectItem(screen->collectionView(), ui::IndexPath::forItem(2, 0));
    // Without this check, a reload that asked for no cells would let the loop below pass on an
    // empty list.
    ASSERT_FALSE(screen->animationsEnabled.empty());
    for (bool enabled : screen->animationsEnabled)
        EXPECT_FALSE(enabled);
}

TEST_F(SettingsTest, EveryAppearanceCountsAPageViewAndALanguageChangeRetitles) {
    auto screen = showSettings();
    // Counts the page views since the last call: taking the parameters also removes them, so the
    // second result is 1 again and not 2.
    auto pageViews = [&] {
        int count = 0;
        for (const auto& [name, content] : analytics.takeParameter("Content"))
            count += name == "PV" && content == "SettingPage";
        return count;
    };
    EXPECT_EQ(pageViews(), 1);
    navigation->pushViewController(ui::make<ui::ViewController>(), false);
    settle();
    navigation->popViewController(false);
    settle();
    EXPECT_EQ(pageViews(), 1);

    // The language is switched before the notification goes out, so that texts looked up in
    // response to it are already German.
    foundation::LanguageUtil::setSelectedLanguage("de");
    foundation::LanguageUtil::applyLanguage();
    core::NotificationCenter::defaultCenter().post("LanguageChanged", {{"object", std::string("Deutsch")}});
    runTurns(2);
    EXPECT_EQ(screen->titleLabel().text(), "Einstellungen");
    auto* row = cellAt(screen->collectionView(), 0, 0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->titleLabel().text(), "Sprache");
    EXPECT_EQ(row->subLabel().text(), "Deutsch");
}

TEST_F(SettingsTest, ShareHandsTheNameAndTheStoreLinkOver) {
    auto screen = showSettings();
    auto* row = cellAt(screen->collectionView(), 1, 1);
    ASSERT_NE(row, nullptr);
    tap(*row);
    runTurns(3);
    // Has to hold before calls()[0] is read, and also rules out a second share from one tap.
    ASSERT_EQ(share->calls().size(), 1u);
    EXPECT_EQ(share->calls()[0].operation, "share");
    EXPECT_EQ(share->calls()[0].items.texts, std::vector<std::string>{"Corvane"});
    EXPECT_EQ(share->calls()[0].items.urls, std::vector<std::string>{config->iTunesUrl()});
    // Keeps the link comparison above from passing with an empty link on both sides.
    EXPECT_FALSE(config->iTunesUrl().empty());
}

} // namespace
} // namespace settingstest
