/*
 * Tests the language and export resolution lists that open from the settings screen. A tap on a
 * row stores the choice in the user defaults and moves the check mark while the list stays open;
 * going back shows the new value on the settings row. For languages the change is also posted as a
 * notification, which the fixture collects, and the visible titles are translated at once. The
 * remaining tests cover choices the lists or the bundle do not fully provide for.
 */
#include "support/SettingsFixture.h"

#include <home/Settings/LanguageController.h>
#include <home/Settings/ResolutionController.h>

#include <ui/ImageView.h>

#include <core/NotificationCenter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <filesystem>
#include <string>
#include <vector>

namespace settingstest {
namespace {

// The rows whose check mark shows.
std::vector<int> checkedRows(ui::CollectionView& list) {
    // Rows without a cell on screen are skipped, so the result covers the visible part of the
    // list. A test that has scrolled must bring the expected row back into view first.
    std::vector<int> rows;
    for (int item = 0; item < list.numberOfItems(0); ++item) {
        auto* cell = dynamic_cast<home::SettingCell*>(list.cellForItem(ui::IndexPath::forItem(item, 0)));
        if (cell && !cell->nextMark().isHidden())
            rows.push_back(item);
    }
    return rows;
}

class LanguageListTest : public SettingsTest {
protected:
    LanguageListTest() {
        m_token = core::NotificationCenter::defaultCenter().addObserver(
            "LanguageChanged", [this](const core::Notification& note) {
                auto object = note.userInfo.find("object");
                posted.push_back(object == note.userInfo.end() ? "<none>"
                                                               : std::any_cast<std::string>(object->second));
            });
    }

    // Settings, then its language row tapped.
    std::shared_ptr<home::LanguageController> openLanguages() {
        showSettings();
        auto* row = cellAt(settings->collectionView(), 0, 0);
        // Not ASSERT_NE, because gtest's fatal assertions need a function returning void. A
        // failure therefore comes back to the caller, which checks the returned list.
        EXPECT_NE(row, nullptr);
        if (row)
            tap(*row);
        settle();
        auto list = std::dynamic_pointer_cast<home::LanguageController>(navigation->viewControllers().back());
        EXPECT_TRUE(list);
        return list;
    }

    void choose(home::LanguageController& list, const std::string& code) {
        const auto& codes = list.dataSource();
        // A code missing from the list gives an index equal to its size, which the next assertion
        // rejects.
        int index = int(std::find(codes.begin(), codes.end(), code) - codes.begin());
        ASSERT_LT(index, int(codes.size()));
        // Lower rows have no cell until they are scrolled into view. Scrolling without animation
        // and laying out at once makes the lookup below find one.
        list.collectionView().scrollToItem(ui::IndexPath::forItem(index, 0),
                                           ui::CollectionView::CenteredVertically, false);
        list.collectionView().layoutIfNeeded();
        auto* cell = list.collectionView().cellForItem(ui::IndexPath::forItem(index, 0));
        ASSERT_NE(cell, nullptr);
        tap(*cell);
        runTurns(2);
    }

    std::vector<std::string> posted;

private:
    // Declared after `posted` and so destroyed before it, the vector the observer's lambda writes
    // to.
    core::NotificationCenter::Token m_token;
};

TEST_F(LanguageListTest, ChoosingAppliesKeepsAnnouncesAndRetitles) {
    auto list = openLanguages();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->dataSource(),
              (std::vector<std::string>{"en", "ru", "ja", "zh-Hans", "zh-Hant", "pt-PT", "de", "tr", "fr",
                                        "id", "es", "vi", "ko", "ar", "it", "th"}));
    EXPECT_EQ(checkedRows(list->collectionView()), std::vector<int>{0});
    EXPECT_EQ(list->titleLabel().text(), "Language");

    choose(*list, "de");
    EXPECT_EQ(defaults->stringForKey("kUserLanguage"), "de");
    EXPECT_EQ(posted, std::vector<std::string>{"Deutsch"});
    // Choosing "de" centred its row, so the list returns to the top for the old and the new row to
    // be read together. Row 6 is the place of "de" in the order above.
    list->collectionView().scrollToItem(ui::IndexPath::forItem(0, 0), ui::CollectionView::Top, false);
    list->collectionView().layoutIfNeeded();
    EXPECT_EQ(checkedRows(list->collectionView()), std::vector<int>{6});
    EXPECT_EQ(list->titleLabel().text(), "Sprache");
    EXPECT_EQ(navigation->topViewController(), list.get()) << "the list stays open";

    choose(*list, "de");
    EXPECT_EQ(posted, (std::vector<std::string>{"Deutsch", "Deutsch"})) << "chosen again, announced again";

