/*
 * Drives the page shown after a picture is saved: it fills in the views, starts the spinner and
 * ad, and hands its inputs to a presenter, which then reports back through the preview button,
 * tool tiles, tips and alert methods. Taps on the page either act on its own picture (preview,
 * share) or go through the open…Flow methods. Those log the click, work out which origin to pass
 * on, and ask HomeServices for the next screen. When a flow starts from no image, the page sets
 * its dismissal transition, opens the next screen and only then dismisses itself. View pointers
 * are checked before use, so a missing view costs only its own feature.
 */
#include <photos/SaveResultViewController.h>

#include <photos/PhotoPickerViewController.h>
#include <photos/PngTipsView.h>
#include <photos/ResultPageViews.h>
#include <photos/SaveResultImageScaleView.h>
#include <photos/SaveResultPresent.h>
#include <photos/ShareToolsView.h>
#include <photos/ShareUtil.h>

#include <help/CircleLoadingView.h>

#include <materials/Template/TemplateListItemModel.h>

#include <foundation/AppSettings.h>
#include <foundation/ColorUtilities.h>
#include <foundation/HomeServices.h>
#include <foundation/LanguageUtil.h>
#include <foundation/MoreToolsView.h>
#include <foundation/PushDismissTransitioningDelegate.h>
#include <foundation/SavePageClickAll.h>
#include <foundation/WindowLookup.h>
#include <foundation/ads/VEXNativeAdManager.h>

#include <services/MailComposer.h>
#include <services/ReviewPrompt.h>

#include <ui/AlertAction.h>
#include <ui/AlertController.h>
#include <ui/Application.h>
#include <ui/AssetImage.h>
#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/ImageRenderingMode.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/NavigationController.h>
#include <ui/ScrollView.h>
#include <ui/Window.h>

#include <core/DispatchQueue.h>
#include <core/NotificationCenter.h>
#include <core/UserDefaults.h>

#include <gfx/Color.h>
#include <gfx/Image.h>

#include <limits>

