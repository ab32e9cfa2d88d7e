// Every title of the home screen and of the home's other pages (the first-launch guide, the new version
// card, the settings and their lists and pages, the template gallery) shows whole in each language that has
// its own texts.
#include "support/HomeFixture.h"

#include <home/Guide/GuidePageViewController.h>
#include <home/NewVersion/NewVersionViewController.h>
#include <home/Settings/LanguageController.h>
#include <home/Settings/ResolutionController.h>
#include <home/Settings/SettingController.h>
#include <home/Settings/WebController.h>
#include <home/Template/TemplateListVC.h>

#include <foundation/LanguageUtil.h>
#include <foundation/testing/DisplayLanguage.h>
#include <foundation/testing/EachScreenInEachLanguage.h>

#include <testkit/TruncatedTexts.h>

#include <services/WebEngine.h>

#include <ui/ModalPresentationStyle.h>
#include <ui/NavigationController.h>
#include <ui/Window.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace hometest;
using foundation::testing::DisplayLanguage;

// The parameter is the language in which the home screen is shown.
class HomeLabelsFit : public HomeScreenTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(HomeLabelsFit, EveryTitleShowsWhole) {
    // Set before the screen is made, so that its texts are read in this language, and kept in
    // scope until the check is done.
    DisplayLanguage language(GetParam());
    // Without this, a language that failed to take effect would let the test pass on the texts of
    // another.
    ASSERT_EQ(foundation::LanguageUtil::currentLanguage(), GetParam());
    store(categories(3));
    auto screen = makeHome();
    present(screen);
    settle();
    snapshot();
    // Compared with an empty list instead of asking for its size, so a failure prints the texts
    // that were cut.
    EXPECT_EQ(testkit::truncatedTexts(window()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Languages, HomeLabelsFit, ::testing::ValuesIn(DisplayLanguage::all()),
                         DisplayLanguage::testName);

// The home's other screens and pages, each in each language.
class HomePagesLabelsFit : public HomeScreenTest {
public:
    HomePagesLabelsFit() {
        // Pages with web content get an engine that only records. It has to be in place before
        // such a page is made.
        services::WebEngine::setFactory([] { return std::make_shared<services::RecordingWebEngine>(); });
    }
    ~HomePagesLabelsFit() override {
        // An empty screen replaces the page under test first, while the factory and the objects
        // the page points to still exist; only then is the factory taken back.
        present(ui::make<ui::ViewController>());
        settle();
        services::WebEngine::setFactory(nullptr);
    }

    // `page` pushed on a stack without a bar over a placeholder home, as the settings push their pages.
    void push(std::shared_ptr<ui::ViewController> page) {
        auto navigation = ui::make<ui::NavigationController>(ui::make<ui::ViewController>());
        navigation->setNavigationBarHidden(true, false);
        present(navigation);
        navigation->pushViewController(std::move(page), false);
        settle();
    }
    // `page` over a plain screen in the given style.
    void presentOver(std::shared_ptr<ui::ViewController> page, ui::ModalPresentationStyle style) {
        auto below = ui::make<ui::ViewController>();
        present(below);
        // Set before presenting, since the style decides how the page is put on screen.
        page->setModalPresentationStyle(style);
        below->present(std::move(page), false);
        settle();
    }
    // Made on first use and then kept by the fixture, so each call returns the same object and a
    // page may hold its address for the whole test.
    foundation::AppConfig& configuration() {
        if (!config)
            config = makeConfig();
        return *config;
    }

    using HomeScreenTest::defaults;
    using HomeScreenTest::makeHome;
    using HomeScreenTest::present;
    using HomeScreenTest::settle;
    using HomeScreenTest::store;
};

using Screen = foundation::testing::ScreenRow<HomePagesLabelsFit>;

// The first-launch guide scrolled to its page `index`.
std::function<void(HomePagesLabelsFit&)> guidePage(int index) {
    // The index is captured by value, because the function runs long after guidePage() has
    // returned.
    return [index](HomePagesLabelsFit& t) {
        auto guide = ui::make<home::GuidePageViewController>();
        t.presentOver(guide, ui::ModalPresentationStyle::FullScreen);
        auto& scroll = *guide->scrollView();
        // The width is read once the guide is on screen. On a window 390 wide, index 2 gives an
        // offset of 780.
        scroll.setContentOffset({scroll.bounds().width() * index, 0});
        // Called by hand because the offset was set directly, without a swipe whose end would tell
        // the guide that it has arrived on a page.
        guide->scrollViewDidEndDecelerating(scroll);
        t.settle();
    };
}

// A local static, built on the first call and shared by the tests, their count and their names, so
// a row's index means the same screen in all three. The rows are plain lambdas outside the fixture
// and can use only what it makes public.
const std::vector<Screen>& screens() {
    static const std::vector<Screen> table{
        {"home, scrolled to its end",
         [](HomePagesLabelsFit& t) {
             t.store(categories(3));
             auto screen = t.makeHome();
             t.present(screen);
             t.settle();
             auto& list = *screen->collectionView;
             // Scrolls by what lies below the window's lower edge. Content 600 high in a list of
             // 844 would give -244, so the offset is held at 0.
             list.setContentOffset({0, std::max(0.0, list.contentSize().height - list.bounds().height())});
             t.settle();
         }},
        {"guide, welcome", guidePage(0)},
        {"guide, cut-out demo", guidePage(1)},
        {"guide, editor demo", guidePage(2)},
        {"new version",
         [](HomePagesLabelsFit& t) {
             t.presentOver(ui::make<home::NewVersionViewController>(&t.configuration()),
                           ui::ModalPresentationStyle::Custom);
         }},
        {"settings",
         [](HomePagesLabelsFit& t) {
             // The page receives plain pointers to objects of the fixture, which must outlive it.
             t.push(ui::make<home::SettingController>(
                 home::SettingController::Dependencies{&t.configuration(), t.defaults.get()}));
         }},
        {"languages", [](HomePagesLabelsFit& t) { t.push(ui::make<home::LanguageController>()); }},
        {"export sizes",
         [](HomePagesLabelsFit& t) { t.push(ui::make<home::ResolutionController>(t.defaults.get())); }},
        {"privacy policy",
         [](HomePagesLabelsFit& t) {
             auto page = ui::make<home::WebController>();
             page->setUrl("https://example.invalid/policy.html");
             // The title is handed in from the text table, so it is the translated one that gets
             // measured.
             page->setTitleString(foundation::LanguageUtil::stringWithKey("setting_privacypolicy_title"));
             t.presentOver(page, ui::ModalPresentationStyle::FullScreen);
         }},
        {"template gallery", [](HomePagesLabelsFit& t) { t.push(ui::make<home::TemplateListVC>()); }},
    };
    return table;
}

class EachPage : public foundation::testing::EachScreenInEachLanguage<HomePagesLabelsFit> {};

TEST_P(EachPage, EveryTitleShowsWhole) {
    expectEveryTitleWhole(screens());
}

// Pairs each row with each language: ten rows in four languages would make forty tests. A row
// added to screens() is picked up through its size, with no change here.
INSTANTIATE_TEST_SUITE_P(Pages, EachPage, foundation::testing::everyRowInEveryLanguage(screens().size()),
                         foundation::testing::rowNames(screens));

} // namespace
