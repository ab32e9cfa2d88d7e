// The new-version card: when it is offered and recorded, how it comes and goes on the clock, its
// rounded bottom, and its two buttons.
#include <home/Interfaces.h>
#include <home/NewVersion/NewVersionViewController.h>

#include <foundation/AppConfig.h>
#include <foundation/AppSettings.h>
#include <foundation/CardAnimation.h>
#include <foundation/Interfaces.h>
#include <foundation/LanguageUtil.h>

#include <ui/Application.h>
#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/ModalPresentationStyle.h>
#include <ui/URLOpener.h>
#include <ui/ViewController.h>

#include <core/PropertyValue.h>
#include <core/RunLoop.h>
#include <core/UserDefaults.h>

#include <testkit/MissingGlyphs.h>
#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using home::NewVersionViewController;
using Versions = std::vector<std::string>;

const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// Accepts any address and records what is opened, so a malformed store address has to be refused
// by the page itself. The completion is never called, which means a page that waited for it would
// not dismiss.
class RecordingOpener : public ui::URLOpener {
public:
    bool canOpen(const std::string&) const override { return true; }
    void open(const std::string& url, std::function<void(bool)>) override { opened.push_back(url); }
    std::vector<std::string> opened;
};

// Reads the presentation values, that is, what is on screen at the current moment of an animation;
// the view's own properties may already hold the end state.
double alphaOf(const ui::View& view) {
    return view.layer()->presentation().opacity;
}
// The a entry of the transform equals the horizontal scale as long as the card is only scaled and
// not rotated.
double scaleOf(const ui::View& view) {
    return view.layer()->presentation().transform.a;
}

class NewVersionPage : public testkit::ScreenTest {
protected:
    NewVersionPage() {
        // The interfaces are registered and the opener installed before a page is made. Members
        // are initialised ahead of the constructor body, so opener and presenter are ready to use
        // here.
        foundation::registerInterfaces();
        home::registerInterfaces();
        ui::Application::shared().setURLOpener(opener);
        // Pure red makes the backdrop measurable: under black at 0.6 it turns into 255 * 0.4 = 102
        // red.
        presenter->view()->setBackgroundColor(gfx::Color::rgb(1, 0, 0));
        present(presenter);
    }
    // The application object is shared and outlives the fixture, so the recorder is taken out
    // again.
    ~NewVersionPage() override { ui::Application::shared().setURLOpener(nullptr); }

    // Null when nothing is presented and also when some other controller is, which the
    // busy-presenter test depends on.
    NewVersionViewController* shown() const {
        return dynamic_cast<NewVersionViewController*>(presenter->presentedViewController());
    }
    // An empty optional means that no usable list is stored, which differs from a stored empty
    // list.
    std::optional<Versions> reminded() const {
        return defaults->stringArrayForKey(NewVersionViewController::kRemindedVersionsKey);
    }
    void closeShown() {
        if (presenter->presentedViewController())
            presenter->dismiss(false);
        runTurns(2);
    }

    // A page over the presenter with a configuration whose store page is `storePage`.
    std::weak_ptr<NewVersionViewController> presentPage(const std::string& storePage) {
        // Starts from the built-in settings and changes the store page alone.
        auto settings = foundation::AppSettings::builtIn();
        settings.storePageURL = storePage;
        config =
            foundation::AppConfig::create({defaults.get(), core::Bundle::main(), nullptr, nullptr, settings});
        // The page gets a bare pointer to the configuration, so config is a fixture member and
        // stays alive while the page is up.
        auto page = ui::make<NewVersionViewController>(config.get());
        page->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
        presenter->present(page, false);
        runTurns(1);
        // Returned weakly: once this function ends the presenter keeps the page alive, and a test
        // can check that dismissal really frees it. One turn has run, so the opening animation has
        // begun but the clock has not been moved on.
        return page;
    }

    // Declaration order matters: defaults is backed by a file in folder, and config is created
    // from a pointer to defaults. Destruction runs in reverse, so each goes before what it relies
    // on.
    testkit::TemporaryFolder folder;
    std::unique_ptr<core::UserDefaults> defaults =
        std::make_unique<core::UserDefaults>(folder / "defaults.json");
    std::shared_ptr<foundation::AppConfig> config;
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    std::shared_ptr<ui::ViewController> presenter = ui::make<ui::ViewController>();
};

