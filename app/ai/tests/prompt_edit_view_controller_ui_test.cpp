/*
 * Runs the real prompt page, presented over a plain root screen, against a presenter that records
 * its requests instead of sending them. Taps, typing and keyboard changes go in through the test
 * host, and the effects are read from the page's controls, the presenter's calls and the three
 * callbacks that open() installs. Outcomes are handed to the presenter or straight to the page's
 * showError. The language and the ads are fixed for each test, since both are shared by the whole
 * program.
 */
#include "support/ProgramConfig.h"
#include "support/SnapshotFile.h"

#include <ai/AIAvatarGenerateButton.h>
#include <ai/AIAvatarPromptListCell.h>
#include <ai/AIAvatarPromptListView.h>
#include <ai/AIAvatarResultViewController.h>
#include <ai/AutoSizeTextView.h>
#include <ai/Interfaces.h>
#include <ai/shared/AIGenerateProgressViewController.h>
#include <ai/shared/AIPromptEditLogEvent.h>
#include <ai/shared/AIPromptEditPresent.h>
#include <ai/shared/AIPromptEditViewController.h>

#include <foundation/KOServicesError.h>
#include <foundation/LanguageUtil.h>

#include <services/Ads.h>
#include <services/RecordingAds.h>

#include <testkit/MissingGlyphs.h>
#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/Constraint.h>
#include <ui/IndexPath.h>
#include <ui/Label.h>
#include <ui/ModalPresentationStyle.h>
#include <ui/ProgressHUD.h>
#include <ui/TextView.h>
#include <ui/ViewController.h>

#include <gfx/Image.h>

#include <core/UserDefaults.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ai {
namespace {

const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

using foundation::KOServicesError;
using Strings = std::vector<std::string>;

// One object is both presenter and receiver of the log events. The page is made from this object
// alone, so events and requests land in the same list and their order can be checked.
class RecordingPresent : public AIPromptEditPresent, public AIPromptEditLogEvent {
public:
    using AIPromptEditPresent::AIPromptEditPresent;

    std::string defaultPrompt() const override { return "Describe the new look"; }
    void requestGenerate(const std::string& prompt, const Image&,
                         const std::optional<std::string>&) override {
        calls.push_back("request " + prompt);
    }
    void tryAgain() override { calls.push_back("tryAgain"); }
    void logGenerateEvent() override { calls.push_back("logGenerate"); }
    void logPageEvent() override { calls.push_back("logPage"); }

    Strings calls;
    void cancel() override {
        AIPromptEditPresent::cancel();
        calls.push_back("cancelTask");
    }
};

class PromptEditPageTest : public testkit::ScreenTest {
protected:
    PromptEditPageTest() : ScreenTest({390, 844}, 1.0) {}

    void SetUp() override {
        testing::programReachability();
        registerInterfaces();
        ads->setDefaultOutcome(services::RecordingAds::Format::Banner,
                               services::RecordingAds::Outcome::filled());
        services::Ads::setShared(ads);
        // English is stored in a defaults file of this fixture, so the texts do not depend on the
        // machine's language. The reset after the switch makes the language be worked out again
        // from the new defaults.
        m_languageDefaults.setString("kUserLanguage", "en");
        foundation::LanguageUtil::setUserDefaults(&m_languageDefaults);
        foundation::LanguageUtil::reset();
        root = ui::make<ui::ViewController>();
        present(root);
    }

    void TearDown() override {
        // The fixture's own references go first; presenting a plain screen then replaces the root
        // and the page over it, so that settle can finish with them gone.
        page.reset();
        presenter.reset();
        root.reset();
        present(ui::make<ui::ViewController>());
        ui::ProgressHUD::dismiss();
        settle();
        testing::setReachable(true);
        // The language defaults are a member of this fixture and die with it, so the shared
        // pointer to them must be taken back here.
        foundation::LanguageUtil::setUserDefaults(nullptr);
        foundation::LanguageUtil::reset();
        services::Ads::setShared(nullptr);
    }

    void open(std::optional<std::string> prompt) {
        std::vector<std::uint8_t> pixels(60 * 40 * 4, 200);
        presenter = std::make_shared<RecordingPresent>(
            gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 60, 40, pixels, 0, true), "uploads/s.webp",
            std::move(prompt));
        page = AIPromptEditViewController::make(presenter);
        page->promptChanged = [this](std::optional<std::string> text) {
            changes.push_back(text.value_or("<none>"));
        };
        page->complete = [this](Strings urls, std::string text, std::string path) {
            completed.push_back(std::to_string(urls.size()) + " " + text + " " + path);
        };
        page->close = [this] { ++closed; };
        page->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        root->present(page, false);
        runTurns(2);
    }

