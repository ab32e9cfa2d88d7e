/*
 * Drives the home screen through taps and selected items and checks what comes out: analytics
 * events, recorded service operations, toasts, presented pages and the navigation stack. The
 * fixture installs a recording service object, so opening a feature becomes an entry in a list
 * that a test can compare. Both the analytics log and the recorder keep what earlier steps added,
 * so loops over cases drain or clear them before the next selection. The last test swaps consent,
 * tracking and ads for controllable doubles and follows the start-up prompts in their order.
 */
#include "support/RoutesFixture.h"

#include <home/CreationKitsCell.h>
#include <home/HomeBottomView.h>
#include <home/HomeViewController.h>

#include <foundation/AppSettings.h>
#include <foundation/ads/GADManager.h>

#include <services/Ads.h>
#include <services/BannerContainerView.h>
#include <services/Consent.h>
#include <services/RecordingAds.h>
#include <services/RecordingConsent.h>
#include <services/TrackingAuthorization.h>

#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/Constraint.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

using namespace hometest;
using foundation::OperationEntry;
using Names = std::vector<std::string>;
using Events = std::vector<std::pair<std::string, std::string>>;

// Calling programHome() at namespace scope makes it run during static initialization, before a
// test or its fixture is constructed.
const testkit::TemporaryFolder& s_home = programHome();

class HomeActions : public RoutesTest {
protected:
    // The base fixture is complete when this body runs, and so is recorder, whose member
    // initializer comes first; that is why it can be handed to setShared() here.
    HomeActions() {
        // The intro popups have shown before, unless a test says otherwise.
        for (const char* popup : {"expand", "remove", "enhance"})
            shownPopups[popup] = [] {};
        // The result is dropped on purpose: taking the events empties the log, so a test's first
        // events() call starts after the set-up.
        analytics.take();
        foundation::HomeServices::setShared(recorder);
    }

    // The events since the last call, as (name, content), without page views and new-user copies.
    Events events() {
        // Reading drains the log, so a second call returns just what was logged in between. Only
        // the exact name "PV" is left out, which lets "AI_BGPV" through, while "_New" removes a
        // name wherever it occurs in it.
        Events found;
        for (auto& [name, content] : analytics.takeParameter("Content")) {
            if (name != "PV" && name.find("_New") == std::string::npos)
                found.emplace_back(name, content);
        }
        return found;
    }

    // Unlike events(), this leaves the list as it is, so names add up until recorder->clear().
    // Lookups of the root navigation controller are skipped, because how often they happen says
    // nothing about which feature opened.
    Names operations() {
        Names names;
        for (const auto& call : recorder->calls()) {
            if (call.operation != "rootNavigationController")
                names.push_back(call.operation);
        }
        return names;
    }

    // An absent router sends an item down the template or cartoon path. When kit is false, isKits
    // keeps whatever entry() gave it.
    static TemplateListItemModel item(std::string id, std::optional<std::string> router, bool kit = false) {
        auto made = entry(std::move(id));
        made.router = std::move(router);
        if (kit)
            made.isKits = true;
        return made;
    }

    // Shared ownership lets the test read the calls through its own pointer after handing the same
    // object to HomeServices.
    std::shared_ptr<foundation::RecordingHomeServices> recorder =
        std::make_shared<foundation::RecordingHomeServices>();
};

