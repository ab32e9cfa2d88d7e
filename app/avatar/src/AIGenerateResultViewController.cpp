/*
 * Runs the result screen for generated avatars: a preview of results, buttons for saving, prompt
 * editing and photo replacement, and a child controller listing styles. Button and preview events
 * go to the presenter, which is also the preview's data source and the style list's delegate; the
 * presenter drives the screen back through the view methods in the second half. Work that was
 * interrupted is tracked by one flag, which decides on the next appearance whether the presenter
 * resumes its request or only hands over its pending task.
 */
#include <avatar/AIAvatarCropViewController.h>
#include <avatar/AIAvatarProgressViewController.h>
#include <avatar/AIAvatarResultPresent.h>
#include <avatar/AIGenerateResultViewController.h>
#include <avatar/AvatarListViewController.h>
#include <avatar/MakeAvatarPromptEditPage.h>

#include <ai/AIAvatarResultViewController.h>
#include <ai/MakeGradientLayer.h>
#include <ai/shared/AIGenerateProgressViewController.h>
#include <ai/shared/AIPromptEditViewController.h>

#include <panels/TemplateMenuView.h>

#include <photos/PhotoPickerViewController.h>
#include <photos/PreviewResultView.h>
#include <photos/SampleType.h>
#include <photos/SaveResultViewController.h>

#include <cutout/CutoutPreviewController.h>

#include <foundation/AlertViewController.h>
#include <foundation/ColorUtilities.h>
#include <foundation/DiscardAlert.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/LanguageUtil.h>
#include <foundation/NetworkImageView.h>

#include <components/HelpTipsViewController.h>

#include <ui/AlertAction.h>
#include <ui/AlertController.h>
#include <ui/Application.h>
#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/CollectionViewCell.h>
#include <ui/Constraint.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/GradientLayer.h>
#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/NavigationController.h>

#include <core/DispatchQueue.h>
#include <core/Notification.h>
#include <core/UpperCased.h>

#include <algorithm>
#include <cctype>

