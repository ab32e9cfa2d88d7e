// Every title of the shared pages and alerts shows whole in each language that has its own texts: the
// network status page in each of its states, the alert cards and the question before work is left.
#include <foundation/AlertViewController.h>
#include <foundation/BaseController.h>
#include <foundation/DiscardAlert.h>
#include <foundation/Interfaces.h>
#include <foundation/LanguageUtil.h>
#include <foundation/NetworkStatusViewController.h>
#include <foundation/testing/DisplayLanguage.h>

#include <ui/AlertController.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>
#include <testkit/TruncatedTexts.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace foundation {
namespace {

using testing::DisplayLanguage;

const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

class SharedLabelsFit : public testkit::ScreenTest {
public:
    SharedLabelsFit() { registerInterfaces(); }

    // A plain screen as the window's root, for the pages and alerts that show over one.
    BaseController& parent() {
        m_parent = ui::make<BaseController>();
        present(m_parent);
        settle();
        return *m_parent;
    }

    void showNetworkStatus(NetworkStatus status, const char* messageKey) {
        auto page = NetworkStatusViewController::show(parent(), {}, {});
        page->status = status;
        page->message = LanguageUtil::stringWithKey(messageKey);
        page->updateStatus();
        m_kept = page;
        settle();
    }
    void keep(std::shared_ptr<void> object) { m_kept = std::move(object); }

    using testkit::ScreenTest::settle;

private:
    std::shared_ptr<BaseController> m_parent;
    std::shared_ptr<void> m_kept;
};

struct Screen {
    const char* name;
    std::function<void(SharedLabelsFit&)> open;
};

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
             auto alert = DiscardAlert::make(
                 screen, LanguageUtil::stringWithKey("discard_title"), LanguageUtil::stringWithKey("cancel"),
                 LanguageUtil::stringWithKey("text_discard"), ui::AlertController::Style::Alert);
             screen.present(alert, false);
             t.settle();
         }},
    };
    return table;
}

class EachScreen : public SharedLabelsFit,
                   public ::testing::WithParamInterface<std::tuple<std::size_t, std::string>> {};

TEST_P(EachScreen, EveryTitleShowsWhole) {
    const auto& [index, language] = GetParam();
    DisplayLanguage shown(language);
    ASSERT_EQ(LanguageUtil::currentLanguage(), language);
    screens()[index].open(*this);
    if (HasFatalFailure())
        return;
    snapshot();
    EXPECT_EQ(testkit::truncatedTexts(window()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Screens, EachScreen,
                         ::testing::Combine(::testing::Range<std::size_t>(0, screens().size()),
                                            ::testing::ValuesIn(DisplayLanguage::all())),
                         [](const auto& info) {
                             return DisplayLanguage::screenTestName(screens()[std::get<0>(info.param)].name,
                                                                    std::get<1>(info.param));
                         });

} // namespace
} // namespace foundation
