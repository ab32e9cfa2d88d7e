// Every title of the help pages, guides and tips shows whole in each language that has its own texts.
#include <help/AIExpandGuideViewController.h>
#include <help/AIExpandHelpViewController.h>
#include <help/CartoonGuideViewController.h>
#include <help/EnhancerGuideViewController.h>
#include <help/EraserHelpController.h>
#include <help/HelpAnimationController.h>
#include <help/HelpTipsForAutoViewController.h>
#include <help/HelpTipsForEraserViewController.h>
#include <help/HelpTipsForLassoViewController.h>
#include <help/HelpTipsForMagicViewController.h>
#include <help/Interfaces.h>
#include <help/LassoHelpController.h>
#include <help/RemoveObjectsGuideViewController.h>
#include <help/RemoveObjectsHelpViewController.h>
#include <help/RepairHelpController.h>
#include <help/SortHelpViewController.h>

#include <foundation/BaseController.h>
#include <foundation/InstantiateViewController.h>
#include <foundation/Interfaces.h>
#include <foundation/testing/EachScreenInEachLanguage.h>

#include <ui/ModalPresentationStyle.h>

#include <core/UserDefaults.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace help {
namespace {

// A namespace-scope object is built before main starts the tests and destroyed after they end, so
// this folder serves the whole process, while m_folder below is made anew for each test.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// Members are public because the table's lambdas, which are not part of the class, drive the
// fixture through them. A row makes one call to presentOver, showPopup or showTips, and each of
// these gets its root screen from opener.
class HelpLabelsFit : public testkit::ScreenTest {
public:
    // googletest builds a new fixture for each test, so both registrations run again for each row
    // and language within one process. The unqualified call is the one for this module.
    HelpLabelsFit() : ScreenTest({390, 844}, 1.0) {
        foundation::registerInterfaces();
        registerInterfaces();
    }

    // A plain screen as the window's root, over which the pages and cards show.
    foundation::BaseController& opener() {
        // Each call replaces the root with a new screen, so a caller that needs the same screen
        // twice must keep the reference, as showTips does. The member keeps the object alive after
        // the return.
        m_opener = ui::make<foundation::BaseController>();
        present(m_opener);
        settle();
        return *m_opener;
    }
    void presentOver(std::shared_ptr<ui::ViewController> page, ui::ModalPresentationStyle style) {
        presentOn(opener(), std::move(page), style);
    }
    void presentOn(ui::ViewController& screen, std::shared_ptr<ui::ViewController> page,
                   ui::ModalPresentationStyle style) {
        // The style has to be set first, because the next line moves the page away and leaves this
        // pointer empty.
        page->setModalPresentationStyle(style);
        screen.present(std::move(page), false);
        settle();
    }
    // A feature's intro card over its screen, shown as on a first use.
    void showPopup(bool (*showIfNeeded)(ui::ViewController&, std::function<void()>, core::UserDefaults*)) {
        // The fixture's own defaults file sits in a fresh folder, so a card seen in one test
        // leaves no mark for the next. On a false result ASSERT_TRUE leaves only this helper:
        // settle is skipped, but the caller carries on.
        ASSERT_TRUE(showIfNeeded(
            opener(), [] {}, &m_defaults));
        settle();
    }
    // A brush tool's tips over a copy of its panel at the bottom of the screen.
    template <class Tips> void showTips() {
        // The panel joins the screen's view before the tips get it as their target, and the tips
        // get it before they are presented. The panel covers y 700 to 790 of the 844-point screen.
        auto& screen = opener();
        auto panel = ui::make<ui::View>(gfx::Rect{0, 700, 390, 90});
        screen.view()->addSubview(panel);
        auto tips = ui::make<Tips>();
        tips->setTargetView(panel);
        presentOn(screen, tips, ui::ModalPresentationStyle::Custom);
    }