    tap(list->backButton());
    settle();
    EXPECT_EQ(navigation->topViewController(), settings.get());
    auto* row = cellAt(settings->collectionView(), 0, 0);
    ASSERT_NE(row, nullptr);
    // The settings screen was on the stack all along, so its texts have to be refreshed and not
    // just built in the new language.
    EXPECT_EQ(row->subLabel().text(), "Deutsch");
    EXPECT_EQ(row->titleLabel().text(), "Sprache");
    EXPECT_EQ(settings->titleLabel().text(), "Einstellungen");
}

TEST_F(LanguageListTest, ALanguageWithoutItsOwnTextsIsKeptAndReadsEnglish) {
    auto list = openLanguages();
    ASSERT_TRUE(list);
    choose(*list, "ru");
    EXPECT_EQ(defaults->stringForKey("kUserLanguage"), "ru");
    // One announcement even though no text changes; it carries the name LanguageUtil gives for the
    // current language, checked below.
    EXPECT_EQ(posted.size(), 1u);
    EXPECT_EQ(list->titleLabel().text(), "Language");
    EXPECT_EQ(foundation::LanguageUtil::currentLanguageName(), posted.back());
}

TEST_F(LanguageListTest, WithoutTheLanguageListOnlyTheCurrentCodeIsChecked) {
    // A bundle holding the English strings but no language list.
    testkit::TemporaryFolder bundle;
    // A copy of the path, needed at the end to put the real bundle back for later tests.
    const auto main = core::Bundle::main().bundlePath();
    std::filesystem::create_directories(bundle.path() / "en.lproj");
    std::filesystem::copy_file(main / "en.lproj" / "Localizable.strings",
                               bundle.path() / "en.lproj" / "Localizable.strings");
    core::Bundle::setMainBundleFolder(bundle.path());
    // The reset follows each change of bundle, here and at the end, so that language data from the
    // previous folder is not carried over.
    foundation::LanguageUtil::reset();
    defaults->setString("kUserLanguage", "en");

    auto list = ui::make<home::LanguageController>();
    present(list);
    settle();
    EXPECT_EQ(checkedRows(list->collectionView()), std::vector<int>{0});
    core::Bundle::setMainBundleFolder(main);
    foundation::LanguageUtil::reset();
}

TEST_F(SettingsTest, ResolutionChoicesAreStoredAndShownBackOnSettings) {
    showSettings();
    auto* row = cellAt(settings->collectionView(), 0, 1);
    ASSERT_NE(row, nullptr);
    tap(*row);
    settle();
    auto list = std::dynamic_pointer_cast<home::ResolutionController>(navigation->viewControllers().back());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->dataSource(), (std::vector<std::string>{"1080P", "1920P", "2664P", "4096P"}));
    // Nothing is stored yet; the check mark on row 1 comes from the default of 1920.
    EXPECT_EQ(checkedRows(list->collectionView()), std::vector<int>{1}) << "unset reads 1920";
    EXPECT_EQ(list->titleLabel().text(), "Export Resolution");

    // The checked row writes its value again (here: for the first time).
    auto* checked = list->collectionView().cellForItem(ui::IndexPath::forItem(1, 0));
    ASSERT_NE(checked, nullptr);
    // Until this tap 1920 was just a fallback; now it is written to the defaults, although the
    // check mark does not move.
    tap(*checked);
    runTurns(1);
    EXPECT_EQ(defaults->integerForKey("kDefaultResolutionKey"), 1920);

    auto* taller = list->collectionView().cellForItem(ui::IndexPath::forItem(2, 0));
    ASSERT_NE(taller, nullptr);
    tap(*taller);
    runTurns(1);
    // The number is stored without the "P" of the row's text; the settings row adds it again
    // below.
    EXPECT_EQ(defaults->integerForKey("kDefaultResolutionKey"), 2664);
    EXPECT_EQ(checkedRows(list->collectionView()), std::vector<int>{2});
    EXPECT_EQ(navigation->topViewController(), list.get());

    tap(list->backButton());
    settle();
    auto* shown = cellAt(settings->collectionView(), 0, 1);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->subLabel().text(), "2664P");
}

TEST_F(SettingsTest, AStoredHeightOutsideTheListChecksNone) {
    // Stored before the controller is made. 3000 lies between the choices 2664 and 4096 and is
    // reported unchanged, neither rounded to the nearest one nor replaced by the default.
    defaults->setInteger("kDefaultResolutionKey", 3000);
    auto list = ui::make<home::ResolutionController>(defaults.get());
    present(list);
    settle();
    EXPECT_EQ(list->defaultResolution(), 3000);
    EXPECT_TRUE(checkedRows(list->collectionView()).empty());
}

} // namespace
} // namespace settingstest
