/*
 * Opens the app's screens one at a time in a test window and finds the buttons that leave them.
 * pages() returns a table whose rows pair a name and exit-mark names with an opener, and each
 * opener drives a PageTableTest through helpers such as push(), presentOver() and showView(). The
 * fixture's constructor installs process-wide state first (interfaces, ads, language, resource
 * host), so an opener can build its screen straight away. Once a screen is up, controlsShowing()
 * finds the reachable buttons for a mark and inkOf() measures one of them. Tests refer to a row by
 * its index, which pageTestName() turns into a test name.
 */
#pragma once

// A table of the app's pages, sheets and failure views, each with how to open it in a headless window of
// its own (a home of its own, the program's configuration, every area's interfaces), for tests that sweep
// every screen.
#include <home/Interfaces.h>
#include <home/Settings/SettingController.h>
#include <home/Template/TemplateListVC.h>

#include <ai/CartoonResultViewController.h>
#include <ai/EnhancerViewController.h>
#include <ai/Interfaces.h>
#include <ai/RemoveObjectsMaskGuideViewController.h>
#include <ai/RemoveObjectsViewController.h>
#include <ai/background/AIBackgroundPromptEditViewController.h>
#include <ai/background/AIBackgroundResultViewController.h>
#include <ai/expand/AIExpandViewController.h>
#include <aiservices/AIEnhancerServices.h>
#include <avatar/AIAvatarCropViewController.h>
#include <avatar/Interfaces.h>
#include <cutout/CutoutPreviewController.h>
#include <cutout/CutoutShapeController.h>
#include <cutout/Interfaces.h>
#include <editor/AspectSettingsView.h>
#include <editor/Interfaces.h>
#include <help/AIExpandHelpViewController.h>
#include <help/CartoonGuideViewController.h>
#include <help/EraserHelpController.h>
#include <help/Interfaces.h>
#include <panels/DynamicEditBarView.h>
#include <panels/EditBarItem.h>
#include <panels/FilterSettingView.h>
#include <panels/Interfaces.h>
#include <panels/ShadowSettingView.h>
#include <panels/StickerViewController.h>
#include <photos/ImageCropViewController.h>
#include <photos/Interfaces.h>
#include <photos/PhotoPickerViewController.h>
#include <photos/ResultController.h>
#include <text/EditTextViewController.h>
#include <text/Interfaces.h>
#include <text/TextModel.h>

#include <foundation/AlertViewController.h>
#include <foundation/BaseButton.h>
#include <foundation/BaseController.h>
#include <foundation/ExitMark.h>
#include <foundation/Interfaces.h>
#include <foundation/LanguageUtil.h>
#include <foundation/NetworkStatusViewController.h>
#include <foundation/testing/Contrast.h>
#include <foundation/testing/ProgramConfig.h>

#include <services/Ads.h>
#include <services/RecordingAds.h>

#include <net/ManualReachabilitySource.h>
#include <net/Reachability.h>

#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/ControlState.h>
#include <ui/ImageView.h>
#include <ui/IndexPath.h>
#include <ui/ModalPresentationStyle.h>
#include <ui/NavigationController.h>
#include <ui/ProgressHUD.h>
#include <ui/Window.h>

#include <core/Bundle.h>
#include <core/UserDefaults.h>

#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageRenderer.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace hometest {

// One folder for the whole program, since an inline variable is a single object however many
// sources include this header. The fixture's languageDefaults keeps its file inside it, so it has
// to outlive every fixture.
inline const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// Declared ahead because Page::open takes the fixture by reference, while the fixture itself is
// defined further down.
class PageTableTest;

// One page, sheet or failure view: how to open it in the fixture's window, and the exit marks it shows.
struct Page {
    // Also the source of the test's name, where punctuation and spaces all become "_", so two rows
    // must differ in more than those: googletest refuses duplicate names.
    const char* name;
    // Names in the form controlsShowing() takes, one for each exit control of the page.
    std::vector<const char*> marks;
    // Returns nothing, so an opener reports trouble only through googletest failures. A fatal one
    // ends the opener but not the test that called it.
    std::function<void(PageTableTest&)> open;
};