    std::string text() const { return page->textView->textView()->text(); }
    // On means both that the button takes touches and that its mask is hidden; a button that only
    // looks ready, or only reacts, counts as off.
    bool generateOn() const {
        return page->generateButton->isUserInteractionEnabled() &&
               page->generateButton->buttonMaskView->isHidden();
    }
    // Looks the cell up afresh at each call, since a reload may put another cell in its place. The
    // result is null when the item has no cell or one of another type.
    AIAvatarPromptListCell* chip(int item) {
        return dynamic_cast<AIAvatarPromptListCell*>(
            page->promptListView->collectionView()->cellForItem(ui::IndexPath::forItem(item, 0)));
    }
    std::shared_ptr<AIAvatarResultViewController> failurePage() const {
        // The failure page is a child of the prompt page, not presented over it, so it is searched
        // for among the children.
        for (const auto& child : page->children())
            if (auto failure = std::dynamic_pointer_cast<AIAvatarResultViewController>(child))
                return failure;
        return nullptr;
    }

    std::shared_ptr<services::RecordingAds> ads{std::make_shared<services::RecordingAds>()};
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<RecordingPresent> presenter;
    std::shared_ptr<AIPromptEditViewController> page;
    Strings changes;
    Strings completed;
    int closed{0};

private:
    core::UserDefaults m_languageDefaults{s_home / "LanguageDefaults.json"};
};

TEST_F(PromptEditPageTest, OpenedWithoutAPromptTheButtonIsOffAndThePlaceholderShows) {
    open(std::nullopt);
    EXPECT_FALSE(generateOn());
    EXPECT_FALSE(page->textView->placeholderLabel()->isHidden());
    EXPECT_EQ(page->textView->placeholderLabel()->text(), "Describe the new look");
    EXPECT_EQ(page->promptTitleLabel->text(),
              foundation::LanguageUtil::stringWithKey("edit_prompt") + " \xE2\x9C\x8F\xEF\xB8\x8F");
    EXPECT_EQ(presenter->calls, Strings{"logPage"});

    page->textView->becomeFirstResponder();
    type("a");
    EXPECT_TRUE(generateOn());
    host().deleteBackward();
    EXPECT_FALSE(generateOn());
    // Deleting the last character reports an empty text, not a missing one.
    EXPECT_EQ(changes, (Strings{"a", ""}));
}

TEST_F(PromptEditPageTest, OpenedWithAPromptShowsItReadyToGenerate) {
    open("a red car");
    EXPECT_EQ(text(), "a red car");
    EXPECT_TRUE(generateOn());
    EXPECT_TRUE(page->textView->placeholderLabel()->isHidden());
}

TEST_F(PromptEditPageTest, AChipAlreadyAmongTheItemsLeavesTheTextAndShowsSelected) {
    open(std::nullopt);
    const auto& chips = page->promptListView->dataArray();
    // The second chip is needed as well: it must stay unselected while the first is tapped.
    ASSERT_GE(chips.size(), 2u);
    const std::string first = chips[0];
    const std::string second = chips[1];
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    // Items are compared whole, with blanks and line breaks around the commas ignored. With a
    // first chip "cat", "x , cat ,\ny" stays as written, "x" becomes "x,cat", and "cat z" becomes
    // "cat z,cat", because a longer item that contains the chip is not the chip.
    const std::vector<Case> cases{
        {"already the only item", first, first},
        {"already an item", "x," + first, "x," + first},
        {"blanks around the commas", "x , " + first + " ,\ny", "x , " + first + " ,\ny"},
        {"not yet there", "x", "x," + first},
        {"a longer item containing it", first + " z", first + " z," + first},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        presenter->calls.clear();
        page->setPrompt(c.before);
        runTurns();
        tap(*chip(0));
        runTurns();
        EXPECT_EQ(text(), c.after);
        ASSERT_TRUE(chip(0));
        EXPECT_TRUE(chip(0)->hasSelected());
        EXPECT_FALSE(chip(1)->hasSelected()) << second;
    }
}