// Versions compare number by number: 1.10 is newer than 1.9 although it sorts lower as text, and
// 2.0.0 equals 2.0. An announced version is appended to the list, and a version that is not newer
// leaves the list untouched. In the last row the 5 makes the stored array unreadable as strings,
// so 1.10 counts as not yet announced and the list is written anew.
TEST_F(NewVersionPage, ANewerVersionIsAnnouncedOnce) {
    struct Row {
        const char* app;
        const char* published;
        std::optional<core::PropertyValue> before;
        bool shows;
        std::optional<Versions> after;
    };
    const Row rows[] = {
        {"1.9", "1.10", std::nullopt, true, Versions{"1.10"}},
        {"1.9", "1.10", core::PropertyValue::Array{"1.2"}, true, Versions{"1.2", "1.10"}},
        {"2.0", "2.0", std::nullopt, false, std::nullopt},
        {"2.0", "2.0.0", core::PropertyValue::Array{"1.5"}, false, Versions{"1.5"}},
        {"2.1", "2.0.9", std::nullopt, false, std::nullopt},
        {"1.9", "1.10", core::PropertyValue::Array{"1.10", 5}, true, Versions{"1.10"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.app) + " / " + row.published);
        // Each row starts from its own stored list, without the version the row before may have
        // added.
        defaults->removeObject(NewVersionViewController::kRemindedVersionsKey);
        if (row.before)
            defaults->setObject(NewVersionViewController::kRemindedVersionsKey, *row.before);

        NewVersionViewController::showIfNeeded(*presenter, row.published, row.app, *defaults);
        runTurns(2);
        auto* page = shown();
        EXPECT_EQ(page != nullptr, row.shows);
        if (page) {
            EXPECT_EQ(page->modalPresentationStyle(), ui::ModalPresentationStyle::Custom);
            EXPECT_EQ(page->view()->superview() != nullptr, true);
        }
        EXPECT_EQ(reminded(), row.after);
        closeShown();

        // Asked again for the same version: nothing.
        NewVersionViewController::showIfNeeded(*presenter, row.published, row.app, *defaults);
        runTurns(2);
        EXPECT_EQ(shown(), nullptr);
        EXPECT_EQ(reminded(), row.after);
    }
}

TEST_F(NewVersionPage, APresenterThatIsBusyLeavesTheVersionForTheNextCall) {
    // A plain controller occupies the presenter. The version must not be recorded here, or the
    // user would never see the card for it.
    presenter->present(ui::make<ui::ViewController>(), false);
    runTurns(2);
    NewVersionViewController::showIfNeeded(*presenter, "3.0", "2.0", *defaults);
    runTurns(2);
    EXPECT_EQ(shown(), nullptr);
    EXPECT_EQ(reminded(), std::nullopt);

    closeShown();
    NewVersionViewController::showIfNeeded(*presenter, "3.0", "2.0", *defaults);
    runTurns(2);
    EXPECT_NE(shown(), nullptr);
    EXPECT_EQ(reminded(), Versions{"3.0"});
}

TEST_F(NewVersionPage, TheCardGrowsInOverADarkenedBackdropWithItsTexts) {
    auto page = presentPage("https://store.example/app").lock();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->titleLabel->text(), foundation::LanguageUtil::stringWithKey("version_update_title_ios"));
    EXPECT_EQ(page->subtitleLabel->text(), foundation::LanguageUtil::stringWithKey("version_update_desc"));
    EXPECT_EQ(page->button->title(ui::ControlState::Normal),
              foundation::LanguageUtil::stringWithKey("update_now"));
    EXPECT_NE(page->titleLabel->text(), "version_update_title_ios") << "the key has a text";

    // The card starts near a fifth of its size and transparent. The tolerance of 0.05 allows for
    // the turn that has already run.
    EXPECT_NEAR(scaleOf(*page->containerView), 0.2, 0.05);
    EXPECT_NEAR(alphaOf(*page->closeButton), 0, 0.05);
    EXPECT_NEAR(alphaOf(*page->containerView), 0, 0.05);
    // The opening takes no longer than 0.25 seconds, after which the values must be exact and the
    // transform back to identity.
    advance(0.25);
    EXPECT_NEAR(alphaOf(*page->containerView), 1, 1e-9);
    EXPECT_NEAR(alphaOf(*page->closeButton), 1, 1e-9);
    EXPECT_EQ(page->containerView->layer()->presentation().transform, gfx::AffineTransform::identity());
    ASSERT_TRUE(page->view()->backgroundColor());
    EXPECT_EQ(*page->view()->backgroundColor(), gfx::Color::black().withAlphaComponent(0.6));

    // The content's bottom corners are cut round (the dimmed red shows there), its top ones are square.
    settle();
    // Converted to window coordinates, because pixels are sampled from the rendered window.
    const gfx::Rect content = page->contentView->convert(page->contentView->bounds(), nullptr);
    const testkit::Pixel dimmedRed{102, 0, 0, 255};
    const testkit::Pixel card{255, 255, 255, 255};
    // One point in from a bottom corner lies outside the rounding and shows the backdrop; 20
    // points higher on the same edge the card is already full width.
    EXPECT_TRUE(pixelNear({content.minX() + 1, content.maxY() - 1}, dimmedRed, 6));
    EXPECT_TRUE(pixelNear({content.maxX() - 1, content.maxY() - 1}, dimmedRed, 6));
    EXPECT_TRUE(pixelNear({content.minX() + 1, content.maxY() - 20}, card, 6));
    EXPECT_TRUE(pixelNear({content.minX() + 1, content.minY() + 1}, card, 6));
    EXPECT_TRUE(pixelNear({content.maxX() - 1, content.minY() + 1}, card, 6));
    std::filesystem::create_directories("snapshots");
    EXPECT_TRUE(snapshot("snapshots/new_version_card.png"));
    EXPECT_EQ(testkit::textsWithMissingGlyphs(*page->view()), std::vector<std::string>{})
        << "the arrow draws";

    // A tap on the backdrop does nothing.
    tap({8, 8});
    settle();
    EXPECT_EQ(shown(), page.get());
}