// Owns the services that the screens reach through globals. The constructor installs them and the
// destructor takes them out again, so a screen must not outlive the fixture that opened it.
class PageTableTest : public testkit::ScreenTest {
public:
    // For the table's openers.
    using testkit::ScreenTest::runUntil;
    using testkit::ScreenTest::settle;

    // Runs once, before the first fixture of the suite is constructed, so the configuration is
    // settled before any screen is built.
    static void SetUpTestSuite() {
        // Screens read the program's configuration; its failed remote fetch lands first.
        EXPECT_TRUE(foundation::testing::programConfigOnFallbackHost());
    }

    // Runs anew for each test, so every row starts with the same ads, language and resource host,
    // whatever the row before it did.
    PageTableTest() {
        foundation::registerInterfaces();
        help::registerInterfaces();
        cutout::registerInterfaces();
        panels::registerInterfaces();
        text::registerInterfaces();
        editor::registerInterfaces();
        photos::registerInterfaces();
        ai::registerInterfaces();
        avatar::registerInterfaces();
        home::registerInterfaces();
        // The outcome is set before the ads are shared, so that no banner request can reach them
        // without an answer prepared.
        ads->setDefaultOutcome(services::RecordingAds::Format::Banner,
                               services::RecordingAds::Outcome::filled());
        services::Ads::setShared(ads);
        // The language is written to the fixture's own store before LanguageUtil is pointed at it,
        // which keeps the screens' texts in English whatever the standard defaults hold.
        languageDefaults.setString("kUserLanguage", "en");
        foundation::LanguageUtil::setUserDefaults(&languageDefaults);
        foundation::LanguageUtil::reset();
        // Lists and thumbnails go to a closed loopback port: refused at once.
        core::UserDefaults::standard().setString("kResourceHost", "http://127.0.0.1:9/res/");
    }

    // The order matters: the screens go first, while ads and language are still installed, and
    // only then are the globals cleared. The members are destroyed after this body has run.
    ~PageTableTest() override {
        ui::ProgressHUD::dismiss();
        // An empty root takes the place of the page under test, and settle() lets the change
        // finish before the services go.
        present(ui::make<ui::ViewController>());
        settle();
        services::Ads::setShared(nullptr);
        // LanguageUtil was given the address of a member, which would dangle once the fixture is
        // gone.
        foundation::LanguageUtil::setUserDefaults(nullptr);
        foundation::LanguageUtil::reset();
    }

    // A plain screen whose background follows the appearance, as the window's root.
    std::shared_ptr<foundation::BaseController> presentPlain() {
        auto screen = ui::make<foundation::BaseController>();
        present(screen);
        return screen;
    }
    // `screen` full screen over a plain root, as features open.
    void presentOver(std::shared_ptr<ui::ViewController> screen) {
        // Set before the next line, which moves `screen` away.
        screen->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        presentPlain()->present(std::move(screen), false);
        settle();
    }
    // `screen` pushed on a stack without a bar, as the app's pages are.
    void push(std::shared_ptr<ui::ViewController> screen) {
        // An empty controller lies under the screen, so the stack holds two and the pushed page
        // has something to go back to.
        auto navigation = ui::make<ui::NavigationController>(ui::make<ui::ViewController>());
        navigation->setNavigationBarHidden(true, false);
        present(navigation);
        navigation->pushViewController(std::move(screen), false);
        settle();
    }
    // `view` laid over a plain screen.
    void showView(std::shared_ptr<ui::View> view) {
        // The plain screen's view becomes the parent. A caller that goes on using the view, as
        // showAdjustSheet() does, keeps its own shared pointer.
        presentPlain()->view()->addSubview(std::move(view));
        settle();
    }
    // The filter sheet on its adjust tab, its strip at the start or scrolled to its last adjustment.
    void showAdjustSheet(bool scrolledToEnd) {
        // The sheet ends at 604 + 240 = 844, the same bottom edge as the shadow sheet's 666 + 178.
        auto sheet = ui::make<panels::FilterSettingView>(gfx::Rect{0, 604, 390, 240});
        showView(sheet);
        // The tab is chosen only after showView() has settled, and a second settle() follows, so
        // the strip is in place before its items are counted.
        sheet->selectTab(false, false);
        settle();
        if (!scrolledToEnd)
            return;
        // The last item's index is the count less one: with 12 adjustments the strip scrolls to
        // item 11. The section must not be empty, or the index would be -1.
        auto& strip = *sheet->adjustCollectionView;
        strip.scrollToItem(ui::IndexPath::forItem(strip.numberOfItems(0) - 1, 0), ui::CollectionView::Right,
                           false);
        settle();
    }

