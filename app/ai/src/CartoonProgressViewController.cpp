/*
 * Runs the waiting page: two timed texts, then the cartoon service, then the cutting out of the
 * cartoon with a mask, and at the end the completion with all three images before the page
 * dismisses itself. The steps move between the main queue, the service's job and a background
 * queue, and their callbacks hold the page weakly, so nothing is handed over once it is gone.
 * Failures end in handleFailure, which covers the page with a result page; after a timeout the
 * user can start the whole sequence again from there.
 */
#include <ai/CartoonProgressViewController.h>
#include <ai/CartoonResultViewController.h>
#include <ai/shared/FailureMessage.h>

#include <aiservices/CartoonProfileServices.h>

#include <cutout/CoreMLManager.h>

#include <foundation/AppConfig.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/ImageUtilities.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ads/GADManager.h>

#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/ModalPresentationStyle.h>

#include <gfx/Image.h>

#include <core/DispatchQueue.h>
#include <core/Logger.h>

namespace ai {

std::shared_ptr<CartoonProgressViewController>
CartoonProgressViewController::show(ui::ViewController& from, Image image, std::optional<std::string> style,
                                    Complete complete, Environment environment) {
    auto page = ui::make<CartoonProgressViewController>(std::move(environment));
    page->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    page->image = std::move(image);
    page->style = std::move(style);
    page->complete = std::move(complete);
    // Presenting comes last because it can load the view, and viewDidLoad starts the sequence that
    // goes on to use the image and the style.
    from.present(page, true);
    return page;
}

CartoonProgressViewController::CartoonProgressViewController()
    : CartoonProgressViewController(Environment{}) {}

// An environment may leave out either part: a missing service is replaced here, a missing mask
// source only when coreMLManager first needs it.
CartoonProgressViewController::CartoonProgressViewController(Environment environment)
    : m_service(environment.service ? std::move(environment.service)
                                    : std::make_shared<aiservices::CartoonProfileServices>()),
      m_maskSource(std::move(environment.maskSource)) {
    setInterfaceName("CartoonProgressViewController");
}

CartoonProgressViewController::~CartoonProgressViewController() {
    foundation::GADManager::removeBanners(m_adBannerView);
}

// Made on first use and then kept, so a repeated attempt on the same page works with the same
// manager.
cutout::CoreMLManager& CartoonProgressViewController::coreMLManager() {
    if (!m_coreMLManager) {
        m_coreMLManager = m_maskSource ? std::make_shared<cutout::CoreMLManager>(m_maskSource)
                                       : std::make_shared<cutout::CoreMLManager>();
    }
    return *m_coreMLManager;
}

void CartoonProgressViewController::viewDidLoad() {
    BaseController::viewDidLoad();
    startSequence();
    refreshAdBanner();
}

void CartoonProgressViewController::viewWillAppear(bool animated) {
    BaseController::viewWillAppear(animated);
    foundation::EventAnalytics::track(foundation::CartoonPV{"ProcessPage"});
}

// Only the service is cancelled. Timers still waiting are left to run out; they do nothing once
// the page has been released.
void CartoonProgressViewController::close() {
    m_service->cancel();
    dismiss(true);
}

void CartoonProgressViewController::showText(const char* key, const char* emoji) {
    if (messageLabel)
        messageLabel->setText(foundation::LanguageUtil::stringWithKey(key) + emoji);
}

// The request goes out two text intervals after this call. Each run takes a new number and its
// timers compare it: if a timer started with 1 fires when m_sequence is 2, it returns, so an older
// run cannot change the text or send a second request.
void CartoonProgressViewController::startSequence() {
    const int sequence = ++m_sequence;
    showText("cartoon_loading_desc1", "\U0001F60D");
    // On a retry this also replaces the face that the earlier attempt may have left in the
    // picture.
    if (imageView)
        imageView->setImage(ui::ImageAssets::named("cartoon_placeholder"));
    auto weak = weakAs<CartoonProgressViewController>();
    core::DispatchQueue::main().asyncAfter(kTextInterval, [weak, sequence] {
        auto self = weak.lock();
        if (!self || self->m_sequence != sequence)
            return;
        self->showText("cartoon_loading_desc2", "\U0001F389");
        core::DispatchQueue::main().asyncAfter(kTextInterval, [weak, sequence] {
            auto self = weak.lock();
            if (self && self->m_sequence == sequence)
                self->request();
        });
    });
}

// A missing photo or style is reported as if nothing had been detected, without asking the
// service, so the user is offered another photo.
void CartoonProgressViewController::request() {
    if (!image || !style) {
        handleFailure(
            foundation::KOServicesError::inputEmpty(foundation::KOServicesError::InputEmpty::detect));
        return;
    }
    showText("cartoon_loading_desc3", "\U0001F381");
    auto weak = weakAs<CartoonProgressViewController>();
    // The job refers to its own service weakly, so a job that the service still holds cannot keep
    // it alive. The photo and the style name are copied in, and the job does not read the page's
    // fields.
    std::weak_ptr<aiservices::CartoonProfileServices> weakService = m_service;
    m_service->launchJob([weakService, weak, photo = image, styleName = *style] {
        auto service = weakService.lock();
        if (!service)
            return;
        // The first callback shows the face while the cartoon is still being made; the second ends
        // the request either way. Both use the page directly, without the move to the main queue
        // that cutOut makes, so they rely on being called there.
        service->start(
            photo,
            [weak](Image face) {
                auto self = weak.lock();
                if (self && self->imageView)
                    self->imageView->setImage(std::move(face));
            },
            styleName,
            [weak](foundation::KOServicesOutcome<Image> cartoon) {
                auto self = weak.lock();
                if (!self)
                    return;
                if (cartoon)
                    self->cutOut(std::move(*cartoon));
                else
                    self->handleFailure(cartoon.error());
            });
    });
}

// The cartoon is shown at once, before its mask exists, so the user sees it while the segmentation
// runs.
void CartoonProgressViewController::cutOut(Image cartoon) {
    if (imageView)
        imageView->setImage(cartoon);
    auto weak = weakAs<CartoonProgressViewController>();
    // Called only to fill m_coreMLManager; the copy taken next would be null without it. The
    // background block then works with that copy and leaves the member alone.
    coreMLManager();
    // The request holds the holder, not the page: a page closed meanwhile hands nothing over.
    std::shared_ptr<cutout::CoreMLManager> manager = m_coreMLManager;
    core::DispatchQueue::global().async([weak, manager, cartoon] {
        manager->requestMask(cartoon, true, [weak, cartoon](Image mask) {
            foundation::EventAnalytics::track(foundation::CartoonProcess{"AICutout"});
            // Made on the segmentation's thread; the page is looked at only on the main queue.
            Image cutout = mask ? foundation::ImageUtilities::masked(cartoon, *mask) : nullptr;
            if (mask && !cutout)
                core::Logger::error("The cartoon could not be cut out with its mask");
            core::DispatchQueue::main().async([weak, cartoon, cutout, mask] {
                auto self = weak.lock();
                // Without a mask the page stays with the cartoon shown until the user closes it.
                if (!self || !mask || !cutout || !self->complete)
                    return;
                self->complete(cartoon, cutout, mask);
                self->dismiss(true);
            });
        });
    });
}

// Picks the page that covers this one. If nothing was detected, its action closes the waiting
// page, which leads back to whatever presented it; after a timeout the action starts over. Any
// other error, or none at all, gets a page without an action, so close is the way out.
void CartoonProgressViewController::handleFailure(std::optional<foundation::KOServicesError> error) {
    using Case = foundation::KOServicesError::Case;
    auto weak = weakAs<CartoonProgressViewController>();
    if (error &&
        *error == foundation::KOServicesError::inputEmpty(foundation::KOServicesError::InputEmpty::detect)) {
        CartoonResultViewController::show(*this, CartoonHandleStatus::detectEmpty,
                                          [weak](CartoonResultViewController&) {
                                              if (auto self = weak.lock())
                                                  self->dismiss(true);
                                          });
        return;
    }
    if (error && error->errorCase() == Case::timeout) {
        CartoonResultViewController::show(*this, CartoonHandleStatus::networkTimeout,
                                          [weak](CartoonResultViewController& page) {
                                              // The cover has to go first, or the restarted texts
                                              // would run behind it.
                                              page.remove();
                                              if (auto self = weak.lock())
                                                  self->startSequence();
                                          });
        return;
    }
    // No completion is needed, because this type hides the action button. The text set below has
    // to come after this call, as viewDidLoad of the new page writes its own message.
    auto page = CartoonResultViewController::show(*this, CartoonHandleStatus::networkUnavailable, {});
    // That page says "no network"; with a network, what failed is the service.
    if (page && page->messageLabel && foundation::AppConfig::shared().isReachable())
        page->messageLabel->setText(failureMessage(error, true));
}

} // namespace ai