TEST_F(PromptEditPageTest, TheInputAreaFollowsTheKeyboard) {
    open("a red car");
    EXPECT_DOUBLE_EQ(page->bottomConstraint->constant(), 0);
    page->textView->becomeFirstResponder();
    runTurns();
    // 291 is the height of the host's keyboard until it is changed below. The field's bottom edge,
    // in window coordinates, may then be at most 844 - 291 = 553.
    EXPECT_DOUBLE_EQ(page->bottomConstraint->constant(), 291);
    const double fieldBottom = page->textView->convert(page->textView->bounds(), nullptr).maxY();
    EXPECT_LE(fieldBottom, 844 - 291) << "the field is above the keyboard";
    // The height changes while the keyboard is up, and the constraint must follow without a new
    // focus.
    host().setKeyboardHeight(320);
    runTurns();
    EXPECT_DOUBLE_EQ(page->bottomConstraint->constant(), 320);
    page->textView->textView()->resignFirstResponder();
    runTurns();
    EXPECT_DOUBLE_EQ(page->bottomConstraint->constant(), 0);
}

TEST_F(PromptEditPageTest, BackDismissesThenClosesAndGenerateRunsThePresenter) {
    open("a red car");
    tap(*page->generateButton->generateButton);
    // The page event dates from opening. The generate event is logged before the request is made.
    EXPECT_EQ(presenter->calls, (Strings{"logPage", "logGenerate", "request a red car"}));
    ASSERT_TRUE(page->loadingVC());
    page->hideProgress();
    EXPECT_FALSE(page->loadingVC());

    auto* back = dynamic_cast<ui::Button*>(page->view()->viewWithAccessibilityIdentifier("back"));
    ASSERT_TRUE(back);
    tap(*back);
    EXPECT_EQ(closed, 0) << "only once the dismissal has finished";
    settle();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(PromptEditPageTest, ASuccessGoesToCompleteAndThePageCloses) {
    open("a red car");
    tap(*page->generateButton->generateButton);
    presenter->handleGenerateResult(presenter->currentJob(), Strings{"r0", "r1"}, "uploads/s.webp",
                                    std::nullopt);
    // complete has already run when handleGenerateResult returns, before the dismissal that settle
    // waits for.
    EXPECT_EQ(completed, Strings{"2 a red car uploads/s.webp"});
    settle();
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_EQ(closed, 0) << "close is for the back control";
}

TEST_F(PromptEditPageTest, TheFailurePageOffersTryAgainOnlyWhereRetryingHelps) {
    using Timeout = KOServicesError::Timeout;
    struct Case {
        KOServicesError error;
        bool tryAgain;
    };
    // Retrying is offered for the timeouts, a failed upload, a service error and an empty output.
    // In the other cases both actions stay unset, not just the button hidden.
    const std::vector<Case> cases{
        {KOServicesError::timeout(Timeout::upload), true},
        {KOServicesError::timeout(Timeout::service), true},
        {KOServicesError::timeout(Timeout::download), true},
        {KOServicesError::uploadFailed(), true},
        {KOServicesError::serviceError(), true},
        {KOServicesError::outputEmpty(), true},
        {KOServicesError::inputEmpty(KOServicesError::InputEmpty::source), false},
        {KOServicesError::networkError(), false},
        {KOServicesError::invalidToken(), false},
        {KOServicesError::invalidJSON(), false},
        {KOServicesError::translate(), false},
        {KOServicesError::cancel(), false},
    };
    open("a red car");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.error.description()));
        page->showError(c.error);
        auto failure = failurePage();
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->showTryAgain, c.tryAgain);
        EXPECT_EQ(bool(failure->tryAgainAction), c.tryAgain);
        EXPECT_EQ(bool(failure->cancelAction), c.tryAgain);
        // One page serves all the cases, so each failure page has to be gone before the next;
        // otherwise failurePage() could find the old one. back() must also work where no cancel
        // action is set.
        failure->back();
        ASSERT_FALSE(failurePage());
    }

    // Try again runs the presenter's retry: a new waiting page, then the repeated request.
    presenter->calls.clear();
    page->showError(KOServicesError::serviceError());
    failurePage()->tryAgain();
    EXPECT_EQ(presenter->calls, Strings{"tryAgain"});
    EXPECT_TRUE(page->loadingVC());
    // Its back cancels.
    page->hideProgress();
    // The waiting page from the retry is taken down first, so that the cancel comes from the
    // failure page's back alone.
    page->showError(KOServicesError::serviceError());
    failurePage()->back();
    EXPECT_EQ(presenter->calls.back(), "cancelTask");
}

TEST_F(PromptEditPageTest, Snapshot) {
    open("a red car");
    runTurns(2);
    EXPECT_TRUE(snapshot(testing::snapshotFile("prompt_edit_page")));
    // Compared with an empty list instead of a plain yes or no, so that a failure prints the texts
    // that lack glyphs.
    EXPECT_EQ(testkit::textsWithMissingGlyphs(*page->view()), std::vector<std::string>{})
        << "the pencil draws";
}

} // namespace
} // namespace ai
