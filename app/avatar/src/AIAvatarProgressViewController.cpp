/*
 * Shows a waiting page over a parent controller while an avatar or hairstyle request runs. Loading
 * the view starts both the request and a timed series of messages; the outcome then goes either to
 * the owner's closure or to a failure page that may offer another try. First requests and retries
 * come back through handleResult, which ignores them once m_closed is set. The input fields must
 * therefore be filled before the view is first asked for, as present does.
 */
#include <avatar/AIAvatarProgressViewController.h>

#include <ai/AIAvatarResultViewController.h>
#include <ai/shared/GeneratedAddresses.h>

#include <aiservices/AIAvatarServices.h>

#include <foundation/AppConfig.h>
#include <foundation/ChildPage.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ToastUtil.h>
#include <foundation/ads/GADManager.h>

#include <ui/ImageView.h>
#include <ui/Label.h>

#include <core/DispatchQueue.h>

namespace avatar {

namespace {

using foundation::KOServicesError;
using foundation::LanguageUtil;
using Results = foundation::KOServicesOutcome<aiservices::AIAvatarServices::DownloadedResults>;

} // namespace

std::shared_ptr<AIAvatarProgressViewController>
AIAvatarProgressViewController::present(ui::ViewController& parent, Image image,
                                        std::optional<std::string> originalImagePath,
                                        std::optional<AvatarGender> gender, std::optional<std::string> prompt,
                                        std::optional<std::string> avatarID, bool isHairStyle,
                                        int aspectRatioIndex, std::int64_t count, Complete complete) {
    // Offline, a toast is shown and no screen is made, so callers have to expect a null result.
    if (!foundation::AppConfig::shared().isReachable()) {
        foundation::ToastUtil::showNetworkUnavailable();
        return nullptr;
    }
    auto screen = ui::make<AIAvatarProgressViewController>();
    screen->complete = std::move(complete);
    screen->originalImagePath = std::move(originalImagePath);
    screen->image = std::move(image);
    screen->prompt = std::move(prompt);
    screen->gender = gender;
    screen->avatarID = std::move(avatarID);
    screen->count = count;
    screen->isHairStyle = isHairStyle;
    screen->aspectRatioIndex = aspectRatioIndex;
    // Makes close take the screen out of its parent as a child page instead of dismissing a
    // presentation.
    screen->isPresented = false;

    // Loading the view starts the generation.
    const auto& view = screen->view();
    // viewDidLoad runs inside this call and reads the image, prompt, style and count, so a field
    // assigned after it would miss the request.
    const auto& parentView = parent.view();
    view->setFrame(parentView->bounds());
    // A child first, so that its view entering the window brings its appearance calls.
    parent.addChild(screen);
    parentView->addSubview(view);
    screen->didMove(&parent);
    return screen;
}

// Returns a reference to one shared maker, so assigning through it changes the client of screens
// that have not yet asked for theirs. A screen that already holds a client keeps it.
AIAvatarProgressViewController::ServiceMaker& AIAvatarProgressViewController::serviceMaker() {
    static ServiceMaker maker = [] { return std::make_shared<aiservices::AIAvatarServices>(); };
    return maker;
}

AIAvatarProgressViewController::AIAvatarProgressViewController() {
    setInterfaceName("AIAvatarProgressViewController");
}

AIAvatarProgressViewController::~AIAvatarProgressViewController() {
    foundation::GADManager::removeBanners(m_adBannerView);
}

const std::shared_ptr<aiservices::AIAvatarServices>& AIAvatarProgressViewController::service() {
    // The client is made on first use and then kept, because tryAgain and closeAndRevoke must act
    // on the same client that sent the request. An empty maker falls back to the standard client.
    if (!m_service) {
        const auto& maker = serviceMaker();
        m_service = maker ? maker() : std::make_shared<aiservices::AIAvatarServices>();
    }
    return m_service;
}

void AIAvatarProgressViewController::viewDidLoad() {
    foundation::BaseController::viewDidLoad();
    if (imageView)
        imageView->setImage(image);
    refreshAdBanner();
    showMessage(LanguageUtil::stringWithKey("avatar_loading_desc1") + " \U0001F60D");
    startGeneration();
    startMessages();
}

void AIAvatarProgressViewController::viewWillAppear(bool animated) {
    foundation::BaseController::viewWillAppear(animated);
    const std::string content = "ProcessPage";
    if (isHairStyle)
        foundation::EventAnalytics::track(foundation::HairPV{content});
    else
        foundation::EventAnalytics::track(foundation::AvatarPV{content});
}

void AIAvatarProgressViewController::showMessage(std::string text) {
    if (messageLabel)
        messageLabel->setText(std::move(text));
}

void AIAvatarProgressViewController::startMessages() {
    showMessage(LanguageUtil::stringWithKey("avatar_loading_desc1") + " \U0001F60D");
    // The steps keep the screen until they have run.
    auto self = sharedAs<AIAvatarProgressViewController>();
    // The second text comes after one interval and the third after two, as the inner delay is
    // started from the outer step. The third then stays, since nothing further is scheduled.
    core::DispatchQueue::main().asyncAfter(kMessageInterval, [self] {
        self->showMessage(LanguageUtil::stringWithKey("avatar_loading_desc2") + " \U0001F389");
        core::DispatchQueue::main().asyncAfter(kMessageInterval, [self] {
            self->showMessage(LanguageUtil::stringWithKey("cartoon_loading_desc3") + "\U0001F381");
        });
    });
}

void AIAvatarProgressViewController::startGeneration() {
    if (!image || !prompt || !avatarID) {
        // Nothing to send: say so rather than wait for ever, once the screen is in place.
        auto weak = weakAs<AIAvatarProgressViewController>();
        // viewDidLoad calls this before present has added the screen to its parent, so the failure
        // page has to wait for a later turn of the main queue. The screen can be closed in
        // between, hence the second look at m_closed.
        core::DispatchQueue::main().async([weak] {
            if (auto self = weak.lock(); self && !self->m_closed)
                self->showFailure(std::nullopt);
        });
        return;
    }
    auto weak = weakAs<AIAvatarProgressViewController>();
    // The flag before the count is true when no path for the original image is known. The closure
    // holds the screen weakly, so a running request does not keep a closed screen alive.
    service()->request({image, originalImagePath}, promptWithGender(*prompt, gender), aspectRatioIndex,
                       *avatarID, isHairStyle, !originalImagePath.has_value(), count,
                       [weak](Results results, std::optional<std::string> imagePath) {
                           if (auto self = weak.lock())
                               self->handleResult(ai::generatedAddresses(std::move(results)),
                                                  std::move(imagePath));
                       });
}

void AIAvatarProgressViewController::handleResult(
    foundation::KOServicesOutcome<std::vector<std::string>> urls, std::optional<std::string> imagePath) {
    // A completion after the screen was closed changes nothing.
    if (m_closed)
        return;
    if (urls) {
        handleSuccess(std::move(*urls), std::move(imagePath));
        return;
    }
    showFailure(urls.error());
}

void AIAvatarProgressViewController::handleSuccess(std::vector<std::string> urls,
                                                   std::optional<std::string> path) {
    // Both fields are stored before the closure runs, so an owner that reads them from the screen
    // sees the new results. The closure's answer decides what happens next: true closes the page,
    // false leaves it up for the owner to handle.
    resultURLs = std::move(urls);
    originalImagePath = std::move(path);
    if (!complete)
        return;
    // The owner may let go of the screen from its closure.
    auto keepAlive = sharedAs<AIAvatarProgressViewController>();
    if (complete(*this, resultURLs, originalImagePath))
        close();
}

// Sorts failures into those worth repeating and the rest. A timeout gives true, for example, while
// a cancel falls to the default and gives false, as does a missing error.
bool AIAvatarProgressViewController::offersTryAgain(const std::optional<KOServicesError>& error) {
    if (!error)
        return false;
    switch (error->errorCase()) {
    case KOServicesError::Case::timeout:
    case KOServicesError::Case::uploadFailed:
    case KOServicesError::Case::serviceError:
    case KOServicesError::Case::outputEmpty:
        return true;
    default:
        return false;
    }
}

// A repeatable failure gets two ways on, another try or leaving, and leaving also revokes the
// task. Other failures get an empty retry closure and a plain close.
void AIAvatarProgressViewController::showFailure(std::optional<KOServicesError> error) {
    auto weak = weakAs<AIAvatarProgressViewController>();
    if (offersTryAgain(error)) {
        ai::AIAvatarResultViewController::show(
            *this, true,
            [weak] {
                if (auto self = weak.lock())
                    self->tryAgain();
            },
            [weak] {
                if (auto self = weak.lock())
                    self->closeAndRevoke();
            });
        return;
    }
    ai::AIAvatarResultViewController::show(*this, false, {}, [weak] {
        if (auto self = weak.lock())
            self->close();
    });
}

void AIAvatarProgressViewController::tryAgain() {
    auto weak = weakAs<AIAvatarProgressViewController>();
    // The retry goes through the existing client with the count that client holds. Its outcome
    // enters handleResult like the first one, so a second failure brings up the failure page
    // again.
    service()->regenerateForProgress(
        service()->count(), [weak](Results results, std::optional<std::string> imagePath) {
            if (auto self = weak.lock())
                self->handleResult(ai::generatedAddresses(std::move(results)), std::move(imagePath));
        });
}

void AIAvatarProgressViewController::back() {
    closeAndRevoke();
}

void AIAvatarProgressViewController::closeAndRevoke() {
    auto keepAlive = sharedAs<AIAvatarProgressViewController>();
    // Closing comes first so that m_closed is already set if revoking makes the client call back;
    // handleResult then drops that outcome. The local reference keeps the screen alive for the
    // call to service() after it has left its parent.
    close();
    service()->revokeTask(std::nullopt, {});
}

void AIAvatarProgressViewController::close() {
    auto keepAlive = sharedAs<AIAvatarProgressViewController>();
    // Set before the screen is taken down, so a completion arriving during the removal is ignored
    // as well.
    m_closed = true;
    if (isPresented) {
        dismiss(true);
        return;
    }
    foundation::ChildPage::remove(*this);
}

} // namespace avatar
