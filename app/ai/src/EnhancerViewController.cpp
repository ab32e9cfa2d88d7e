/*
 * Runs the enhancement of one picture and shows the result against the original. Loading the view
 * starts the request and puts up a status page, which stays until handleEnhanceResult dismisses it
 * or turns it into an error. On success the result replaces image, and the indicator and compare
 * button appear. The indicator and imagesView share one split value, so a change of progress is
 * passed on and followed by updateMask. Callbacks hold the controller weakly, so a late answer
 * after it has gone is ignored.
 */
#include <ai/AIRoutes.h>
#include <ai/EnhancerComparedView.h>
#include <ai/EnhancerViewController.h>
#include <ai/MakeGradientLayer.h>
#include <ai/shared/FailureMessage.h>

#include <aiservices/AIEnhancerServices.h>

#include <foundation/AppConfig.h>

#include <foundation/ComparedIndicatorView.h>
#include <foundation/DiscardAlert.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/LanguageUtil.h>
#include <foundation/NetworkStatusViewController.h>
#include <foundation/ads/GADManager.h>

#include <ui/AlertAction.h>
#include <ui/AlertController.h>
#include <ui/Button.h>
#include <ui/GradientLayer.h>
#include <ui/Layer.h>
#include <ui/NavigationController.h>