// Each row fixes three results of one selection: the events, the operation and the toast. The rows
// show that a feature refused offline still logs its click, that canvas opens without a network,
// and that a template refused offline logs nothing.
TEST_F(HomeActions, EachKindOfItemTakesItsRoute) {
    // A hairstyle travels on the avatar router and logs two events, the avatar click first and
    // then HairClick with this styleID.
    auto hair = item("AIAvatarListHotAIHairstyle-1", "AIAvatar");
    hair.styleID = "hair-style";
    hair.prompt = "p";
    hair.isHairStyle = true;
    auto avatar = item("avatar-1", "AIAvatar");
    avatar.styleID = "avatar-style";
    avatar.prompt = "p";
    // There is no router here, so the item has to be recognised as a cartoon by its type; its name
    // becomes the content of CartoonClick.
    auto cartoon = item("cartoon-1", std::nullopt);
    cartoon.type = 1;
    cartoon.name = "Toon";
    // A router that home does not know falls back to the template path: the editor opens and the
    // name "Beach" is logged as TemplateClick.
    auto unknown = item("t-1", "SomethingNew");
    unknown.name = "Beach";
    struct Case {
        const char* what;
        TemplateListItemModel item;
        bool reachable;
        Events events;
        Names operations;
        // False is checked too: the toast text must then be empty, so an unexpected toast fails
        // the row.
        bool offlineToast;
    };
    // The same router logs differently by origin: "kAIExpandRouter" gives "CreationKits_AIExpand"
    // from a kit and "AIExpand" from a plain item. Canvas has no such prefix, even as a kit.
    const Case cases[] = {
        {"AI expand kit",
         item("kAIExpandRouter", "kAIExpandRouter", true),
         true,
         {{"HomeClick", "CreationKits_AIExpand"}},
         {"openAIExpand"},
         false},
        {"AI expand offline", item("x", "kAIExpandRouter"), false, {{"HomeClick", "AIExpand"}}, {}, true},
        {"remove objects offline", item("x", "RemoveObjects"), false, {{"HomeClick", "Remove"}}, {}, true},
        {"enhance offline", item("x", "AIEnhancer"), false, {{"HomeClick", "Enhance"}}, {}, true},
        {"canvas offline",
         item("Canvas", "Canvas", true),
         false,
         {{"HomeClick", "Canvas"}},
         {"openEditor"},
         false},
        {"AI background kit",
         item("AIBackground", "AIBackground", true),
         true,
         {{"AI_BGPV", "AI_BGOpen"}, {"HomeClick", "CreationKits_AIBG"}},
         {"openAIBackground"},
         false},
        {"AI background offline",
         item("x", "AIBackground"),
         false,
         {{"AI_BGPV", "AI_BGOpen"}, {"HomeClick", "AIBG"}},
         {},
         true},
        {"hairstyle",
         hair,
         true,
         {{"HomeClick", "Avatar"}, {"HairClick", "hair-style"}},
         {"openAIAvatar"},
         false},
        {"avatar offline", avatar, false, {{"HomeClick", "Avatar"}}, {}, true},
        {"unknown router",
         unknown,
         true,
         {{"HomeClick", "Template"}, {"TemplateClick", "Beach"}},
         {"openEditor"},
         false},
        {"cartoon",
         cartoon,
         true,
         {{"HomeClick", "Cartoon"}, {"CartoonClick", "Toon"}},
         {"openEditor"},
         false},
        {"template offline", item("t-2", std::nullopt), false, {}, {}, true},
    };
    for (const auto& c : cases) {
        setReachable(c.reachable);
        // A toast left from the row before would otherwise be read as this row's result.
        ui::ProgressHUD::dismiss();
        settle();
        recorder->clear();
        // Called for its side effect: it throws away what the previous row and the settling
        // logged.
        events();
        home->selectItem(c.item);
        runTurns(1);
        EXPECT_EQ(events(), c.events) << c.what;
        EXPECT_EQ(operations(), c.operations) << c.what;
        EXPECT_EQ(toast(), c.offlineToast ? offlineText() : "") << c.what;
    }
}

// The five selections run without clearing, so calls[i] belongs to the i-th selection. The size
// check uses the raw list, where a lookup that operations() hides would count as well.
TEST_F(HomeActions, RoutesGetTheirKeysEntriesAndPresenters) {
    auto hair = item("h", "AIAvatar");
    hair.styleID = "s";
    hair.prompt = "p";
    hair.isHairStyle = true;
    // A copy with one flag changed, so the differences in entry and key between calls 1 and 2 come
    // from isHairStyle alone.
    auto avatar = hair;
    avatar.isHairStyle = false;
    home->selectItem(item("kAIExpandRouter", "kAIExpandRouter", true));
    home->selectItem(hair);
    home->selectItem(avatar);
    home->selectItem(item("Canvas", "Canvas", true));
    home->selectItem(item("t", std::nullopt));
    const auto& calls = recorder->calls();
    // Has to be an ASSERT: the lines below index the list, and a shorter one would be read past
    // its end.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].key, "kAIExpandRouter");
    EXPECT_EQ(calls[0].from, OperationEntry::aiExpand);
    EXPECT_EQ(calls[0].flags, (std::vector<bool>{false, true}));
    EXPECT_EQ(calls[1].from, OperationEntry::hairstyle);
    EXPECT_EQ(calls[1].key, "") << "no counter for a hairstyle";
    EXPECT_EQ(calls[2].from, OperationEntry::avatar);
    // The avatar is counted under the key of the avatar kit, not under the item's own id "h".
    EXPECT_EQ(calls[2].key, "kHomeKitsFilterID");
    EXPECT_EQ(calls[3].from, OperationEntry::canvas);
    EXPECT_EQ(calls[3].presenter, home.get());
    EXPECT_EQ(calls[3].flags, (std::vector<bool>{false, false}));
    EXPECT_EQ(calls[4].from, OperationEntry::template_);
    // any_cast throws when data holds another type, so this line also proves that the whole item
    // was passed on and not just its id.
    EXPECT_EQ(std::any_cast<TemplateListItemModel>(calls[4].data).id, "t");
}