TEST_F(NewVersionPage, CloseShrinksTheCardAwayThenDismisses) {
    auto weak = presentPage("https://store.example/app");
    settle();
    // The views are kept but the page is not: the inner block drops the strong reference, so the
    // test itself does not delay its release.
    std::shared_ptr<ui::View> card, close, backdrop;
    {
        auto page = weak.lock();
        ASSERT_TRUE(page);
        card = page->containerView;
        close = page->closeButton;
        backdrop = page->view();
    }
    tap(*close);
    advance(0.1);
    EXPECT_NE(shown(), nullptr) << "the card shrinks first";
    EXPECT_LT(scaleOf(*card), 1);
    EXPECT_GT(alphaOf(*card), 0);
    // 0.1 + 0.15 adds up to the closing time of 0.25 seconds. The end values are read ahead from
    // the animation, before the clock gets there and the page is dismissed.
    const double end = core::RunLoop::main().now() + 0.15;
    EXPECT_NEAR(card->layer()->presentation(end).opacity, 0, 1e-9);
    EXPECT_NEAR(close->layer()->presentation(end).opacity, 0, 1e-9);
    EXPECT_NEAR(card->layer()->presentation(end).transform.a, 0.1, 1e-9);
    EXPECT_EQ(backdrop->layer()->presentation(end).backgroundColor.components().alpha, 0);
    advance(0.15);
    runTurns(2);
    EXPECT_EQ(shown(), nullptr);
    // The test's own references go first, so if the page is still alive after this, something else
    // is holding it.
    card.reset();
    close.reset();
    backdrop.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(opener->opened.empty());
}

TEST_F(NewVersionPage, UpdateOpensTheStorePageAndDismissesOnTheNextTurn) {
    auto weak = presentPage("https://store.example/app/corvane");
    settle();
    auto page = weak.lock();
    ASSERT_TRUE(page);
    // The action is sent directly, so the state between opening the store and dismissing can be
    // seen before the run loop turns.
    page->button->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(opener->opened, Versions{"https://store.example/app/corvane"});
    EXPECT_EQ(shown(), page.get()) << "not before the next turn";
    runTurns(1);
    EXPECT_EQ(shown(), nullptr);
    // This strong reference would keep the page alive by itself, so it goes before the check.
    page.reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(NewVersionPage, AStoreAddressThatIsNoURLLeavesThePageUp) {
    auto weak = presentPage("not a store address");
    settle();
    // The temporary strong reference ends with this line; the pointer stays valid because the
    // presenter holds the page until the close button is tapped.
    auto* page = weak.lock().get();
    ASSERT_TRUE(page);
    tap(*page->button);
    settle();
    EXPECT_TRUE(opener->opened.empty());
    EXPECT_EQ(shown(), page);
    // After the refused address the page must still be usable, so closing it has to work as usual.
    tap(*page->closeButton);
    settle();
    runTurns(2);
    EXPECT_EQ(shown(), nullptr);
}

} // namespace