    // A single colour over 300 by 400, enough for screens that need some picture. Its aspect, 300
    // / 400 = 0.75, is the one the crop row states, so change the two together.
    std::shared_ptr<gfx::Image> photo() {
        return gfx::ImageRenderer({300, 400}, 1, true).image([](gfx::Context& context) {
            context.setFillColor(gfx::Color::rgb(0.3, 0.6, 0.9));
            context.fillRect({0, 0, 300, 400});
        });
    }

    // The buttons showing `mark` that a finger can reach (not covered by another page).
    std::vector<ui::Button*> controlsShowing(const char* mark) {
        // May be empty for a name that has no image. The check on `image` below then keeps buttons
        // without an image from counting as matches.
        const auto image = foundation::ExitMark::image(mark);
        std::vector<ui::Button*> found;
        // A std::function rather than a plain lambda, because it calls itself. It goes depth
        // first, so the result lists a parent before its subviews, and the pointers hold only as
        // long as the views live.
        std::function<void(ui::View&)> walk = [&](ui::View& view) {
            // Returning here skips the whole subtree, since whatever lies inside a hidden or fully
            // transparent view cannot be seen either.
            if (view.isHidden() || view.alpha() <= 0)
                return;
            auto* button = dynamic_cast<ui::Button*>(&view);
            if (button && image && button->image(ui::ControlState::Normal) == image && reachable(*button))
                found.push_back(button);
            // Buttons are descended into as well, so one nested in another is still found.
            for (const auto& subview : view.subviews())
                walk(*subview);
        };
        walk(window());
        return found;
    }

    // The mark's ink against what lies behind it, measured on two snapshots of the window.
    foundation::testing::Ink inkOf(ui::Button& control) {
        // Qualified because this method hides the function of the same name. The control needs an
        // image view, which a button returned by controlsShowing() has, as it shows an image.
        return foundation::testing::inkOf(host(), *control.imageView());
    }

    // Kept by screens opened on a failing job until the test ends.
    std::shared_ptr<net::ManualReachabilitySource> offline =
        std::make_shared<net::ManualReachabilitySource>(false);
    // Set only by the row for the enhance failure page and null for the others. Holding it here
    // keeps the service alive after the opener has returned.
    std::shared_ptr<aiservices::AIEnhancerServices> enhancer;

private:
    // Tests one point, the button's centre in window coordinates: a button at (10, 50) sized 44 by
    // 44 is probed at (32, 72). The hit may be the button or something inside it, such as its
    // image view. Another page on top takes the hit instead, and no hit at all counts as
    // unreachable.
    bool reachable(ui::Button& button) {
        const gfx::Rect frame = button.convert(button.bounds(), &window());
        ui::View* hit = window().hitTest({frame.midX(), frame.midY()}, nullptr);
        return hit && (hit == &button || hit->isDescendant(button));
    }

    // Shared with services::Ads from the constructor until the destructor clears it there.
    std::shared_ptr<services::RecordingAds> ads = std::make_shared<services::RecordingAds>();
    core::UserDefaults languageDefaults{s_home / "language-defaults.json"};
};