// The gate compares an item's minVersion with the running version. An item without one passes, and
// one that is too new opens nothing; whether a page explains this depends on notSupportAction.
TEST_F(HomeActions, TheVersionGateStopsTheTapAndMayShowTheNewVersionPage) {
    struct Case {
        std::optional<std::string> minVersion;
        std::optional<std::int64_t> notSupportAction;
        bool opens;
        bool page;
    };
    // "1.0.0" still opens and "1.0.1" does not, so the lower bound is inclusive. Of the items that
    // are stopped, just the one with action 1 brings up the page; an absent action and action 2
    // stop the tap silently.
    const Case cases[] = {
        {std::nullopt, 1, true, false}, {"1.0.0", 1, true, false},         {"0.9", std::nullopt, true, false},
        {"1.0.1", 1, false, true},      {"2", std::nullopt, false, false}, {"2", 2, false, false},
    };
    for (const auto& c : cases) {
        recorder->clear();
        auto canvas = item("Canvas", "Canvas", true);
        canvas.minVersion = c.minVersion;
        canvas.notSupportAction = c.notSupportAction;
        home->selectItem(canvas);
        settle();
        EXPECT_EQ(operations(), c.opens ? Names{"openEditor"} : Names{}) << c.minVersion.value_or("-");
        EXPECT_EQ(presentedName(), c.page ? "new version" : "") << c.minVersion.value_or("-");
        // The page has to go before the next row, or presentedName() would still report it there.
        if (c.page) {
            EXPECT_EQ(presented()->modalPresentationStyle(), ui::ModalPresentationStyle::Custom);
            root().dismiss(false);
            settle();
        }
    }
}

TEST_F(HomeActions, TheFirstTapShowsTheIntroPopupWhoseTryOpensTheRoute) {
    // Undoes the constructor's marks, so that the next tap counts as the first one.
    shownPopups.clear();
    home->selectItem(item("RemoveObjects", "RemoveObjects", true));
    EXPECT_EQ(operations(), Names{}) << "the popup instead of the feature";
    ASSERT_TRUE(shownPopups.count("remove"));
    // The map holds the popup's Try action under its name; running it stands for the press and
    // continues to the route that the tap held back.
    shownPopups["remove"]();
    EXPECT_EQ(operations(), Names{"openRemoveObjects"});
    home->selectItem(item("RemoveObjects", "RemoveObjects", true));
    EXPECT_EQ(operations(), (Names{"openRemoveObjects", "openRemoveObjects"})) << "later taps open at once";

    // No popup at all counts as not shown.
    FeatureScreens::shared().enhancerIntro = nullptr;
    // operations() accumulates, so the two earlier openings have to go before the enhancer is
    // checked alone.
    recorder->clear();
    // "enhance" was cleared above as well, so this is a first tap with no intro to show; the
    // feature must open directly instead of waiting for a popup.
    home->selectItem(item("AIEnhancer", "AIEnhancer", true));
    EXPECT_EQ(operations(), Names{"openEnhancer"});
}

// Checks two choices made for a gallery item: the content of the click event and the category
// selected on arrival.
TEST_F(HomeActions, AvatarListItemsOpenTheGalleryAtTheirCategory) {
    struct Case {
        TemplateListItemModel item;
        std::string content;
        std::string selected;
    };
    // Has both an id and a target, to show which one wins: the gallery must select "target-9", not
    // "list-1".
    auto withTarget = item("list-1", "AIAvatarList");
    withTarget.targetID = "target-9";
    // A kit logs "CreationKitsAvatar", an id that begins with "AIAvatarListHotAIHairstyle" logs
    // "Hair", and the item with neither logs "Avatar". Without a targetID the item's own id is
    // selected.
    const Case cases[] = {
        {item("kHomeKitsFilterID", "AIAvatarList", true), "CreationKitsAvatar", "kHomeKitsFilterID"},
        {withTarget, "Avatar", "target-9"},
        {item("AIAvatarListHotAIHairstyle7", "AIAvatarList"), "Hair", "AIAvatarListHotAIHairstyle7"},
    };
    for (const auto& c : cases) {
        // Each row expects exactly home and the list on the stack, so the list pushed by the row
        // before has to be popped first.
        root().popToRootViewController(false);
        events();
        home->selectItem(c.item);
        settle();
        EXPECT_EQ(events(), (Events{{"HomeClick", c.content}}));
        ASSERT_EQ(stack(), (Names{"home", "list"}));
        EXPECT_EQ(made("list")->selectedID, c.selected);
    }
}