    using testkit::ScreenTest::settle;

private:
    std::shared_ptr<foundation::BaseController> m_opener;
    testkit::TemporaryFolder m_folder;
    // Must stay below m_folder: members are built in declaration order, and this path is derived
    // from the folder. Destruction runs in reverse, so the defaults go before their folder.
    core::UserDefaults m_defaults{m_folder / "defaults.json"};
};

using Screen = foundation::testing::ScreenRow<HelpLabelsFit>;

// Returns a function instead of a page, so that nothing is instantiated until the row's test runs
// with its own fixture.
template <class Page> std::function<void(HelpLabelsFit&)> helpPage() {
    return [](HelpLabelsFit& t) {
        t.presentOver(foundation::instantiateViewController<Page>(), ui::ModalPresentationStyle::FullScreen);
    };
}

// The kind is captured by value because the returned function runs long after this call has ended.
std::function<void(HelpLabelsFit&)> animationPage(HelpAnimationKind kind) {
    return [kind](HelpLabelsFit& t) {
        t.presentOver(HelpAnimationController::make(kind), ui::ModalPresentationStyle::FullScreen);
    };
}

// The table is a local static, built on the first call, so the suite registration below can use it
// without depending on the order in which globals are initialised. It holds only names and
// functions; the views are made when a row is run.
const std::vector<Screen>& screens() {
    static const std::vector<Screen> table{
        {"cartoon guide",
         [](HelpLabelsFit& t) {
             t.presentOver(ui::make<CartoonGuideViewController>(), ui::ModalPresentationStyle::Custom);
         }},
        {"remove objects intro",
         [](HelpLabelsFit& t) { t.showPopup(&RemoveObjectsGuideViewController::showIfNeeded); }},
        {"expand intro", [](HelpLabelsFit& t) { t.showPopup(&AIExpandGuideViewController::showIfNeeded); }},
        {"enhance intro", [](HelpLabelsFit& t) { t.showPopup(&EnhancerGuideViewController::showIfNeeded); }},
        {"auto tips", [](HelpLabelsFit& t) { t.showTips<HelpTipsForAutoViewController>(); }},
        {"eraser tips", [](HelpLabelsFit& t) { t.showTips<HelpTipsForEraserViewController>(); }},
        {"magic tips", [](HelpLabelsFit& t) { t.showTips<HelpTipsForMagicViewController>(); }},
        {"lasso tips", [](HelpLabelsFit& t) { t.showTips<HelpTipsForLassoViewController>(); }},
        {"expand help",
         [](HelpLabelsFit& t) {
             t.presentOver(ui::make<AIExpandHelpViewController>(), ui::ModalPresentationStyle::FullScreen);
         }},
        {"eraser help", helpPage<EraserHelpController>()},
        {"repair help", helpPage<RepairHelpController>()},
        {"lasso help", helpPage<LassoHelpController>()},
        {"remove objects help", helpPage<RemoveObjectsHelpViewController>()},
        {"layers help", helpPage<SortHelpViewController>()},
        {"magic help", animationPage(HelpAnimationKind::magic)},
        {"auto help", animationPage(HelpAnimationKind::auto_)},
        {"smooth help", animationPage(HelpAnimationKind::smooth)},
    };
    return table;
}

// TEST_P pastes the suite name into identifiers, which a template with arguments cannot be, hence
// this plain named class.
class EachScreen : public foundation::testing::EachScreenInEachLanguage<HelpLabelsFit> {};

// One body serves all 17 rows; the parameter picks the row and the language.
TEST_P(EachScreen, EveryTitleShowsWhole) {
    expectEveryTitleWhole(screens());
}

// The row count and the test names both come from screens(), so a new row in the table is picked
// up here without another edit.
INSTANTIATE_TEST_SUITE_P(Screens, EachScreen, foundation::testing::everyRowInEveryLanguage(screens().size()),
                         foundation::testing::rowNames(screens));

} // namespace
} // namespace help