// Every page the fixture can build.
inline const std::vector<Page>& pages() {
    // Built on the first call and kept for good, so it can be used while tests are being
    // registered, without depending on the order in which globals are initialised.
    static const std::vector<Page> table{
        {"network status page, unavailable",
         {"network_status_close"},
         [](PageTableTest& t) {
             // The page is shown first and then put by hand into the unavailable state, so this
             // row needs no failing request.
             auto parent = t.presentPlain();
             auto page = foundation::NetworkStatusViewController::show(*parent, {}, {});
             page->status = foundation::NetworkStatus::Unavailable;
             page->message = foundation::LanguageUtil::stringWithKey("network_unavailable_topic");
             // Called after both fields are set, so that the page is brought up to date with the
             // status and the message together.
             page->updateStatus();
             t.settle();
         }},
        {"enhance failure page",
         {"network_status_close"},
         [](PageTableTest& t) {
             // The standard configuration with only its reachability replaced by the fixture's
             // offline source. This is done before the service is made from it, so the job starts
             // without a network.
             auto configuration = aiservices::KOServices::Configuration::standard();
             configuration.reachability = std::make_shared<net::Reachability>(t.offline);
             t.enhancer = std::make_shared<aiservices::AIEnhancerServices>(configuration);
             auto screen = ui::make<ai::EnhancerViewController>(t.enhancer);
             screen->image = t.photo();
             screen->originalImage = screen->image;
             t.presentOver(screen);
             // Waits for the job to fail by itself. networkStatus() can be null until then, hence
             // the check on `page`. On a timeout the assertion leaves this opener only, so a
             // caller that must stop has to check for a fatal failure.
             ASSERT_TRUE(t.runUntil([&] {
                 auto page = screen->networkStatus();
                 return page && page->status == foundation::NetworkStatus::Unavailable;
             }));
             t.settle();
         }},
        {"enhance screen",
         {"edit_close", "cutout_save"},
         [](PageTableTest& t) { t.presentOver(ui::make<ai::EnhancerViewController>()); }},
        {"remove objects screen",
         {"edit_close", "cutout_save"},
         [](PageTableTest& t) {
             // Its first-use guide would cover it.
             core::UserDefaults::standard().setBool(ai::RemoveObjectsMaskGuideViewController::kShownKey,
                                                    true);
             t.presentOver(ui::make<ai::RemoveObjectsViewController>());
         }},
        {"expand screen",
         {"edit_close"},
         [](PageTableTest& t) { t.push(ui::make<ai::AIExpandViewController>()); }},
        {"background prompt step",
         {"result_back"},
         [](PageTableTest& t) { t.push(ui::make<ai::AIBackgroundPromptEditViewController>()); }},
        {"background results",
         {"result_back"},
         [](PageTableTest& t) { t.push(ui::make<ai::AIBackgroundResultViewController>()); }},
        {"avatar crop page",
         {"ai_avatar_back"},
         [](PageTableTest& t) { t.push(ui::make<avatar::AIAvatarCropViewController>()); }},
        {"cartoon result page",
         {"edit_close"},
         [](PageTableTest& t) { t.push(ui::make<ai::CartoonResultViewController>()); }},
        {"sticker sheet",
         {"edit_close"},
         [](PageTableTest& t) { t.presentOver(ui::make<panels::StickerViewController>()); }},
        {"try-again alert card",
         {"alert_close"},
         [](PageTableTest& t) {
             // The retry action is empty, since the row needs only the card and not what a retry
             // would do.
             foundation::AlertViewController::showTryAgain(*t.presentPlain(), [] {});
             t.settle();
         }},
        {"eraser help page",
         {"cutout_back"},
         [](PageTableTest& t) { t.push(ui::make<help::EraserHelpController>()); }},
        {"cutout preview",
         {"cutout_back"},
         [](PageTableTest& t) {
             auto preview = ui::make<cutout::CutoutPreviewController>();
             preview->setImage(t.photo());
             t.presentOver(preview);
         }},
        {"shape cutout screen",
         {"cutout_shape_close", "cutout_shape_ensure"},
         [](PageTableTest& t) { t.push(ui::make<cutout::CutoutShapeController>()); }},
        {"layer edit bar",
         {"edit_bar_arr_down"},
         [](PageTableTest& t) {
             auto bar = ui::make<panels::DynamicEditBarView>(gfx::Rect{0, 700, 390, 64});
             panels::EditBarItem copy;
             copy.title = "Copy";
             // Three copies of one item give the bar content without tying the row to real edit
             // actions. The items are assigned before reloadItems(), which has to find them.
             bar->editItems = std::vector<panels::EditBarItem>(3, copy);
             bar->reloadItems();
             t.showView(bar);
         }},
        {"aspect panel",
         {"edit_panel_cancel", "edit_panel_confirm"},
         [](PageTableTest& t) {
             t.showView(ui::make<editor::AspectSettingsView>(gfx::Rect{0, 600, 390, 154}));
         }},
        {"filter sheet",
         {"edit_panel_cancel", "edit_panel_confirm"},
         [](PageTableTest& t) {
             t.showView(ui::make<panels::FilterSettingView>(gfx::Rect{0, 604, 390, 240}));
         }},
        {"filter sheet, adjust tab",
         {"edit_panel_cancel", "edit_panel_confirm"},
         [](PageTableTest& t) { t.showAdjustSheet(false); }},
        {"filter sheet, adjust tab scrolled to its end",
         {"edit_panel_cancel", "edit_panel_confirm"},
         [](PageTableTest& t) { t.showAdjustSheet(true); }},
        {"shadow sheet",
         {"edit_panel_cancel", "edit_panel_confirm"},
         [](PageTableTest& t) {
             t.showView(ui::make<panels::ShadowSettingView>(gfx::Rect{0, 666, 390, 178}));
         }},
        {"text editor",
         {"edit_panel_cancel", "edit_panel_confirm"},
         [](PageTableTest& t) {
             auto editor = ui::make<text::EditTextViewController>();
             // With text, so that the confirm mark shows.
             text::TextModel words;
             words.title = "Words";
             editor->defaultTextModel = words;
             t.presentOver(editor);
         }},
        {"expand help page",
         {"edit_close"},
         [](PageTableTest& t) { t.presentOver(ui::make<help::AIExpandHelpViewController>()); }},
        {"cartoon guide card",
         {"alert_close"},
         [](PageTableTest& t) {
             auto guide = ui::make<help::CartoonGuideViewController>();
             // Presented by hand rather than with presentOver(), which would overwrite this style
             // with FullScreen.
             guide->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
             t.presentPlain()->present(guide, false);
             t.settle();
         }},
        {"crop page",
         {"edit_panel_cancel", "edit_panel_confirm"},
         [](PageTableTest& t) {
             auto crop = ui::make<photos::ImageCropViewController>();
             crop->image = t.photo();
             // Width over height of photo(): 300 / 400.
             crop->originalAspect = 0.75;
             t.push(crop);
         }},
        {"photo picker, pushed",
         {"photo_arr_left"},
         [](PageTableTest& t) { t.push(ui::make<photos::PhotoPickerViewController>()); }},
        {"photo picker, without the edge swipe",
         {"edit_close"},
         [](PageTableTest& t) {
             auto picker = ui::make<photos::PhotoPickerViewController>();
             // Set before the push, as it changes which mark the picker shows: "edit_close" here,
             // "photo_arr_left" in the row above.
             picker->setCanPopByGestureRecognizer(false);
             t.push(picker);
         }},
        {"result page",
         {"result_back"},
         [](PageTableTest& t) { t.push(ui::make<photos::ResultController>()); }},
        {"settings", {"setting_back"}, [](PageTableTest& t) { t.push(ui::make<home::SettingController>()); }},
        {"template gallery",
         {"ai_avatar_back"},
         [](PageTableTest& t) { t.push(ui::make<home::TemplateListVC>()); }},
    };
    return table;
}

// A row's name as a test's name: letters and digits, the rest "_".
inline std::string pageTestName(const ::testing::TestParamInfo<std::size_t>& info) {
    // The parameter is a row index and must be below pages().size(), because operator[] does not
    // check it.
    std::string name = pages()[info.param].name;
    // "filter sheet, adjust tab" becomes "filter_sheet__adjust_tab", the comma and the space
    // giving one "_" each. The cast is needed because isalnum() is undefined for negative values,
    // which a plain char can hold.
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

} // namespace hometest