TEST_F(HomeActions, CreateSettingsAndFeedback) {
    // Gives the recorder a real navigation controller to hand out, so that screens opened during
    // this test can land on the stack the test inspects.
    recorder->setRootNavigationController(delegate->navigationController());
    home->selectPhoto();
    settle();
    auto createEvents = events();
    // front() on an empty vector is undefined, so the test stops here if nothing was logged. Only
    // the first event is fixed; others may follow the Create click.
    ASSERT_FALSE(createEvents.empty());
    EXPECT_EQ(createEvents.front(), (std::pair<std::string, std::string>{"HomeClick", "Create"}));
    ASSERT_EQ(stack(), (Names{"home", "picker"}));
    EXPECT_EQ(picker()->from, OperationEntry::create);

    root().popToRootViewController(false);
    settle();
    tap(*home->settingButton);
    settle();
    EXPECT_EQ(events(), (Events{{"HomeClick", "Settings"}}));
    EXPECT_EQ(stack(), (Names{"home", "settings"}));

    root().popToRootViewController(false);
    settle();
    home->bottomView()->showFeedback();
    // The recorder was not cleared in this test, so the exact match also shows that create and
    // settings recorded no operation other than controller lookups.
    ASSERT_EQ(operations(), Names{"sendFeedbackMail"});
    EXPECT_EQ(recorder->calls().back().key, foundation::AppSettings::current().supportEmail);
    EXPECT_EQ(recorder->calls().back().presenter, home.get());
}

// A tile whose screen this build lacks says so when it is tapped.
TEST_F(HomeActions, TappingAKitWithoutItsScreenShowsTheToast) {
    // Replaces the recorder with the real route services, so the tap runs the actual routing down
    // to the missing screen.
    foundation::HomeServices::setShared(std::make_shared<home::HomeRouteServices>());
    FeatureScreens::shared().removeObjects = nullptr;
    shownPopups["remove"] = [] {};
    // Even an empty data list leaves a first section with the kits, and its first tile is the one
    // for removing objects; the router check below guards that position.
    home->setData({});
    settle();
    auto* cell = home->collectionView->cellForItem({0, 0});
    ASSERT_TRUE(cell);
    ASSERT_EQ(home->dataArray()[0].templates[0].router, "RemoveObjects");
    tap(*cell);
    // The toast is read after two turns, before the longer settle; the stack is checked
    // afterwards, when a push would have finished.
    runTurns(2);
    EXPECT_EQ(toast(), unavailableText());
    settle();
    EXPECT_EQ(stack(), (Names{"home"}));
}

// ---- Start-up prompts ---------------------------------------------------------------------------------

// Asks nothing: every request waits until the test answers it, from another thread.
class HeldTracking final : public services::TrackingAuthorization {
public:
    // Stays NotDetermined even after answer(), so a caller learns the outcome through its
    // completion and not by reading the status again.
    services::TrackingAuthorizationStatus status() const override {
        return services::TrackingAuthorizationStatus::NotDetermined;
    }
    void requestTrackingAuthorization(Completion completion) override {
        m_pending.push_back(std::move(completion));
    }
    size_t pending() const { return m_pending.size(); }
    // The list is moved out before the callbacks run, so a completion that asks again adds to the
    // emptied member and not to the vector being iterated. clear() gives the moved-from vector a
    // definite empty state.
    void answer(services::TrackingAuthorizationStatus status) {
        auto pending = std::move(m_pending);
        m_pending.clear();
        // The thread borrows the local vector by reference; join() keeps that vector alive for as
        // long as it is used, and means that the completions have returned when answer() does.
        std::thread([&pending, status] {
            for (auto& completion : pending)
                completion(status);
        }).join();
    }

private:
    std::vector<Completion> m_pending;
};

