/*
 * Turns taps on the home screen into navigation, analytics events and start-up prompts. A tapped
 * item passes a version check, then a match on its router string, then the avatar list case, and
 * falls through to the template editor when none of these takes it. Screens come from factories in
 * FeatureScreens, which may be unset, while the other routes go through HomeServices. Page-view
 * counters are reset before the route opens. The start-up prompts run as a chain of callbacks:
 * consent form, tracking request, then layout and ad banner.
 */
#include <home/FeatureScreens.h>
#include <home/FeatureUnavailable.h>
#include <home/HomeViewController.h>
#include <home/OperationEntryRoutes.h>

#include <foundation/AppConfig.h>
#include <foundation/AppSettings.h>
#include <foundation/CompareVersion.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/HomeServices.h>
#include <foundation/ToastUtil.h>
#include <foundation/ads/GADManager.h>

#include <services/TrackingAuthorization.h>

#include <ui/CollectionView.h>
#include <ui/Constraint.h>
#include <ui/ModalPresentationStyle.h>
#include <ui/NavigationController.h>
#include <ui/View.h>

#include <core/DispatchQueue.h>

namespace home {

namespace {

using foundation::EventAnalytics;
using foundation::OperationEntry;
using materials::TemplateListItemModel;

// compare clamps the length to the text, so a text shorter than the prefix gives false instead of
// reading past its end. An empty prefix matches everything.
bool startsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

// ---- Buttons ------------------------------------------------------------------------------------------

void HomeViewController::selectPhoto() {
    foundation::CreatePV::resetPageViews();
    EventAnalytics::track(foundation::HomeClick{"Create"});
    OperationEntryRoutes::openCreate(true);
}

// The click is counted before the checks, so it is recorded even when no settings screen can be
// pushed. An unset factory is reported, while a factory that returns null ends quietly.
void HomeViewController::settingAction() {
    EventAnalytics::track(foundation::HomeClick{"Settings"});
    auto* navigation = navigationController();
    if (!navigation)
        return;
    const auto& make = FeatureScreens::shared().settings;
    if (!make) {
        reportFeatureUnavailable("settings");
        return;
    }
    if (auto settings = make()) {
        settings->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        navigation->pushViewController(settings, true);
    }
}

void HomeViewController::sendFeedback() {
    // The recipient list has one entry, read from the current settings at each call.
    foundation::HomeServices::shared().sendFeedbackMail(sharedAs<ui::ViewController>(),
                                                        {foundation::AppSettings::current().supportEmail});
}

// ---- Items --------------------------------------------------------------------------------------------

void HomeViewController::didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    // The negative test comes before the cast to size_t, and the section must be proven valid
    // before its templates are read.
    if (indexPath.section < 0 || size_t(indexPath.section) >= m_dataArray.size())
        return;
    const auto& items = m_dataArray[size_t(indexPath.section)].templates;
    if (indexPath.item < 0 || size_t(indexPath.item) >= items.size())
        return;
    // A copy: the routes may change the data (a reload) while the item is in use.
    TemplateListItemModel item = items[size_t(indexPath.item)];
    selectItem(item);
}

// The order matters: a blocked version stops everything, and openFeature returning true means the
// tap is already dealt with. Going on after that would open the template editor as well.
void HomeViewController::selectItem(const TemplateListItemModel& item) {
    if (!showNewVersionIfNeeded(item))
        return;
    if (openFeature(item, true))
        return;
    // An item without a router compares unequal here and goes on to openTemplate.
    if (item.router == "AIAvatarList") {
        // The id prefix wins over isKits: an id of "AIAvatarListHotAIHairstyle2" is counted as
        // "Hair" even when isKits is true. An unset isKits counts as false, giving "Avatar".
        std::string content = startsWith(item.id, "AIAvatarListHotAIHairstyle") ? "Hair"
                              : item.isKits.value_or(false)                     ? "CreationKitsAvatar"
                                                                                : "Avatar";
        EventAnalytics::track(foundation::HomeClick{content});
        // targetID, when set, replaces the item's own id as the entry to select in the gallery.
        showTemplateList(item.targetID ? *item.targetID : item.id);
        return;
    }
    openTemplate(item);
}

// True means the item may be opened, not that a page was shown. The longer overload takes the
// presenting controller and the config as arguments; this one supplies the home screen's own.
bool HomeViewController::showNewVersionIfNeeded(const TemplateListItemModel& item) {
    return showNewVersionIfNeeded(item, *this, config());
}

bool HomeViewController::showNewVersionIfNeeded(const TemplateListItemModel& item, ui::ViewController& caller,
                                                const foundation::AppConfig& config) {
    if (!item.minVersion)
        return true;
    // Only -1, the app version being below minVersion, blocks the item; an equal or higher version
    // passes.
    if (foundation::compareVersion(config.appVersion(), *item.minVersion) != -1)
        return true;
    // With any other notSupportAction the item is still blocked, but without a page. The result is
    // also false when the page cannot be made.
    if (item.notSupportAction == 1) {
        const auto& make = FeatureScreens::shared().newVersionPage;
        if (!make) {
            reportFeatureUnavailable("new-version page");
        } else if (auto page = make()) {
            page->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
            caller.present(page, false);
        }
    }
    return false;
}

bool HomeViewController::openFeature(const TemplateListItemModel& item, bool fromHomeTap) {
    return openFeature(item, fromHomeTap, *this, config());
}

// Returns true once the router is recognised, even if the device is offline and nothing opens, so
// that the caller does not fall back to a template. False means no router or one not listed here,
// such as "AIAvatarList", which selectItem handles itself.
bool HomeViewController::openFeature(const TemplateListItemModel& item, bool fromHomeTap,
                                     ui::ViewController& caller, const foundation::AppConfig& config) {
    if (!item.router)
        return false;
    const std::string& router = *item.router;
    auto& routes = foundation::HomeServices::shared();
    bool kit = item.isKits.value_or(false);
    // Events first; then the network test; then the once-only intro popup, whose try button opens the
    // route later; else the route at once.
    auto offline = [&config] {
        // Returns true when the route must be dropped, after telling the user. Capturing config by
        // reference is fine because this lambda is only called before the method returns.
        if (config.isReachable())
            return false;
        foundation::ToastUtil::showNetworkUnavailable();
        return true;
    };
    // The popup's button may be pressed long after this call, so the callback holds the caller
    // weakly and does not prolong its life.
    std::weak_ptr<ui::ViewController> weak = caller.weakAs<ui::ViewController>();
    if (router == "kAIExpandRouter") {
        if (fromHomeTap) {
            foundation::AIExpandPV::resetPageViews();
            EventAnalytics::track(foundation::HomeClick{kit ? "CreationKits_AIExpand" : "AIExpand"});
        }
        if (offline())
            return true;
        auto open = [] {
            foundation::HomeServices::shared().openAIExpand("kAIExpandRouter", OperationEntry::aiExpand,
                                                            false, true);
        };
        const auto& popup = FeatureScreens::shared().aiExpandIntro;
        // A false result from the popup means it will not take over, so the route opens now. On
        // true, opening is left to the popup.
        if (!popup || !popup(caller, open))
            open();
        return true;
    }
    if (router == "RemoveObjects" || router == "AIEnhancer") {
        bool remove = router == "RemoveObjects";
        if (fromHomeTap) {
            if (remove) {
                foundation::RemovePV::resetPageViews();
                EventAnalytics::track(foundation::HomeClick{"Remove"});
            } else {
                EventAnalytics::track(foundation::HomeClick{"Enhance"});
                foundation::EnhancePV::resetPageViews();
            }
        }
        if (offline())
            return true;
        // The bool is captured by value because the lambda can outlive item, and with it the
        // router reference.
        auto route = [remove] {
            auto& services = foundation::HomeServices::shared();
            if (remove)
                services.openRemoveObjects("RemoveObjects", OperationEntry::remove, false, true);
            else
                services.openEnhancer("AIEnhancer", OperationEntry::enhance, false, true);
        };
        auto open = [weak, route] {
            if (weak.lock())
                route();
        };
        const auto& popup =
            remove ? FeatureScreens::shared().removeObjectsIntro : FeatureScreens::shared().enhancerIntro;
        // The direct path calls route without the weak check, since the caller is certainly alive
        // during this call.
        if (!popup || !popup(caller, open))
            route();
        return true;
    }
    if (router == "Canvas") {
        if (fromHomeTap) {
            EventAnalytics::track(foundation::HomeClick{"Canvas"});
            foundation::CanvasPV::resetPageViews();
        }
        // No network test comes before this route, so the canvas opens offline too.
        routes.openEditor(caller.sharedAs<ui::ViewController>(), item, OperationEntry::canvas, false, false);
        return true;
    }
    if (router == "AIAvatar") {
        if (fromHomeTap)
            EventAnalytics::track(foundation::HomeClick{"Avatar"});
        // Avatars and hairstyles share this router, so both counters are reset, whichever kind the
        // item is and wherever the call came from.
        foundation::AvatarPV::resetPageViews();
        foundation::HairPV::resetPageViews();
        // Calls from elsewhere than a home tap send an open event instead of the click event,
        // chosen by isHairStyle.
        if (!fromHomeTap) {
            if (item.isHairStyle.value_or(false))
                EventAnalytics::track(foundation::HairOpen{"HairOpen"});
            else
                EventAnalytics::track(foundation::AvatarOpen{"AvatarOpen"});
        }
        if (offline())
            return true;
        openAvatar(item);
        return true;
    }
    if (router == "AIBackground") {
        foundation::AIBGPV::resetPageViews();
        EventAnalytics::track(foundation::HomeClickAIBG{"AI_BGOpen"});
        EventAnalytics::track(foundation::HomeClick{kit ? "CreationKits_AIBG" : "AIBG"});
        if (offline())
            return true;
        routes.openAIBackground("AIBackground", OperationEntry::aiBackground, false, true);
        return true;
    }
    return false;
}

void HomeViewController::openTemplate(const TemplateListItemModel& item) {
    openTemplate(item, *this, config());
}

// Unlike openFeature, the network test comes first here, so an offline tap sends no events and
// resets no counters.
void HomeViewController::openTemplate(const TemplateListItemModel& item, ui::ViewController& caller,
                                      const foundation::AppConfig& config) {
    if (!config.isReachable()) {
        foundation::ToastUtil::showNetworkUnavailable();
        return;
    }
    if (item.type == 1) {
        foundation::CartoonPV::resetPageViews();
        EventAnalytics::track(foundation::HomeClick{"Cartoon"});
        // An item without a name is counted under the fallback "Cartoon"; the other branch uses
        // "Template" in the same way.
        EventAnalytics::track(foundation::CartoonClick{item.name.value_or("Cartoon")});
    } else {
        foundation::TemplatePV::resetPageViews();
        EventAnalytics::track(foundation::HomeClick{"Template"});
        EventAnalytics::track(foundation::TemplateClick{item.name.value_or("Template")});
    }
    foundation::HomeServices::shared().openEditor(caller.sharedAs<ui::ViewController>(), item,
                                                  OperationEntry::template_, false, false);
}

// The styleID is needed for the click event, so an item without one opens nothing. Hairstyles pass
// no filter ID, while avatars pass a fixed one.
void HomeViewController::openAvatar(const TemplateListItemModel& item) {
    if (!item.styleID)
        return;
    auto& routes = foundation::HomeServices::shared();
    if (item.isHairStyle.value_or(false)) {
        EventAnalytics::track(foundation::HairClick{*item.styleID});
        routes.openAIAvatar(item, OperationEntry::hairstyle, std::nullopt, false, true);
    } else {
        EventAnalytics::track(foundation::AvatarClick{*item.styleID});
        routes.openAIAvatar(item, OperationEntry::avatar, std::string("kHomeKitsFilterID"), false, true);
    }
}

void HomeViewController::showTemplateList(std::optional<std::string> selectedID) {
    if (!config().isReachable()) {
        foundation::ToastUtil::showNetworkUnavailable();
        return;
    }
    auto* navigation = navigationController();
    if (!navigation)
        return;
    const auto& make = FeatureScreens::shared().templateList;
    if (!make) {
        reportFeatureUnavailable("template gallery");
        return;
    }
    // selectedID is moved into the factory and must not be read afterwards. When it is empty, the
    // gallery gets no preselected entry.
    if (auto gallery = make(std::move(selectedID), templateListSections())) {
        gallery->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        navigation->pushViewController(gallery, true);
    }
}

// ---- Start-up prompts ---------------------------------------------------------------------------------

void HomeViewController::runStartupPrompts() {
    // The strong pointer in the callback keeps the controller alive until the form has finished.
    // Tracking is requested from inside that callback so that the two prompts do not overlap.
    auto self = sharedAs<HomeViewController>();
    // The consent form first (when the consent service asks for one), whatever it reports.
    foundation::GADManager::shared().showPrivacySettings(self, [self](bool) { self->requestTracking(); });
}

void HomeViewController::requestTracking() {
    auto self = sharedAs<HomeViewController>();
    // The answer may come on any thread.
    services::TrackingAuthorization::shared()->requestTrackingAuthorization(
        [self](services::TrackingAuthorizationStatus) {
            // Layout and banner work must run on the main thread. The status is ignored, so both
            // steps follow any answer.
            core::DispatchQueue::main().async([self] {
                self->liftBottomButton();
                self->refreshAdBanner();
            });
        });
}

// The constant is set, not added to, so repeated calls leave the button at the same height. The
// immediate layout pass puts it in place before requestTracking refreshes the banner.
void HomeViewController::liftBottomButton() {
    if (bottomButtonBottomConstraint)
        bottomButtonBottomConstraint->setConstant(-kBottomButtonLift);
    view()->layoutIfNeeded();
}

} // namespace home
