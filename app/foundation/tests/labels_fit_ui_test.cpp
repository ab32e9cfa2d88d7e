// Every title of the shared pages and alerts shows whole in each language that has its own texts: the
// network status page in each of its states, the alert cards and the question before work is left.
#include <foundation/AlertViewController.h>
#include <foundation/BaseController.h>
#include <foundation/DiscardAlert.h>
#include <foundation/Interfaces.h>
#include <foundation/LanguageUtil.h>
#include <foundation/NetworkStatusViewController.h>
#include <foundation/testing/EachScreenInEachLanguage.h>

#include <ui/AlertController.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace foundation {
namespace {

// At namespace scope, so the temporary home is in place before any test in this file runs and
// stays until the program ends.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

class SharedLabelsFit : public testkit::ScreenTest {
public:
    SharedLabelsFit() { registerInterfaces(); }

    // A plain screen as the window's root, for the pages and alerts that show over one.
    BaseController& parent() {
        // Each call replaces the previous parent. The member keeps the new one alive, so the
        // returned reference holds until the next call.
        m_parent = ui::make<BaseController>();
        present(m_parent);
        settle();
        return *m_parent;
    }

    // The page is already showing when status and message are set, so updateStatus() has to follow
    // to bring them onto it. The message is looked up here, in the language current at the time of
    // the call.
    void showNetworkStatus(NetworkStatus status, const char* messageKey) {
        auto page = NetworkStatusViewController::show(parent(), {}, {});
        page->status = status;
        page->message = LanguageUtil::stringWithKey(messageKey);
        page->updateStatus();
        m_kept = page;
        settle();
    }
    // shared_ptr<void> can own a page or a card alike and still destroys it as its real type. Only
    // the latest object is kept.
    void keep(std::shared_ptr<void> object) { m_kept = std::move(object); }

    using testkit::ScreenTest::settle;

private:
    std::shared_ptr<BaseController> m_parent;
    std::shared_ptr<void> m_kept;
};

using Screen = foundation::testing::ScreenRow<SharedLabelsFit>;

// The count and names of the tests are taken from this table before any test body runs, so it is
// built on the first call. Its texts sit inside lambdas and are looked up when a row runs, not
// when the table is built, which would fix them in one language.
const std::vector<Screen>& screens() {
    static const std::vector<Screen> table{
        {"network status, loading",
         [](SharedLabelsFit& t) { t.showNetworkStatus(NetworkStatus::Loading, "ai_expand_processing"); }},
        {"network status, timed out",
         [](SharedLabelsFit& t) { t.showNetworkStatus(NetworkStatus::Timeout, "went_wrong"); }},
        {"network status, unavailable",
         [](SharedLabelsFit& t) {
             t.showNetworkStatus(NetworkStatus::Unavailable, "network_unavailable_topic");
         }},
        {"try-again card",
         [](SharedLabelsFit& t) {
             t.keep(AlertViewController::showTryAgain(t.parent(), [] {}));
             t.settle();
         }},
        {"no-face card",
         [](SharedLabelsFit& t) {
             t.keep(AlertViewController::showNoFace(t.parent(), [] {}));
             t.settle();
         }},
        {"leave the work",
         [](SharedLabelsFit& t) {
             auto& screen = t.parent();
             // Unlike the cards above, this alert is only made here; the same screen then has to
             // present it.
             auto alert = DiscardAlert::make(
                 screen, LanguageUtil::stringWithKey("discard_title"), LanguageUtil::stringWithKey("cancel"),
                 LanguageUtil::stringWithKey("text_discard"), ui::AlertController::Style::Alert);
             screen.present(alert, false);
             t.settle();
         }},
    };
    return table;
}

class EachScreen : public foundation::testing::EachScreenInEachLanguage<SharedLabelsFit> {};

// Each instance of this test stands for one row in one language.
TEST_P(EachScreen, EveryTitleShowsWhole) {
    expectEveryTitleWhole(screens());
}

// Size and names both come from screens(), so a new row there is tested with no change here.
INSTANTIATE_TEST_SUITE_P(Screens, EachScreen, foundation::testing::everyRowInEveryLanguage(screens().size()),
                         foundation::testing::rowNames(screens));

} // namespace
} // namespace foundation