// For each outcome of the consent form, tracking is asked once the form is out of the way, and the
// banner request and the lifted button wait for the tracking answer.
TEST_F(HomeActions, TheButtonRisesAndTheBannerComesOnlyAfterConsentAndTracking) {
    enum class Form { NotRequired, Shown, Fails };
    struct Case {
        const char* what;
        Form form;
        services::TrackingAuthorizationStatus answer;
    };
    const Case cases[] = {
        {"no form, authorized", Form::NotRequired, services::TrackingAuthorizationStatus::Authorized},
        {"a form, denied", Form::Shown, services::TrackingAuthorizationStatus::Denied},
        {"a failing form", Form::Fails, services::TrackingAuthorizationStatus::Restricted},
    };
    // The services go back to the program's own however this test ends: the next test's home uses them.
    struct ServicesReset {
        // A failing ASSERT returns from the test body at once; a destructor still runs then, while
        // reset code at the end of the body would be skipped.
        ~ServicesReset() {
            services::Consent::setShared(nullptr);
            services::TrackingAuthorization::setShared(nullptr);
            services::Ads::setShared(nullptr);
        }
    } reset;
    // The fixture's home asks for banners again while it has none; only the new screens' count here.
    foundation::GADManager::removeBanners(home->adBannerView());
    for (const auto& c : cases) {
        auto consent = std::make_shared<services::RecordingConsent>();
        // A form is offered exactly when consent is required, so both settings follow from the one
        // enum value.
        consent->setConsentStatus(c.form == Form::NotRequired ? services::ConsentStatus::NotRequired
                                                              : services::ConsentStatus::Required);
        consent->setFormAvailable(c.form != Form::NotRequired);
        // The failure is set before the screen exists, because the form is requested during its
        // start-up. The flow must go on after the error, as the single pending tracking request
        // below shows.
        if (c.form == Form::Fails)
            consent->failNextForm({services::ConsentError::Code::Internal, "form failed"});
        auto tracking = std::make_shared<HeldTracking>();
        auto ads = std::make_shared<services::RecordingAds>();
        // The doubles have to be in place before the screen is made and shown, since its start-up
        // looks up the shared services. Fresh objects per row also let the counts begin at zero.
        services::Consent::setShared(consent);
        services::TrackingAuthorization::setShared(tracking);
        services::Ads::setShared(ads);

        auto screen = ui::make<TestHome>(home::HomeViewController::Dependencies{},
                                         programHome() / "configure" / "template.json", std::nullopt);
        root().setViewControllers({screen}, false);
        settle();
        // Counts anew on each call, so it can be compared before and after the tracking answer.
        auto banners = [&] {
            auto calls = ads->operations();
            return std::count(calls.begin(), calls.end(), "requestBanner");
        };
        // Measured after settling, while the constraint is still 0, as the reference for the lift
        // below.
        double restingBottom = screen->bottomButton->frame().maxY();
        EXPECT_EQ(screen->bottomButtonBottomConstraint->constant(), 0) << c.what;
        // The form is still open in this row alone, so tracking must not have been asked before
        // dismissForm().
        if (c.form == Form::Shown) {
            EXPECT_EQ(tracking->pending(), 0u) << c.what << ": tracking waits for the form";
            ASSERT_TRUE(consent->dismissForm()) << c.what;
            settle();
        }
        ASSERT_EQ(tracking->pending(), 1u) << c.what;
        EXPECT_EQ(banners(), 0) << c.what;
        EXPECT_TRUE(screen->adBannerView()->isHidden()) << c.what;

        tracking->answer(c.answer);
        // The answer arrives on another thread, so the loop is run until the change has reached
        // the constraint instead of checking at once.
        EXPECT_TRUE(runUntil([&] { return screen->bottomButtonBottomConstraint->constant() != 0; }))
            << c.what;
        EXPECT_EQ(screen->bottomButtonBottomConstraint->constant(),
                  -home::HomeViewController::kBottomButtonLift)
            << c.what;
        // y grows downwards, so the negative constant raises the button: one resting with its
        // bottom edge at 700 would end at 650.
        EXPECT_EQ(screen->bottomButton->frame().maxY(), restingBottom - 50) << c.what;
        // One banner is requested in each row, also after Denied and Restricted: the flow waits
        // for an answer, not for a permission.
        EXPECT_EQ(banners(), 1) << c.what;
        EXPECT_FALSE(screen->adBannerView()->isHidden()) << c.what;
        EXPECT_EQ(screen->adBannerBottom()->constant(), 0) << c.what;
        // Takes this screen's banners away before the next row installs its own ads object and
        // counts again.
        foundation::GADManager::removeBanners(screen->adBannerView());
    }
}

} // namespace