namespace photos {

using foundation::MoreActionType;
using foundation::OperationEntry;

namespace {

// The UserDefaults key that showReviewAlert sets once the user agrees to rate.
constexpr const char* kSaveRecommend = "kSaveRecommend";
// Half the 36-point height that the page layout gives the two action buttons, so their ends come
// out fully round. Change the two together.
constexpr double kButtonRadius = 18;
constexpr double kAdRadius = 4;

std::string text(const char* key) {
    return foundation::LanguageUtil::stringWithKey(key);
}

// An item without the flag counts as not a hairstyle.
bool isHairStyle(const materials::TemplateListItemModel& item) {
    return item.isHairStyle.value_or(false);
}

// The colour for the style: dark or light.
gfx::Color forStyle(gfx::UserInterfaceStyle style, const gfx::Color& light, const gfx::Color& dark) {
    // Only an explicit Dark picks the dark colour; an unspecified style falls back to the light
    // one.
    return style == gfx::UserInterfaceStyle::Dark ? dark : light;
}

} // namespace

SaveResultViewController::SaveResultViewController()
    : SaveResultViewController(SaveResultPresent::create()) {}

// The presenter comes in from outside here, while the default constructor makes one. It learns
// about the page only in viewDidLoad, through attach.
SaveResultViewController::SaveResultViewController(std::shared_ptr<SaveResultPresent> present)
    : m_present(std::move(present)),
      m_pushDismissTransitioningDelegate(std::make_shared<foundation::PushDismissTransitioningDelegate>()) {}

SaveResultViewController::~SaveResultViewController() = default;

std::shared_ptr<ui::ViewController> SaveResultViewController::presentingController() {
    return sharedAs<ui::ViewController>();
}

// ---- Loading and appearing -----------------------------------------------------------------------------

void SaveResultViewController::viewDidLoad() {
    BaseController::viewDidLoad();
    // The closures below are kept by views and services that can be owned by this page or outlive
    // it. A strong capture would let the page and its tile row keep each other alive.
    auto weak = weakAs<SaveResultViewController>();

    if (imageView)
        imageView->setImage(m_image);
    if (previewButton) {
        // Stays hidden until the presenter calls showPreviewButton.
        previewButton->setHidden(true);
        previewButton->addTarget(*this, &SaveResultViewController::previewResult,
                                 ui::ControlEvent::TouchUpInside);
    }
    // The spinner turns from the page's load until the save has reported.
    if (m_loadingView) {
        m_loadingView->setHidden(false);
        m_loadingView->startAnimation();
    }

    // The tile row comes from the home screen; it is in place before the presenter reloads it.
    m_moreToolsView = foundation::HomeServices::shared().makeMoreToolsView();
    // The factory may give nothing; then the container stays empty and reloadTools returns early.
    if (m_moreToolsView && moreToolsContainer) {
        // A first size only: the container may not have its final bounds yet. The page's layout
        // pass stretches the container's subviews again.
        m_moreToolsView->setFrame(moreToolsContainer->bounds());
        moreToolsContainer->addSubview(m_moreToolsView);
        moreToolsContainer->setNeedsLayout();
    }
    if (m_moreToolsView) {
        m_moreToolsView->setShowAction([weak](MoreActionType action) {
            if (auto self = weak.lock())
                self->m_present->handleMoreAction(action);
        });
    }

    // The inputs go in before attach, so that whatever attach starts already finds the origin, the
    // cartoon flag and the data in place.
    m_present->from = m_from;
    m_present->isCartoon = isCartoon;
    m_present->data = data;
    m_present->attach(sharedAs<SaveResultViewController>(), m_image);

    if (titleLabel)
        titleLabel->setText(text("saved"));
    if (shareTools)
        shareTools->setText(text("share_to"));
    if (tryOtherTools)
        tryOtherTools->setText(text("other_tools_title"));
    if (createButton) {
        createButton->setTitle(text("action_create_new"), ui::ControlState::Normal);
        createButton->layer()->setCornerRadius(kButtonRadius);
        createButton->addTarget(*this, &SaveResultViewController::createNew, ui::ControlEvent::TouchUpInside);
    }
    if (homeButton) {
        // As a template the icon is drawn in the button's tint instead of its own colours. If the
        // asset is missing, the button keeps the image it already has.
        if (auto icon = ui::ImageAssets::named("result_home"))
            homeButton->setImage(
                ui::AssetImage::withRenderingMode(*icon, ui::ImageRenderingMode::AlwaysTemplate),
                ui::ControlState::Normal);
        homeButton->addTarget(*this, &SaveResultViewController::backToHome, ui::ControlEvent::TouchUpInside);
    }
    if (backButton)
        backButton->addTarget(*this, &SaveResultViewController::back, ui::ControlEvent::TouchUpInside);
    if (otherActionButton) {
        otherActionButton->layer()->setCornerRadius(kButtonRadius);
        otherActionButton->layer()->setBorderWidth(1);
        otherActionButton->setBackgroundColor(
            gfx::Color::dynamic(gfx::Color::white(), foundation::ColorUtilities::gray98()));
        otherActionButton->addTarget(*this, &SaveResultViewController::otherActionButtonClick,
                                     ui::ControlEvent::TouchUpInside);
    }
    if (adView) {
        // The container stays out of sight until the ad manager reports that an ad is displayed;
        // with no ad, the user never sees an empty card.
        adView->setHidden(true);
        adView->setBackgroundColor(foundation::ColorUtilities::dynamic(
            foundation::ColorUtilities::fromHex("242424"), foundation::ColorUtilities::fromHex("FFFFFF")));
        adView->layer()->setCornerRadius(kAdRadius);
        // With no offset the shadow spreads evenly on all sides. Its colour is set separately in
        // applyAppearanceColors, because it depends on the style.
        adView->layer()->setShadowOffset({0, 0});
        adView->layer()->setShadowRadius(kAdRadius);
        adView->layer()->setShadowOpacity(1);
        foundation::VEXNativeAdManager::shared().show(adView, weakAs<SaveResultViewController>(),
                                                      [weak](bool displayed) {
                                                          auto self = weak.lock();
                                                          // The answer may come after the page has gone, or
                                                          // say that nothing was displayed; in both cases
                                                          // there is nothing to reveal.
                                                          if (self && displayed && self->adView)
                                                              self->adView->setHidden(false);
                                                      });
    }
    // Needed once at load, since the border and shadow colours are otherwise refreshed only when
    // the traits change.
    applyAppearanceColors();

    if (shareView) {
        shareView->setShare([weak](SharePlatformType type) {
            auto self = weak.lock();
            // The image is read at the moment of the tap, not when the closure is made.
            if (self && self->m_image)
                ShareUtil::shared().share(self->m_image, type, std::nullopt);
        });
    }
}

void SaveResultViewController::viewWillAppear(bool animated) {
    BaseController::viewWillAppear(animated);
    // Runs on every appearance, so coming back to a page that is still alive is tracked again.
    trackResultPageViews(m_from, isCartoon);
}

void SaveResultViewController::traitCollectionDidChange(const ui::TraitCollection& previous) {
    BaseController::traitCollectionDidChange(previous);
    applyAppearanceColors();
}

void SaveResultViewController::applyAppearanceColors() {
    // Layer colours are not dynamic: they are resolved here, again on every appearance change.
    const auto style = traitCollection().userInterfaceStyle;
    // In the dark style both colours turn clear: the border keeps its width of 1 and the shadow
    // its opacity, but neither can be seen.
    if (otherActionButton)
        otherActionButton->layer()->setBorderColor(
            forStyle(style, foundation::ColorUtilities::mainColor().resolved(gfx::UserInterfaceStyle::Light),
                     gfx::Color::clear()));
    if (adView)
        adView->layer()->setShadowColor(
            forStyle(style, foundation::ColorUtilities::gray92(), gfx::Color::clear()));
}

// ---- Page actions --------------------------------------------------------------------------------------

void SaveResultViewController::previewResult() {
    // Written as !(x > 0) so that a NaN size is turned away along with zero and negative ones. The
    // aspect ratio below divides by the height.
    if (!m_image || !(m_image->size().width > 0) || !(m_image->size().height > 0))
        return;
    auto root = view();
    auto preview = ui::make<SaveResultImageScaleView>(m_image);
    preview->setFrame(root->bounds());
    // Starts transparent, with the page showing through; the animation fades the background in
    // while the picture grows.
    preview->setBackgroundColor(gfx::Color::clear());
    root->addSubview(preview);
    // The card is a child of the scroll view, so its frame is in scroll coordinates and has to be
    // converted. The preview must already be in the view tree for that, hence addSubview first.
    // The result is where the picture starts growing from.
    if (imageContainerView && scrollView)
        preview->targetFrame = scrollView->convert(imageContainerView->frame(), preview.get());
    // Without a card to start from, the picture grows out of an empty rectangle at the top left
    // corner.
    preview->imageView()->setFrame(preview->targetFrame.value_or(gfx::Rect{}));
    m_scaleView = preview;

    // Fits the whole picture into the preview and centres it. In a 390 × 844 box a square picture
    // has aspect 1, above the box's 0.46, so the width decides: 390 × 390 at y = 227. A 1000 ×
    // 4000 picture has aspect 0.25, so the height decides: 211 × 844 at x = 89.5.
    const gfx::Size box = preview->bounds().size;
    const gfx::Size picture = m_image->size();
    const double aspect = picture.width / picture.height;
    gfx::Size fitted;
    if (box.width / box.height < aspect)
        fitted = {box.width, box.width / aspect};
    else
        fitted = {box.height * aspect, box.height};
    const gfx::Rect target{(box.width - fitted.width) / 2, (box.height - fitted.height) / 2, fitted.width,
                           fitted.height};
    std::weak_ptr<SaveResultImageScaleView> weakPreview = preview;
    // Only the end state is set here; the start frame and clear background above must be in place
    // before this call.
    ui::View::animate(previewDuration, [weakPreview, target] {
        if (auto shown = weakPreview.lock()) {
            shown->setBackgroundColor(foundation::ColorUtilities::background1());
            shown->imageView()->setFrame(target);
        }
    });
}

void SaveResultViewController::back() {
    // Goes back one step in the stack; outside a navigation controller the tap does nothing.
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}

void SaveResultViewController::backToHome() {
    // Posted before the window is looked up, so listeners are told even when no root controller is
    // found and the method stops early.
    core::NotificationCenter::defaultCenter().post(resetHomeNotification);
    setTransitioningDelegate({});
    auto window = foundation::keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    if (!root)
        return;
    // The stack under the presented screens is unwound without animation first, so the dismissal
    // that follows uncovers the root page and no intermediate one. A root of another type simply
    // skips this step.
    if (auto* navigation = dynamic_cast<ui::NavigationController*>(root.get()))
        navigation->popToRootViewController(false);
    if (root->presentedViewController())
        root->dismiss(true);
}

void SaveResultViewController::otherActionButtonClick() {
    // Without a known origin there is no way to choose a next step, so the tap is ignored and the
    // page view flow is not ended either.
    if (!m_from)
        return;
    // This is the presenter's image, not m_image, and it may be null: both flows then take their
    // route without a picture.
    auto image = m_present->image();
    // Offers a tool other than the one just used: after remove or enhance, for example, the cutout
    // flow; after template or canvas, the expand flow. Passing false makes the flow log its own
    // click and use its own entry, not this page's origin.
    switch (*m_from) {
    case OperationEntry::enhance:
    case OperationEntry::remove:
    case OperationEntry::avatar:
    case OperationEntry::hairstyle:
    case OperationEntry::aiBackgroundExpand:
    case OperationEntry::aiExpand:
        openCutoutFlow(image, false);
        break;
    case OperationEntry::template_:
    case OperationEntry::create:
    case OperationEntry::canvas:
    case OperationEntry::aiBackground:
        openExpandFlow(image, MoreActionType::aiExpand, false);
        break;
    }
    // Comes after the routing, whichever flow was opened.
    m_present->endPageViewFlow();
}

void SaveResultViewController::createNew() {
    // Logged here because the flow methods stay silent when they are called with isCreateNew set.
    logClick("CreateNew");
    m_present->createNew();
}

// ---- What the presenter uses ---------------------------------------------------------------------------

void SaveResultViewController::showPreviewButton() {
    if (previewButton)
        previewButton->setHidden(false);
}

void SaveResultViewController::setOtherActionTitle(const std::string& title) {
    if (otherActionButton)
        otherActionButton->setTitle(title, ui::ControlState::Normal);
}

void SaveResultViewController::reloadTools(const std::vector<MoreActionType>& tools) {
    if (!m_moreToolsView)
        return;
    // The list has to be set before reloadData, which redraws the tiles from it.
    m_moreToolsView->setTools(tools);
    m_moreToolsView->reloadData();
}

void SaveResultViewController::showPngTips() {
    if (!navBar)
        return;
    // Created on first use and kept, so later calls show the same view again.
    if (!m_tips)
        m_tips = ui::make<PngTipsView>();
    navBar->addSubview(m_tips);
    const gfx::Rect bar = navBar->bounds();
    // Leaves 16 points free on each side and lets the height grow as needed: in a 375-point bar
    // the tip is at most 343 wide.
    const gfx::Size size = m_tips->sizeThatFits({bar.width() - 32, std::numeric_limits<double>::max()});
    m_tips->setBounds({0, 0, size.width, size.height});
    m_tips->setCenter({bar.width() / 2, bar.height() / 2});
    std::weak_ptr<PngTipsView> weakTips = m_tips;
    // Holds the tip weakly, so a page closed before the delay is over does not keep it alive.
    core::DispatchQueue::main().asyncAfter(tipDuration, [weakTips] {
        if (auto tips = weakTips.lock())
            tips->removeFromSuperview();
    });
}

// ---- Alerts --------------------------------------------------------------------------------------------

void SaveResultViewController::presentAlert(std::shared_ptr<ui::ViewController> alert) {
    // The alerts built below all go through this one call, so a change in how they are presented
    // belongs here.
    present(std::move(alert), true);
}

// Takes the preview button away again, in case it was already shown, and stops waiting before the
// message appears.
void SaveResultViewController::showAlert(const std::string& message) {
    if (previewButton)
        previewButton->setHidden(true);
    // Every alert of the presenter ends the save: the spinner has nothing left to wait for.
    if (m_loadingView)
        m_loadingView->setHidden(true);
    auto alert = ui::make<ui::AlertController>("", message);
    alert->addAction(ui::AlertAction::make(text("ok"), ui::AlertAction::Style::Default));
    presentAlert(alert);
}

// Unlike showAlert, this leaves the preview button as it is and offers a way out: the preferred
// action opens the system settings, where access can be granted.
void SaveResultViewController::showStorageSettingsAlert() {
    if (m_loadingView)
        m_loadingView->setHidden(true);
    auto alert = ui::make<ui::AlertController>("", text("request_storage_rationale"));
    alert->addAction(ui::AlertAction::make(text("cancel"), ui::AlertAction::Style::Cancel));
    auto settings = ui::AlertAction::make(text("ok"), ui::AlertAction::Style::Default, [](ui::AlertAction&) {
        ui::Application::shared().openURL(ui::Application::openSettingsURLString);
    });
    alert->addAction(settings);
    alert->setPreferredAction(settings);
    presentAlert(alert);
}

// First step of a chain in which each answer opens the next alert: a dislike leads to
// showFeedbackAlert, a yes to showReviewAlert. The handlers hold the page weakly and do nothing
// once it is gone.
void SaveResultViewController::showRatingAlert() {
    auto weak = weakAs<SaveResultViewController>();
    auto alert = ui::make<ui::AlertController>(text("rate_main_message"), "");
    alert->addAction(ui::AlertAction::make(text("rate_not_like"), ui::AlertAction::Style::Default,
                                           [weak](ui::AlertAction&) {
                                               if (auto self = weak.lock())
                                                   self->showFeedbackAlert();
                                           }));
    // The mark follows the localised word.
    auto yes =
        ui::AlertAction::make(text("yes") + "!", ui::AlertAction::Style::Default, [weak](ui::AlertAction&) {
            if (auto self = weak.lock())
                self->showReviewAlert();
        });
    alert->addAction(yes);
    alert->setPreferredAction(yes);
    presentAlert(alert);
}

void SaveResultViewController::showReviewAlert() {
    auto alert = ui::make<ui::AlertController>(text("rate_review_message"), "");
    alert->addAction(ui::AlertAction::make(text("rate_later"), ui::AlertAction::Style::Default));
    auto rate = ui::AlertAction::make(text("rate"), ui::AlertAction::Style::Default, [](ui::AlertAction&) {
        auto& defaults = core::UserDefaults::standard();
        // Recorded on agreeing to rate, before the prompt is requested, and whatever the user does
        // in that prompt. Choosing rate_later leaves the stored value untouched.
        defaults.setBool(kSaveRecommend, true);
        defaults.synchronize();
        services::ReviewPrompt::shared()->requestReview();
    });
    alert->addAction(rate);
    alert->setPreferredAction(rate);
    presentAlert(alert);
}

void SaveResultViewController::showFeedbackAlert() {
    auto weak = weakAs<SaveResultViewController>();
    auto alert = ui::make<ui::AlertController>(text("rate_feedback_message"), "");
    alert->addAction(ui::AlertAction::make(text("reject"), ui::AlertAction::Style::Default));
    auto feedback = ui::AlertAction::make(text("setting_feedback_title"), ui::AlertAction::Style::Default,
                                          [weak](ui::AlertAction&) {
                                              if (auto self = weak.lock())
                                                  self->sendFeedback();
                                          });
    alert->addAction(feedback);
    alert->setPreferredAction(feedback);
    presentAlert(alert);
}

void SaveResultViewController::sendFeedback() {
    // The mail screen is used only where the device can send mail; otherwise an alert explains why
    // nothing opens.
    if (services::MailComposer::shared()->canSendMail()) {
        foundation::HomeServices::shared().sendFeedbackMail(
            sharedAs<ui::ViewController>(), {foundation::AppSettings::current().supportEmail});
        return;
    }
    auto alert = ui::make<ui::AlertController>("", text("alert_feedback_nologin"));
    alert->addAction(ui::AlertAction::make(text("ok"), ui::AlertAction::Style::Default));
    presentAlert(alert);
}

// ---- Routes --------------------------------------------------------------------------------------------

void SaveResultViewController::logClick(const char* content) {
    // Clicks share one event name and differ in their content string; the page's origin is logged
    // along with it.
    foundation::SavePageClickAll click{"SavePageClick", content};
    click.log(m_from);
}

// Chooses the origin that the next screen is told. With m_from = avatar and fallback = create, a
// create-new call yields avatar and any other call yields create. A create-new call without an
// origin also yields the fallback.
OperationEntry SaveResultViewController::entryFor(bool isCreateNew, OperationEntry fallback) const {
    return isCreateNew ? m_from.value_or(fallback) : fallback;
}

void SaveResultViewController::prepareDismissal() {
    // The navigation controller leaves as a whole when there is one, otherwise the page itself.
    // dismissPage makes the same choice; the two must agree, or the transition is set on a
    // controller that is not the one dismissed.
    ui::ViewController* leaving = navigationController();
    if (!leaving)
        leaving = this;
    leaving->setTransitioningDelegate(m_pushDismissTransitioningDelegate);
}

void SaveResultViewController::dismissPage() {
    ui::ViewController* leaving = navigationController();
    if (!leaving)
        leaving = this;
    // Call prepareDismissal before this, since the transition is taken from the delegate set at
    // that moment.
    leaving->dismiss(true);
}

// With an image, the cutout opens straight from this page, which stays where it is. Without one, a
// photo picker is put on the home stack and this page goes away.
void SaveResultViewController::openCutoutFlow(std::shared_ptr<const gfx::Image> image, bool isCreateNew) {
    if (!isCreateNew)
        logClick("RemoveBackground");
    auto& home = foundation::HomeServices::shared();
    const OperationEntry entry = entryFor(isCreateNew, OperationEntry::create);
    if (image) {
        home.openCutout(std::move(image), sharedAs<ui::ViewController>(), entry, false, true);
        return;
    }
    prepareDismissal();
    // Without a home stack no picker is shown, yet the page is still dismissed below.
    if (auto root = home.rootNavigationController()) {
        auto picker = ui::make<PhotoPickerViewController>();
        picker->from = entry;
        // The stack will own the picker and the picker owns this closure, so a strong pointer
        // would form a cycle. The page is not captured at all: it is already being dismissed when
        // a photo is chosen.
        std::weak_ptr<ui::NavigationController> weakRoot = root;
        picker->pickerComplete = [weakRoot, entry](
                                     PhotoPickerViewController&, PhotoPickerViewController::Image photo,
                                     std::optional<PhotoPickerViewController::CutoutPair>, bool isSample) {
            // No photo: the user went back and the picker has closed itself; there is nothing to cut out.
            auto stack = weakRoot.lock();
            if (!stack || !photo)
                return;
            foundation::HomeServices::shared().openCutout(std::move(photo), stack, entry, isSample, false);
        };
        // Pushed before the page is dismissed, so the picker is already in place underneath when
        // the page moves away.
        home.pushReplacingStack(picker, true, *root);
    }
    dismissPage();
}

// The action type is accepted but not used. With an image the expand screen is presented over this
// page; without one the page opens the tool through the home services and leaves. The two routes
// log different labels.
void SaveResultViewController::openExpandFlow(std::shared_ptr<const gfx::Image> image, MoreActionType,
                                              bool isCreateNew) {
    auto& home = foundation::HomeServices::shared();
    if (image) {
        if (!isCreateNew)
            logClick("ExpandBackground");
        home.presentAIExpand(std::move(image), sharedAs<ui::ViewController>(), true, [] {});
        return;
    }
    if (!isCreateNew)
        logClick("AIExpand");
    prepareDismissal();
    home.openAIExpand("kAIExpandRouter", entryFor(isCreateNew, OperationEntry::aiExpand), true, false);
    dismissPage();
}

// The pattern shared by the flows below: log unless it is a create-new, set the transition, open
// the tool, dismiss the page. Keep that order, as the tool has to be opened while this page still
// covers the screen.
void SaveResultViewController::openRemoveObjectsFlow(bool isCreateNew) {
    if (!isCreateNew)
        logClick("RemoveObjects");
    prepareDismissal();
    foundation::HomeServices::shared().openRemoveObjects(
        "RemoveObjects", entryFor(isCreateNew, OperationEntry::remove), true, false);
    dismissPage();
}

void SaveResultViewController::openEnhanceFlow(bool isCreateNew) {
    if (!isCreateNew)
        logClick("AIEnhancer");
    prepareDismissal();
    // A create-new carries the page's origin on; a tap on the tool itself enters as enhance.
    foundation::HomeServices::shared().openEnhancer(
        "AIEnhancer", entryFor(isCreateNew, OperationEntry::enhance), true, false);
    dismissPage();
}

// Takes no image, so the saved picture is not carried over to the background tool.
void SaveResultViewController::openAIBackgroundFlow(bool isCreateNew) {
    if (!isCreateNew)
        logClick("AIBG");
    prepareDismissal();
    foundation::HomeServices::shared().openAIBackground(
        "AIBackground", entryFor(isCreateNew, OperationEntry::aiBackground), true, false);
    dismissPage();
}

void SaveResultViewController::openAvatarFlow(const materials::TemplateListItemModel& item,
                                              bool isCreateNew) {
    if (!isCreateNew)
        logClick("AIFilter");
    prepareDismissal();
    // Used only when the page has no origin. With origin remove, a hairstyle item still enters as
    // remove; with none it enters as hairstyle, and any other item as avatar.
    const OperationEntry fallback = isHairStyle(item) ? OperationEntry::hairstyle : OperationEntry::avatar;
    // The page's origin goes on whenever there is one.
    foundation::HomeServices::shared().openAIAvatar(item, m_from.value_or(fallback), "kHomeKitsFilterID",
                                                    true, false);
    dismissPage();
}

// No origin is passed on here, so isCreateNew decides only whether the click is logged.
void SaveResultViewController::openTemplatesFlow(bool isCreateNew) {
    if (!isCreateNew)
        logClick("AIFilter");
    prepareDismissal();
    foundation::HomeServices::shared().openTemplates(false);
    dismissPage();
}

} // namespace photos