namespace avatar {

namespace {

constexpr double kMidHeightExtra = 86;
constexpr double kMinHeightGap = 24;
constexpr double kPromptBorderWidth = 2;
constexpr double kReplaceTipInset = 55;
// Horizontal tip offset used when the first style cell can't be found, so there is no cell width
// to halve.
constexpr double kMoreStyleTipFallback = 50;

std::string text(const char* key) {
    return foundation::LanguageUtil::stringWithKey(key);
}

// Accepts a null button, so callers can pass a button that was never connected and get false.
bool isVisible(const std::shared_ptr<ui::Button>& button) {
    return button && !button->isHidden();
}

} // namespace

AIGenerateResultViewController::AIGenerateResultViewController(std::shared_ptr<AIAvatarResultPresent> present)
    : m_present(std::move(present)), m_avatarListVC(ui::make<AvatarListViewController>()) {
    setInterfaceName("AIGenerateResultViewController");
}

AIGenerateResultViewController::~AIGenerateResultViewController() = default;

// Created on first use because viewDidLoad, layout and trait changes all reach for it. The first
// call fixes the starting colours from the style current at that moment; later style changes
// recolour the same layer.
const std::shared_ptr<ui::GradientLayer>& AIGenerateResultViewController::gradientLayer() {
    if (!m_gradientLayer)
        m_gradientLayer = ai::makeGradientLayer(traitCollection().userInterfaceStyle);
    return m_gradientLayer;
}

// Picks one concrete colour for the style in force at the time of the call, so it must be called
// again whenever the style changes. That is why both viewDidLoad and traitCollectionDidChange use
// it.
void AIGenerateResultViewController::applyPromptButtonBorder() {
    if (!promptButton)
        return;
    const bool dark = traitCollection().userInterfaceStyle == gfx::UserInterfaceStyle::Dark;
    promptButton->layer()->setBorderColor(dark ? gfx::Color::grey(0.98)
                                               : foundation::ColorUtilities::mainColor());
}

void AIGenerateResultViewController::viewDidLoad() {
    foundation::BaseController::viewDidLoad();
    m_present->logPageEvent();

    // Index 0 puts the gradient beneath the other sublayers, so it acts as the background.
    view()->layer()->insertSublayer(gradientLayer(), 0);

    if (saveButton)
        saveButton->setTitle(core::upperCased(text("save")), ui::ControlState::Normal);
    if (promptButton) {
        promptButton->setTitle(text("text_prompt"), ui::ControlState::Normal);
        promptButton->layer()->setBorderWidth(kPromptBorderWidth);
        applyPromptButtonBorder();
        promptButton->layer()->setCornerRadius(kButtonCornerRadius);
        promptButton->setBackgroundColor(
            foundation::ColorUtilities::dynamic(gfx::Color::grey(0.98), gfx::Color::white()));
    }
    for (const auto& button : {changePhotoButton, fullWidthChangePhotoButton}) {
        if (!button)
            continue;
        button->setTitle(text("text_replace"), ui::ControlState::Normal);
        button->layer()->setCornerRadius(kButtonCornerRadius);
    }

    auto weak = weakAs<AIGenerateResultViewController>();
    if (preview) {
        // The delegate and data source are set before the first reload, since the reload draws its
        // content from the presenter. Passing no index leaves the selection unspecified.
        preview->delegate = weak;
        preview->dataSource = m_present;
        preview->reloadData(std::nullopt);
        if (preview->compareButton) {
            preview->compareButton->addTarget(*this, &AIGenerateResultViewController::comparedButtonTouchDown,
                                              ui::ControlEvent::TouchDown);
            // Lifting the finger inside, lifting it outside and a cancelled touch all end the
            // comparison. Without any one of them, a press that finished that way would never
            // reach compareEnded.
            for (auto event : {ui::ControlEvent::TouchUpInside, ui::ControlEvent::TouchUpOutside,
                               ui::ControlEvent::TouchCancel}) {
                preview->compareButton->addTarget(
                    *this, &AIGenerateResultViewController::comparedButtonTouchEnd, event);
            }
        }
    }

    // The child is added, its view inserted, and only then is it told that the move is complete,
    // which is the usual containment order. The delegate is set before the list is loaded.
    addChild(m_avatarListVC);
    m_avatarListVC->view()->setFrame(view()->bounds());
    view()->addSubview(m_avatarListVC->view());
    m_avatarListVC->didMove(this);
    m_avatarListVC->setDelegate(m_present);
    m_avatarListVC->reloadData();

    // Setting the screen configures it.
    std::shared_ptr<ai::AIGenerateResultView> screen = sharedAs<AIGenerateResultViewController>();
    // This comes after the preview and the style list are wired up, because the presenter may call
    // the screen's methods from here on and those use both.
    m_present->setView(screen);

    // Deferred to a later main queue turn, so that viewDidLoad has returned first. The tips are
    // placed from button sizes and shown over this controller, neither of which is ready while the
    // view is still loading.
    core::DispatchQueue::main().async([weak] {
        if (auto self = weak.lock())
            self->m_present->showGuides(kGuideKey);
    });

    auto& center = core::NotificationCenter::defaultCenter();
    // Going to the background stops automatic requests and raises the resume flag; becoming active
    // again resumes the request only when the flag is up. The flag is shared with the photo picker
    // and the full-screen preview, and viewDidAppear lowers it.
    m_didEnterBackground = center.addObserver(ui::Application::didEnterBackgroundNotification,
                                              [weak](const core::Notification&) {
                                                  auto self = weak.lock();
                                                  if (!self)
                                                      return;
                                                  self->m_canResumeGenerate = true;
                                                  self->m_present->setAutoStartRequest(false);
                                              });
    m_didBecomeActive =
        center.addObserver(ui::Application::didBecomeActiveNotification, [weak](const core::Notification&) {
            auto self = weak.lock();
            if (self && self->m_canResumeGenerate)
                self->m_present->resumeRequest();
        });
}

// Chooses between two ways of catching up after the screen was covered. With the flag raised the
// presenter resumes its request; otherwise its pending task is taken. Either call may return index
// paths of styles whose cells need redrawing.
void AIGenerateResultViewController::viewDidAppear(bool animated) {
    foundation::BaseController::viewDidAppear(animated);
    if (m_canResumeGenerate) {
        reloadStyleItems(m_present->resumeRequest());
        m_canResumeGenerate = false;
    } else {
        reloadStyleItems(m_present->takePendingTask());
    }
}

void AIGenerateResultViewController::viewDidLayoutSubviews() {
    foundation::BaseController::viewDidLayoutSubviews();
    const auto bounds = view()->bounds();
    gradientLayer()->setFrame({0, 0, bounds.width(), bounds.height()});
    if (preview)
        preview->setNeedsLayout();

    // Read before the new minimum is set below, because the comparison at the end needs the old
    // value to tell whether the list is resting at its lowest position.
    const double previousMin = m_avatarListVC->minHeight();
    if (preview && preview->superview()) {
        // The frame is converted from its superview to this controller's view, since the heights
        // are measured from the bottom of that view. With a view 800 high and a preview ending at
        // 500, the middle height is 800 - 500 + 86 = 386.
        const auto frame = preview->superview()->convert(preview->frame(), view().get());
        m_avatarListVC->setMidHeight(bounds.height() - frame.maxY() + kMidHeightExtra);
    }
    if (buttonContainerView && buttonContainerView->superview()) {
        const auto frame =
            buttonContainerView->superview()->convert(buttonContainerView->frame(), view().get());
        // Keeps the collapsed list below the buttons with a gap of 24. In a view 800 high with the
        // container ending at 700, the minimum height is 800 - 700 - 24 = 76.
        m_avatarListVC->setMinHeight(bounds.height() - frame.maxY() - kMinHeightGap);
    }
    // Moves the list only if it was sitting exactly at the old minimum. A list that is opened to
    // another height keeps it, so a layout pass doesn't collapse it under the user.
    if (m_avatarListVC->heightConstraint && m_avatarListVC->heightConstraint->constant() == previousMin)
        m_avatarListVC->heightConstraint->setConstant(m_avatarListVC->minHeight());
    m_avatarListVC->view()->setFrame(bounds);
}

void AIGenerateResultViewController::traitCollectionDidChange(const ui::TraitCollection& previous) {
    foundation::BaseController::traitCollectionDidChange(previous);
    ai::setGradientColors(*gradientLayer(), traitCollection().userInterfaceStyle);
    applyPromptButtonBorder();
}

// No value and an empty list both mean that nothing changed, so the style list is left alone.
void AIGenerateResultViewController::reloadStyleItems(
    const std::optional<std::vector<ui::IndexPath>>& indexPaths) {
    if (indexPaths && !indexPaths->empty())
        m_avatarListVC->reloadItems(*indexPaths);
}

// Called before the screen is covered by the save page, the prompt editor or the photo picker, so
// that the affected style cells are redrawn before leaving.
void AIGenerateResultViewController::flushPendingTask() {
    reloadStyleItems(m_present->takePendingTask());
}

// ---- Actions
// -----------------------------------------------------------------------------------------------

void AIGenerateResultViewController::back() {
    // Automatic requests are held off while the alert is up. The handler given to the alert
    // resumes them, and it holds the presenter weakly so that the alert can't keep it alive.
    m_present->setAutoStartRequest(false);
    std::weak_ptr<AIAvatarResultPresent> weakPresent = m_present;
    present(foundation::DiscardAlert::make(*this, text("discard_title_edit"), text("cancel"),
                                           text("text_exit"), ui::AlertController::Style::ActionSheet,
                                           [weakPresent] {
                                               if (auto present = weakPresent.lock())
                                                   present->resumeRequest();
                                           }),
            true);
}

void AIGenerateResultViewController::saveButtonClick() {
    if (!preview)
        return;
    // Without a loaded image for the current result there is nothing to save, so the tap ends here
    // before any pending task is taken or event logged.
    auto image = preview->image(preview->currentIndex);
    if (!image)
        return;
    flushPendingTask();
    m_present->logSaveEvent();
    auto* navigation = navigationController();
    if (!navigation)
        return;
    auto page = ui::make<photos::SaveResultViewController>();
    page->setFrom(m_present->pageFrom());
    page->setImage(std::move(image));
    // The save page reads the template list entry behind the style.
    if (const auto& selected = m_present->selectedAvatar())
        page->data = selected->originalData;
    navigation->pushViewController(page, true);
}

void AIGenerateResultViewController::editPromptButtonClick() {
    m_present->editPrompt(0);
}

void AIGenerateResultViewController::changePhotoButtonClick() {
    m_present->replacePhoto(0);
}

void AIGenerateResultViewController::comparedButtonTouchDown() {
    m_present->compareBegan();
}

void AIGenerateResultViewController::comparedButtonTouchEnd() {
    m_present->compareEnded();
}

// ---- The presenter's screen
// --------------------------------------------------------------------------------

void AIGenerateResultViewController::setAspectRatio(double ratio) {
    if (preview)
        preview->setContentAspectRatio(ratio);
}

// The list of addresses is ignored: the preview asks its data source, the presenter, for the
// results, so the presenter must have updated its own state before calling this. Only the index to
// select is passed on.
void AIGenerateResultViewController::reloadResults(const std::vector<std::string>&,
                                                   std::optional<int> selectedIndex) {
    if (preview)
        preview->reloadData(selectedIndex);
}

void AIGenerateResultViewController::setResultStatus(photos::ResultImageStatus status, int index) {
    if (preview)
        preview->setStatus(status, index);
}

void AIGenerateResultViewController::setResultURL(std::optional<std::string> url, int index) {
    if (preview)
        preview->setURL(std::move(url), index);
}

void AIGenerateResultViewController::showProgress(Image image, std::vector<std::string> messages,
                                                  Action adFinished, Action cancel) {
    // Only one progress page is shown at a time. While one is alive, a second call is dropped
    // along with its messages and callbacks. The page is held weakly, so one that has gone away by
    // itself no longer blocks the next.
    if (m_loadingVC.lock())
        return;
    m_loadingVC = ai::AIGenerateProgressViewController::show(*this, std::move(image), std::move(messages),
                                                             std::move(adFinished), std::move(cancel));
}

void AIGenerateResultViewController::hideProgress() {
    auto page = m_loadingVC.lock();
    if (!page)
        return;
    // Cleared before the page is told to leave, so a progress page requested during the departure
    // isn't rejected as a duplicate, and a second hide does nothing.
    m_loadingVC.reset();
    page->leave();
}

void AIGenerateResultViewController::showError(const foundation::KOServicesError& error) {
    // The kind of error decides which page appears. Errors that allow another try get a page with
    // retry and cancel handlers, both holding the presenter weakly; others get a page with empty
    // handlers. The style list collapses in both cases.
    if (ai::AIPromptEditViewController::canTryAgain(error)) {
        std::weak_ptr<AIAvatarResultPresent> weak = m_present;
        ai::AIAvatarResultViewController::show(
            *this, true,
            [weak] {
                // A new job on the client's stored request.
                if (auto present = weak.lock())
                    present->retry();
            },
            [weak] {
                if (auto present = weak.lock())
                    present->cancel();
            });
    } else {
        ai::AIAvatarResultViewController::show(*this, false, {}, {});
    }
    m_avatarListVC->collapse(true);
}

void AIGenerateResultViewController::showResults(const std::vector<std::string>&,
                                                 std::optional<int> selectedIndex) {
    if (preview)
        preview->reloadData(selectedIndex);
    m_avatarListVC->collapse(true);
    m_present->showGuides(kGuideKey);
}

// The two image views are given opposite hidden states, so the original replaces the result rather
// than covering it.
void AIGenerateResultViewController::showOriginal(bool shown) {
    if (!preview)
        return;
    if (preview->originalImageView)
        preview->originalImageView->setHidden(!shown);
    if (preview->imageView)
        preview->imageView->setHidden(shown);
}

void AIGenerateResultViewController::setOriginalImage(Image image) {
    if (preview && preview->originalImageView)
        preview->originalImageView->setImage(std::move(image));
}

// The two photo buttons stand in for each other. When prompt editing is hidden, the prompt button
// and the narrow photo button disappear and the full-width one shows; when it is available, the
// reverse holds.
void AIGenerateResultViewController::setPromptEditingHidden(bool hidden) {
    if (promptButton)
        promptButton->setHidden(hidden);
    if (changePhotoButton)
        changePhotoButton->setHidden(hidden);
    if (fullWidthChangePhotoButton)
        fullWidthChangePhotoButton->setHidden(!hidden);
}

void AIGenerateResultViewController::showAvatarPromptEditor(
    Image image, std::optional<std::string> originalImagePath, std::optional<std::string> prompt,
    std::optional<AvatarGender> gender, std::string avatarID, bool isHairStyle, int aspectRatioIndex,
    PromptChanged promptChanged, AvatarPromptComplete complete) {
    flushPendingTask();
    m_avatarListVC->reloadData();
    auto page = makeAvatarPromptEditPage(std::move(image), std::move(originalImagePath), std::move(prompt),
                                         gender, std::move(avatarID), isHairStyle, aspectRatioIndex);
    // The page reports three values but the caller wants only the image addresses, so the wrapper
    // drops the two strings. With no handler given, the page's own is left as it was.
    if (complete) {
        page->complete = [complete = std::move(complete)](std::vector<std::string> imageURLs, std::string,
                                                          std::string) { complete(std::move(imageURLs)); };
    }
    page->promptChanged = std::move(promptChanged);
    page->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    present(page, true);
}

// Pushes the photo picker, then the crop page on top of it, and comes back here once generation
// completes. The arguments are captured by the picker's handler, because they are needed only
// after a photo has been chosen.
void AIGenerateResultViewController::changePhoto(std::optional<std::string> prompt, bool needFace,
                                                 bool isHairStyle, std::string avatarID,
                                                 PhotoChanged complete) {
    using foundation::EventAnalytics;
    // The flow started here is matched by an end call of the same kind if the picker finishes
    // without a photo, so both branches must test the same hair style value.
    if (isHairStyle) {
        EventAnalytics::track(foundation::HairOpen{"HairOpen"});
        EventAnalytics::startHairPVFlow();
    } else {
        EventAnalytics::track(foundation::AvatarOpen{"AvatarOpen"});
        EventAnalytics::startAvatarPVFlow();
    }
    auto picker = ui::make<photos::PhotoPickerViewController>();
    picker->sampleType = photos::SampleType::avatar;
    picker->from = isHairStyle ? foundation::OperationEntry::hairstyle : foundation::OperationEntry::avatar;
    picker->needFace = needFace;
    picker->isAIAvatar = true;
    picker->setCanPopByGestureRecognizer(false);

    auto weak = weakAs<AIGenerateResultViewController>();
    picker->avatarPickerComplete = [weak, prompt = std::move(prompt), needFace, isHairStyle,
                                    avatarID = std::move(avatarID), complete = std::move(complete)](
                                       photos::PhotoPickerViewController&, Image photo,
                                       std::optional<gfx::Rect> faceRect) {
        auto self = weak.lock();
        if (!self)
            return;
        // A null photo means that nothing was picked. Raising the flag makes the next
        // viewDidAppear resume the request instead of just taking the pending task.
        if (!photo) {
            if (isHairStyle)
                foundation::EventAnalytics::endHairPVFlow();
            else
                foundation::EventAnalytics::endAvatarPVFlow();
            self->m_canResumeGenerate = true;
            return;
        }
        auto* navigation = self->navigationController();
        if (!navigation)
            return;
        auto crop = AIAvatarCropViewController::push(*navigation, std::move(photo), avatarID, prompt,
                                                     faceRect, isHairStyle);
        crop->needFace = needFace;
        crop->logReplace = true;
        crop->generateComplete = [weak, complete](AIAvatarProgressViewController& progress,
                                                  std::vector<std::string> urls, Image cropped,
                                                  std::optional<std::string> originalImagePath,
                                                  int aspectRatioIndex) {
            // The result is delivered before the progress page closes and before this controller
            // is looked up, so the caller gets it even if this screen has since been destroyed.
            if (complete)
                complete(std::move(urls), std::move(cropped), std::move(originalImagePath), aspectRatioIndex);
            progress.close();
            auto self = weak.lock();
            if (!self)
                return;
            // Returns straight to this screen, removing the picker and crop pages from the stack
            // in one step without animation.
            if (auto* navigation = self->navigationController())
                navigation->popToViewController(*self, false);
        };
    };
    flushPendingTask();
    if (auto* navigation = navigationController())
        navigation->pushViewController(picker, true);
}

// Builds one tip for each requested guide whose target exists, in the fixed order replace, prompt,
// more styles, whatever the order of the input.
void AIGenerateResultViewController::showAvatarGuides(std::vector<AvatarGuideType> types) {
    const auto has = [&types](AvatarGuideType type) {
        return std::find(types.begin(), types.end(), type) != types.end();
    };
    std::vector<HelpTipsItem> items;
    if (has(AvatarGuideType::replace)) {
        if (isVisible(changePhotoButton)) {
            // Shifts the tip left of the button's centre. A button 150 wide gives 150 * 0.5 - 55 =
            // 20, while the full-width button below uses its plain centre.
            items.emplace_back(gfx::Point{changePhotoButton->bounds().width() * 0.5 - kReplaceTipInset,
                                          kGuideVerticalOffset},
                               HelpTipsLocation::bottomRight, changePhotoButton, text("guid_avatar_replace"),
                               std::nullopt);
        } else if (isVisible(fullWidthChangePhotoButton)) {
            items.emplace_back(
                gfx::Point{fullWidthChangePhotoButton->bounds().width() * 0.5, kGuideVerticalOffset},
                HelpTipsLocation::bottomRight, fullWidthChangePhotoButton, text("guid_avatar_replace"),
                std::nullopt);
        }
    }
    if (has(AvatarGuideType::prompt) && promptButton) {
        items.emplace_back(gfx::Point{promptButton->bounds().width() * 0.5, kGuideVerticalOffset},
                           HelpTipsLocation::bottomLeft, promptButton, text("guid_edit_prompt"),
                           std::nullopt);
    }
    if (has(AvatarGuideType::moreStyle) && m_avatarListVC->menuView) {
        std::shared_ptr<ui::View> target = m_avatarListVC->menuView;
        double offset = kMoreStyleTipFallback;
        const auto& strip = m_avatarListVC->menuView->collectionView();
        // The tip points at the first style cell when the list can supply it. A cell that isn't
        // currently displayed comes back null, and the tip then falls back to the whole menu view
        // with the fixed offset.
        if (auto* cell = strip ? strip->cellForItem(ui::IndexPath::forItem(0, 0)) : nullptr) {
            target = cell->sharedAs<ui::View>();
            offset = cell->bounds().width() * 0.5;
        }
        items.emplace_back(gfx::Point{offset, kGuideVerticalOffset}, HelpTipsLocation::bottomLeft, target,
                           text("guid_other_avatar"), std::nullopt);
    }
    // Guides can be requested while their targets are absent or hidden, so an empty list is
    // expected and no tips page is opened for it.
    if (items.empty())
        return;
    HelpTipsViewController::show(std::move(items), *this, {});
}

void AIGenerateResultViewController::showNoFaceAlert() {
    foundation::AlertViewController::showNoFace(*this, {});
}

void AIGenerateResultViewController::showTryAgainAlert(Action onRetry) {
    foundation::AlertViewController::showTryAgain(*this, std::move(onRetry));
}

void AIGenerateResultViewController::reloadStyleList() {
    m_avatarListVC->reloadData();
}

// ---- The preview's delegate
// --------------------------------------------------------------------------------

void AIGenerateResultViewController::showPreview(photos::PreviewResultView& view, int) {
    // The image comes from the view's current index, not from the index passed in. If it hasn't
    // loaded, the method stops before touching the automatic requests.
    auto image = view.image(view.currentIndex);
    if (!image)
        return;
    m_present->setAutoStartRequest(false);
    auto page = ui::make<cutout::CutoutPreviewController>();
    page->setContentInsert(0);
    page->setOnlyScale(true);
    auto weak = weakAs<AIGenerateResultViewController>();
    // Closing the page raises the resume flag, which pairs with switching off automatic requests
    // above: the next viewDidAppear asks the presenter to resume.
    page->close = [weak] {
        if (auto self = weak.lock())
            self->m_canResumeGenerate = true;
    };
    page->setImage(std::move(image));
    page->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    present(page, true);
}

// The decision is left to the presenter, which receives the status as given, including when there
// is none.
bool AIGenerateResultViewController::shouldSelect(photos::PreviewResultView&, int index,
                                                  std::optional<photos::ResultImageStatus> status) {
    return m_present->shouldSelectResult(index, status);
}

} // namespace avatar