namespace ai {

namespace {

constexpr const char* kProcessingKey = "ai_enhance_processing";
constexpr const char* kLoadingAnimation = "eanhancer_loading";

} // namespace

// Delegates to the constructor below with a service of its own; passing one in lets a caller
// supply a different or shared service.
EnhancerViewController::EnhancerViewController()
    : EnhancerViewController(std::make_shared<aiservices::AIEnhancerServices>()) {}

EnhancerViewController::EnhancerViewController(std::shared_ptr<aiservices::AIEnhancerServices> service)
    : m_service(std::move(service)) {
    setInterfaceName("EnhancerViewController");
}

EnhancerViewController::~EnhancerViewController() {
    foundation::GADManager::removeBanners(m_adBannerView);
}

// Created on first use, because both layout and setupViews ask for it and either may come first.
const std::shared_ptr<foundation::ComparedIndicatorView>& EnhancerViewController::comparedIndicatorView() {
    if (!m_comparedIndicatorView)
        m_comparedIndicatorView = ui::make<foundation::ComparedIndicatorView>();
    return m_comparedIndicatorView;
}

// Takes the interface style at the time of first use; traitCollectionDidChange later recolours the
// same layer instead of making a new one.
const std::shared_ptr<ui::GradientLayer>& EnhancerViewController::gradientLayer() {
    if (!m_gradientLayer)
        m_gradientLayer = makeGradientLayer(traitCollection().userInterfaceStyle);
    return m_gradientLayer;
}

void EnhancerViewController::viewDidLoad() {
    BaseController::viewDidLoad();
    setupViews();
    startEnhance();
    refreshAdBanner();
}

// Runs on each appearance, so returning from a page pushed on top is tracked again.
void EnhancerViewController::viewWillAppear(bool animated) {
    BaseController::viewWillAppear(animated);
    foundation::EventAnalytics::track(foundation::EnhancePV{"EditPage"});
}

void EnhancerViewController::viewDidLayoutSubviews() {
    BaseController::viewDidLayoutSubviews();
    const gfx::Rect bounds = view()->bounds();
    gradientLayer()->setFrame({0, 0, bounds.width(), bounds.height()});
    // The indicator covers exactly the area of imagesView, so the same progress value marks the
    // same place in both.
    if (imagesView)
        comparedIndicatorView()->setFrame(imagesView->frame());
}

void EnhancerViewController::traitCollectionDidChange(const ui::TraitCollection& previous) {
    BaseController::traitCollectionDidChange(previous);
    setGradientColors(*gradientLayer(), traitCollection().userInterfaceStyle);
}

void EnhancerViewController::setupViews() {
    // Index 0 puts the gradient behind the layers of the other views.
    view()->layer()->insertSublayer(gradientLayer(), 0);
    // The outlets are filled in by the interface builder and may be null, which is why they are
    // tested wherever they are used.
    if (imagesView)
        imagesView->setImages(EnhancerComparedView::Images{image, originalImage});
    const auto& indicator = comparedIndicatorView();
    // There is nothing to compare yet, so the indicator and the compare button stay hidden until a
    // result arrives.
    indicator->setHidden(true);
    indicator->delegate = weakAs<EnhancerViewController>();
    view()->addSubview(indicator);
    if (compareButton)
        compareButton->setHidden(true);
}

// Shows the status page first, so that it exists when the answer or showLoading looks for it.
// Without an image neither the page nor the request is started.
void EnhancerViewController::startEnhance() {
    if (!image)
        return;
    auto weak = weakAs<EnhancerViewController>();
    m_networkStatus = foundation::NetworkStatusViewController::show(
        *this,
        [weak](foundation::NetworkStatusViewController&) {
            if (auto self = weak.lock())
                self->retryEnhance();
        },
        [weak] {
            if (auto self = weak.lock())
                self->closeFromStatus();
        });
    m_service->enhance(image, [weak](foundation::KOServicesOutcome<std::shared_ptr<gfx::Image>> result) {
        if (auto self = weak.lock())
            self->handleEnhanceResult(std::move(result));
    });
    showLoading();
}

// Puts the status page into its loading state, for the first attempt and for retries. The page is
// held weakly, so once it has gone this does nothing. The fields are set first and updateStatus
// then applies them.
void EnhancerViewController::showLoading() {
    auto page = m_networkStatus.lock();
    if (!page)
        return;
    page->status = foundation::NetworkStatus::Loading;
    page->message = foundation::LanguageUtil::stringWithKey(kProcessingKey);
    page->animation = kLoadingAnimation;
    page->updateStatus();
}

// Leaves without the question that shouldClose asks. The request is cancelled first, so it is not
// left running for a screen that is going away.
void EnhancerViewController::closeFromStatus() {
    m_service->cancel();
    foundation::DiscardAlert::leave(*this);
}

// Tries again after a failure. Unlike enhance, start is not given the image again, so this relies
// on startEnhance having run before.
void EnhancerViewController::retryEnhance() {
    showLoading();
    auto weak = weakAs<EnhancerViewController>();
    // The job is handed to the service itself, so it refers to it weakly; a strong pointer inside
    // would let a waiting job keep its own service alive. The pointer is locked only while start
    // is called.
    std::weak_ptr<aiservices::AIEnhancerServices> weakService = m_service;
    m_service->launchJob([weakService, weak] {
        auto service = weakService.lock();
        if (!service)
            return;
        service->start([weak](foundation::KOServicesOutcome<std::shared_ptr<gfx::Image>> result) {
            if (auto self = weak.lock())
                self->handleEnhanceResult(std::move(result));
        });
    });
}

// Receives the outcome of the first attempt and of retries. Success swaps in the result and
// enables comparing, a cancellation closes the page silently, and other failures stay on the page
// with a message.
void EnhancerViewController::handleEnhanceResult(
    foundation::KOServicesOutcome<std::shared_ptr<gfx::Image>> result) {
    auto page = m_networkStatus.lock();
    if (result) {
        // From here on save passes on the enhanced picture. originalImage is left alone, as the
        // comparison still needs it.
        image = *result;
        if (imagesView)
            imagesView->setImages(EnhancerComparedView::Images{*result, originalImage});
        if (page)
            page->dismiss(false);
        const auto& indicator = comparedIndicatorView();
        indicator->setHidden(false);
        if (imagesView) {
            // The view takes over the indicator's current position before both are seen together,
            // so the line and the edge of the picture agree from the start.
            imagesView->setProgress(indicator->progress());
            imagesView->updateMask();
        }
        if (compareButton)
            compareButton->setHidden(false);
        return;
    }
    if (compareButton)
        compareButton->setHidden(true);
    const auto& error = result.error();
    using Case = foundation::KOServicesError::Case;
    // A cancellation is the user's own choice or a deliberate stop, so no error is shown.
    if (error && error->errorCase() == Case::cancel) {
        if (page)
            page->dismiss(false);
        return;
    }
    if (!page)
        return;
    // A failure of another kind (neither result nor error) cannot be retried either: the page must
    // not stay loading for ever.
    // Only a time-out offers to try again; the words say what failed.
    page->status = error && error->errorCase() == Case::timeout ? foundation::NetworkStatus::Timeout
                                                                : foundation::NetworkStatus::Unavailable;
    page->message = failureMessage(error, foundation::AppConfig::shared().isReachable());
    // The page still carries the animation set by showLoading, which must go now that nothing is
    // running; a retry sets it again.
    page->animation.reset();
    page->updateStatus();
}

void EnhancerViewController::splitMoved(double progress) {
    if (!imagesView)
        return;
    imagesView->setProgress(progress);
    imagesView->updateMask();
}

// Shows the whole original while the compare button is held: progress 1.0 moves the split to the
// right edge. The indicator's own progress is not changed, so showCompared can return to the
// earlier split.
void EnhancerViewController::hideCompared() {
    comparedIndicatorView()->setHidden(true);
    if (!imagesView)
        return;
    imagesView->setProgress(1.0);
    imagesView->updateMask();
}

// Restores the split from the indicator. If it stood at 0.3 before the button was pressed, it is
// back at 0.3 on release.
void EnhancerViewController::showCompared() {
    const auto& indicator = comparedIndicatorView();
    indicator->setHidden(false);
    if (!imagesView)
        return;
    imagesView->setProgress(indicator->progress());
    imagesView->updateMask();
}

// Passes on whatever image currently holds, which is the result after a success and the input
// before it. The save page is pushed before doneHandle runs, and doneHandle is optional.
void EnhancerViewController::save() {
    foundation::EventAnalytics::track(foundation::SaveClick{"Enhance_Save"});
    pushSavePage(*this, image, foundation::OperationEntry::enhance);
    if (doneHandle)
        doneHandle(*this, image);
}

// Only presents the question; this method itself neither cancels the request nor leaves the
// screen.
void EnhancerViewController::shouldClose() {
    using foundation::LanguageUtil;
    present(foundation::DiscardAlert::make(
                *this, LanguageUtil::stringWithKey("discard_title"), LanguageUtil::stringWithKey("cancel"),
                LanguageUtil::stringWithKey("text_discard"), ui::AlertController::Style::Alert),
            true);
}

} // namespace ai
