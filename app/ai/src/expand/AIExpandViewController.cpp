/*
 * Runs the expand page: the user shapes a canvas around a photo, the presenter sends both, and the
 * result becomes the photo for the next round. Two canvas views share one container, a fixed-shape
 * one for the slider and the set ratios and a free one. The presenter calls back with
 * showProcessing, then showStep and finishProcessing when a result arrives. Edits end in
 * canvasChanged, which hides the last result and checks again whether the canvas leaves anything
 * to expand. The last tab, slider factor and ratio are kept in the user defaults.
 */
#include <ai/AIRoutes.h>
#include <ai/expand/AIExpandAspectRatioView.h>
#include <ai/expand/AIExpandCustomResizeView.h>
#include <ai/expand/AIExpandPresent.h>
#include <ai/expand/AIExpandResizeView.h>
#include <ai/expand/AIExpandSegmentMenuView.h>
#include <ai/expand/AIExpandViewController.h>
#include <ai/expand/ExpandGeometry.h>
#include <ai/expand/ExpandResultCompareView.h>
#include <ai/shared/FailureMessage.h>

#include <aiservices/AIExpandService.h>

#include <components/HelpTipsItem.h>
#include <components/HelpTipsViewController.h>

#include <foundation/AppConfig.h>
#include <foundation/AspectSettingItemView.h>
#include <foundation/ColorUtilities.h>
#include <foundation/DiscardAlert.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/ExpandClick.h>
#include <foundation/FeatureCounters.h>
#include <foundation/LanguageUtil.h>
#include <foundation/NetworkStatusViewController.h>
#include <foundation/ProportionSliderView.h>
#include <foundation/ScreenFonts.h>
#include <foundation/SegmentSliderView.h>

#include <ui/AlertAction.h>
#include <ui/AlertController.h>
#include <ui/AssetImage.h>
#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/KeyframeAnimation.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/ModalPresentationStyle.h>
#include <ui/NavigationController.h>
#include <ui/ShapeLayer.h>

#include <gfx/Font.h>
#include <gfx/Image.h>
#include <gfx/SystemColor.h>

#include <core/DispatchQueue.h>
#include <core/Logger.h>
#include <core/NotificationCenter.h>
#include <core/UpperCased.h>
#include <core/UserDefaults.h>

#include <cmath>
#include <sstream>
#include <string>

namespace ai {

namespace {

using foundation::CanvasSetting;
using foundation::CanvasSettingType;

// A fixed-shape canvas of the photo's own shape shows the photo this much smaller, leaving a border.
constexpr double kRecommendedScale = 1.25;
// Aspects closer than this count as one shape: a photo of 1000 by 752 (1.3298) passes for 4:3
// (1.3333).
constexpr double kSameRatio = 0.01;
constexpr double kFlashDuration = 0.5;
constexpr double kMirrorDuration = 0.5;
constexpr double kMirrorPause = 1.0;
constexpr double kShakeDuration = 0.5;
constexpr gfx::Point kHistoryTipOffset{-20, 40};

core::UserDefaults& defaults() {
    return core::UserDefaults::standard();
}

std::string localized(std::string_view key) {
    return foundation::LanguageUtil::stringWithKey(key);
}

// Width over height; none unless both sides are positive.
std::optional<double> ratioOf(const std::shared_ptr<gfx::Image>& image) {
    if (!image)
        return std::nullopt;
    const auto size = image->size();
    if (size.width > 0 && size.height > 0)
        return size.width / size.height;
    return std::nullopt;
}

// The canvas shape an option stands for: a fixed ratio its aspect, the others what they carry.
double fixedRatio(const CanvasSetting& setting) {
    if (setting.type == CanvasSettingType::value)
        return setting.layoutAspect;
    // A setting that carries no custom value falls back to its layout aspect.
    return setting.customValue.value_or(setting.layoutAspect);
}

// The same, with `free` following the photo.
double settingRatio(const CanvasSetting& setting, double photoRatio) {
    return setting.type == CanvasSettingType::free ? photoRatio : fixedRatio(setting);
}

std::string describe(const gfx::Rect& rect) {
    std::ostringstream text;
    text << "(" << rect.x() << ", " << rect.y() << ", " << rect.width() << ", " << rect.height() << ")";
    return text.str();
}

} // namespace

// With a null service the presenter makes its own.
AIExpandViewController::AIExpandViewController() : AIExpandViewController(nullptr) {}

AIExpandViewController::AIExpandViewController(std::shared_ptr<aiservices::AIExpandService> service)
    : m_present(std::make_shared<AIExpandPresent>(std::move(service))),
      m_proportionResizeView(ui::make<AIExpandResizeView>()),
      m_customResizeView(ui::make<AIExpandCustomResizeView>()) {
    setInterfaceName("AIExpandViewController");
}

AIExpandViewController::~AIExpandViewController() = default;

// Without a menu the page counts as being in proportion mode.
bool AIExpandViewController::isCustomMode() const {
    return segmentMenu && segmentMenu->selectedIndex != 0;
}

// None while there is no ratio view or nothing is chosen in it. Callers settle that case
// themselves: switchResizeType then shows the free canvas, while expandImage treats it like a set
// ratio.
std::optional<CanvasSetting> AIExpandViewController::selectedSetting() const {
    if (!aspectRatioView || !aspectRatioView->selectedSetting())
        return std::nullopt;
    return aspectRatioView->selectedSetting()->setting();
}

// A missing photo, or one without a positive size, counts as square, so the layout has a ratio to
// work with.
double AIExpandViewController::photoRatio() const {
    return ratioOf(currentShowImage).value_or(1);
}

// A progress of 0.25 gives the factor 1.25, which draws the photo at 80 percent of its fitted
// size.
double AIExpandViewController::proportionFactor() const {
    return proportionSliderView->sliderView()->progressValue() + 1;
}

// The title is also state: updateExpandMaskView compares it with the text of "expand_more".
void AIExpandViewController::setExpandTitle(std::string_view key) {
    expandButton->setTitle(localized(key), ui::ControlState::Normal);
}

// The order matters: setupUI reads the history for the undo and redo buttons and the current photo
// for the canvas shape, so the original step and `currentShowImage` have to be set before it.
void AIExpandViewController::viewDidLoad() {
    BaseController::viewDidLoad();
    m_present->view = weakAs<AIExpandViewController>();
    if (originalImage)
        m_present->addOriginalStep(originalImage);
    currentShowImage = originalImage;
    saveButton->setTitle(core::upperCased(localized("save")), ui::ControlState::Normal);
    setExpandTitle("text_expand");
    expandButton->titleLabel()->setFont(foundation::ScreenFonts::bold(20));
    expandMaskView->setBackgroundColor(gfx::SystemColor::systemBackground());
    setupUI();
}

void AIExpandViewController::viewWillAppear(bool animated) {
    BaseController::viewWillAppear(animated);
    if (isFromAIBackground)
        foundation::EventAnalytics::track(foundation::AIBGPV{"AI_BGPV", "Expand_EditPage"});
    foundation::EventAnalytics::track(
        foundation::AIExpandPV{isFromAIBackground ? "EditPage_BG" : "EditPage"});
}

void AIExpandViewController::viewDidAppear(bool animated) {
    BaseController::viewDidAppear(animated);
    playHelpAnimationIfNeeded();
}

// The container has its real size only after a layout pass, so the canvas is fitted again after
// each one.
void AIExpandViewController::viewDidLayoutSubviews() {
    BaseController::viewDidLayoutSubviews();
    layoutCanvas();
}

// Restores the stored tab, slider factor and ratio, connects the controls and gives both canvas
// views their first state. The callbacks hold the page weakly, since the page's own views keep
// them.
void AIExpandViewController::setupUI() {
    auto weak = weakAs<AIExpandViewController>();
    const int index = static_cast<int>(defaults().integerForKey(std::string(kResizeTypeKey)).value_or(0));
    // Set apart from the call below, because `select` leaves the stored index alone.
    segmentMenu->selectedIndex = index;
    segmentMenu->select(index);
    segmentMenu->didSelected = [weak](int chosen) {
        auto self = weak.lock();
        if (!self)
            return;
        self->switchResizeType(chosen);
        defaults().setInteger(std::string(kResizeTypeKey), chosen);
    };
    proportionSliderView->setHidden(index != 0);
    aspectRatioView->setHidden(index == 0);

    proportionSliderView->setValueChanged([weak](double factor) {
        auto self = weak.lock();
        if (!self)
            return;
        // The new scale is laid out at once, because canvasChanged compares the photo's frame with
        // the canvas and would otherwise read the old one.
        self->m_proportionResizeView->scale = factor;
        self->m_proportionResizeView->setNeedsLayout();
        self->m_proportionResizeView->layoutIfNeeded();
        defaults().setDouble(std::string(kProportionKey), factor);
        self->canvasChanged();
    });
    // Never stored (or stored as nothing) starts at the recommended step.
    const double stored = defaults().doubleForKey(std::string(kProportionKey)).value_or(0);
    // A factor below 1 would draw the photo larger than its canvas, so a stored 0.8 also starts at
    // 1.25.
    proportionSliderView->setDefaultValue(stored < 1 ? kRecommendedScale : stored);

    // A setting without a title key cannot be remembered by name, so the stored key is removed;
    // otherwise the next visit would bring back an older choice.
    aspectRatioView->aspectChanged = [weak](AIExpandAspectRatioView&, const CanvasSetting& setting) {
        auto self = weak.lock();
        if (!self)
            return;
        self->applyAspectSetting(setting);
        if (setting.titleKey)
            defaults().setString(std::string(kAspectKey), *setting.titleKey);
        else
            defaults().removeObject(std::string(kAspectKey));
    };
    aspectRatioView->setDefaultSettingKey(defaults().stringForKey(std::string(kAspectKey)));

    const double ratio = photoRatio();
    const auto setting = selectedSetting();
    const bool custom = index != 0;
    // Proportion mode keeps the canvas in the photo's own shape, and so does a free setting at the
    // start.
    aspectRatio = custom && setting ? settingRatio(*setting, ratio) : ratio;
    const bool free = custom && setting && setting->type == CanvasSettingType::free;

    auto& resize = *m_proportionResizeView;
    resize.imageView()->setImage(currentShowImage);
    // A 4:3 photo would fill a 4:3 canvas completely and leave nothing to expand, hence the
    // smaller size. On a square canvas it already leaves two strips, so it stays at scale 1.
    if (custom)
        resize.scale =
            setting && std::fabs(ratio - settingRatio(*setting, ratio)) < kSameRatio ? kRecommendedScale : 1;
    else
        resize.scale = proportionSliderView->defaultValue();
    resize.setNeedsLayout();
    resize.layoutIfNeeded();
    resize.canMoveImage = custom;
    mainContainerView->addSubview(m_proportionResizeView);
    resize.setHidden(free);

    auto& customView = *m_customResizeView;
    customView.imageView()->setImage(currentShowImage);
    customView.expandSizeChanged = [weak] {
        if (auto self = weak.lock())
            self->canvasChanged();
    };
    customView.resizeFinished = [weak] {
        if (auto self = weak.lock())
            self->showMoveImageGuideIfNeeded();
    };
    mainContainerView->addSubview(m_customResizeView);
    // Exactly one canvas starts visible. The visible one is what expandImage and
    // updateExpandMaskView measure.
    customView.setHidden(!resize.isHidden());

    updateUndoRedoButtons();
    resultView->setHidden(true);
    // The canvas has not been fitted to the container yet, so the mask follows the settings and
    // not the frames: it shows for a free canvas and for a factor of exactly 1, where the photo
    // fills the canvas.
    if (custom)
        expandMaskView->setHidden(!free);
    else
        expandMaskView->setHidden(proportionSliderView->defaultValue() != 1);
}

// The title has to change before the mask is updated: with the "expand_more" text still on the
// button, updateExpandMaskView would hide the mask without comparing the frames.
void AIExpandViewController::canvasChanged() {
    resultView->setHidden(true);
    setExpandTitle("text_expand");
    updateExpandMaskView();
}

// Fits the largest canvas of shape `aspectRatio` into the container. In a box of 300 by 400 an
// aspect of 1.5 exceeds 0.75, so the canvas is 300 by 200 and starts at y 100. An empty box or an
// unusable ratio leaves the old frames.
void AIExpandViewController::layoutCanvas() {
    const auto box = mainContainerView->bounds();
    const double width = box.width(), height = box.height();
    if (width > 0 && height > 0 && aspectRatio > 0 && std::isfinite(aspectRatio)) {
        const gfx::Size size = aspectRatio > width / height ? gfx::Size{width, width / aspectRatio}
                                                            : gfx::Size{height * aspectRatio, height};
        m_proportionResizeView->setFrame(
            {(width - size.width) / 2, (height - size.height) / 2, size.width, size.height});
        m_proportionResizeView->setNeedsLayout();
        // Laid out now and not in the next pass, since callers go on to read the photo's frame.
        m_proportionResizeView->layoutIfNeeded();
        m_customResizeView->setFrame(box);
        m_customResizeView->setNeedsLayout();
        m_customResizeView->layoutIfNeeded();
    }
    resultView->setNeedsLayout();
}

void AIExpandViewController::updateUndoRedoButtons() {
    const auto count = static_cast<int>(m_present->history().size());
    const int index = m_present->stepIndex();
    auto style = [](ui::Button& button, const char* image, bool enabled) {
        // Template mode makes the icon take the tint set below.
        if (auto asset = ui::ImageAssets::named(image))
            button.setImage(ui::AssetImage::withRenderingMode(*asset, ui::ImageRenderingMode::AlwaysTemplate),
                            ui::ControlState::Normal);
        button.setEnabled(enabled);
        button.setTintColor(enabled ? foundation::ColorUtilities::text1()
                                    : foundation::ColorUtilities::gray60());
    };
    // With three steps, index 0 allows only redo, index 1 both and index 2 only undo.
    style(*undoButton, "edit_undo", count > 0 && index > 0);
    style(*redoButton, "edit_redo", count > 0 && index < count - 1);
}

// Moves the page between the slider (0) and the ratio choices. The photo can be dragged only in
// the second mode, so returning to the slider also drops the places and frames chosen there.
void AIExpandViewController::switchResizeType(int index) {
    proportionSliderView->setHidden(index != 0);
    aspectRatioView->setHidden(index == 0);
    auto& resize = *m_proportionResizeView;
    auto& customView = *m_customResizeView;
    if (index != 0) {
        resize.canMoveImage = true;
        const auto setting = selectedSetting();
        // This branch returns early because applyAspectSetting lays out the canvas and ends in
        // canvasChanged itself.
        if (setting && setting->type != CanvasSettingType::free) {
            customView.setHidden(true);
            resize.setHidden(false);
            applyAspectSetting(*setting);
            return;
        }
        customView.setHidden(false);
        resize.setHidden(true);
    } else {
        // The canvas goes back to the photo's own shape, which a set ratio may have replaced.
        // Without a usable photo the shape stays as it was.
        if (auto ratio = ratioOf(currentShowImage))
            aspectRatio = *ratio;
        layoutCanvas();
        resize.scale = proportionFactor();
        resize.setHidden(false);
        resize.canMoveImage = false;
        // A centre left over from a drag would keep the photo off the middle in a mode where it
        // cannot be moved back.
        resize.imageViewCenter.reset();
        resize.setNeedsLayout();
        resize.layoutIfNeeded();
        customView.setHidden(true);
        customView.borderResizeFrame.reset();
        customView.imageResizeFrame.reset();
        customView.setNeedsLayout();
        customView.layoutIfNeeded();
    }
    canvasChanged();
}

// Shows the canvas that fits the setting and starts it afresh. For a free setting the ratio is
// still stored, but the view it shapes is hidden.
void AIExpandViewController::applyAspectSetting(const CanvasSetting& setting) {
    aspectRatio = fixedRatio(setting);
    const bool free = setting.type == CanvasSettingType::free;
    auto& resize = *m_proportionResizeView;
    auto& customView = *m_customResizeView;
    customView.setHidden(!free);
    const auto photo = ratioOf(resize.imageView()->image());
    resize.scale = photo && std::fabs(aspectRatio - *photo) < kSameRatio ? kRecommendedScale : 1;
    resize.setNeedsLayout();
    resize.layoutIfNeeded();
    resize.setHidden(free);
    if (free) {
        // With both frames cleared, the free canvas does not carry over a border or photo place
        // from earlier editing.
        customView.borderResizeFrame.reset();
        customView.imageResizeFrame.reset();
        customView.setNeedsLayout();
        customView.layoutIfNeeded();
    } else {
        // The dragged centre belonged to the old shape. layoutCanvas below lays the view out again
        // with the photo in the middle.
        resize.imageViewCenter.reset();
    }
    layoutCanvas();
    canvasChanged();
}

// One button with two roles, told apart by whether a result is showing: the first press after a
// result only returns to editing, and the next one sends a request.
void AIExpandViewController::expandImage() {
    using foundation::EventAnalytics;
    if (!resultView->isHidden()) {
        // Expand more: back to editing, the result being the photo now.
        resultView->setHidden(true);
        setExpandTitle("text_expand");
        EventAnalytics::track(foundation::ExpandClick{false, "Expand_ExpandMore"});
        const auto setting = selectedSetting();
        // For a set ratio the result is drawn at 1 / 1.25 of its fitted size whatever its shape,
        // so there is room to expand on all four sides. The slider and the free canvas keep their
        // own sizes.
        if (isCustomMode() && (!setting || setting->type != CanvasSettingType::free)) {
            m_proportionResizeView->scale = kRecommendedScale;
            m_proportionResizeView->setNeedsLayout();
            m_proportionResizeView->layoutIfNeeded();
        }
        // The title was reset above, so the frames really are compared here.
        updateExpandMaskView();
        return;
    }
    EventAnalytics::track(foundation::ExpandClick{false, "Expand_Expand"});
    if (!currentShowImage)
        return;
    // Both rectangles have to be in the canvas's own coordinates. The fixed-shape view is itself
    // the canvas, while in the free view the border is, so the photo's frame is converted into it.
    gfx::Rect canvas, photo;
    if (!m_proportionResizeView->isHidden()) {
        canvas = m_proportionResizeView->bounds();
        photo = m_proportionResizeView->imageView()->frame();
    } else if (!m_customResizeView->isHidden()) {
        const auto& border = m_customResizeView->borderView();
        canvas = border->bounds();
        photo = m_customResizeView->convert(m_customResizeView->imageView()->frame(), border.get());
    } else {
        return;
    }
    // These are sizes on screen. The presenter rescales canvas and photo by one common factor, so
    // what counts is how they relate and not the photo's pixel size.
    m_present->expand(currentShowImage, expandImageFrame(photo), expandCanvasSize(canvas));
}

// The mask shows while the photo and the canvas have the same frame, when there is nothing to
// expand. A result on show always hides it, since that press only leads back to editing.
void AIExpandViewController::updateExpandMaskView() {
    if (expandButton->title(ui::ControlState::Normal) == localized("expand_more")) {
        expandMaskView->setHidden(true);
        return;
    }
    if (!m_proportionResizeView->isHidden()) {
        expandMaskView->setHidden(
            framesDiffer(m_proportionResizeView->bounds(), m_proportionResizeView->imageView()->frame()));
    } else if (!m_customResizeView->isHidden()) {
        // The same conversion as in expandImage, so the mask judges the frames that would be sent.
        const auto& border = m_customResizeView->borderView();
        const auto canvas = border->bounds();
        const auto photo =
            m_customResizeView->convert(m_customResizeView->imageView()->frame(), border.get());
        expandMaskView->setHidden(framesDiffer(canvas, photo));
        core::Logger::debug("updateExpandMaskView " + describe(canvas) + " " + describe(photo));
    }
}

// The presenter steps back and answers through showStep, with `isNewResult` false.
void AIExpandViewController::undo() {
    foundation::EventAnalytics::track(foundation::ExpandClick{false, "Undo"});
    m_present->undo();
}

void AIExpandViewController::redo() {
    foundation::EventAnalytics::track(foundation::ExpandClick{false, "Redo"});
    m_present->redo();
}

// Tracked only when the presenter had an image to save. With nothing but the original in the
// history it shows a hint, shakes the expand button and returns false.
void AIExpandViewController::saveResult() {
    if (m_present->save())
        foundation::EventAnalytics::track(foundation::SaveClick{"AI_Expand_Save"});
}

void AIExpandViewController::close() {
    auto* navigation = navigationController();
    // Fewer than two steps means that no result exists yet, so nothing is lost by leaving. On the
    // other entry path the page asks in every case.
    if (isFromAIBackground && navigation && m_present->history().size() < 2) {
        navigation->popViewController(true);
        return;
    }
    showDiscardAlert();
}

void AIExpandViewController::showDiscardAlert() {
    present(foundation::DiscardAlert::make(*this, localized("discard_title"), localized("cancel"),
                                           localized("text_discard"), ui::AlertController::Style::Alert),
            true);
}

void AIExpandViewController::showHelp() {
    foundation::EventAnalytics::track(foundation::ExpandClick{false, "Q&A"});
    // The page maker is set from outside and may be empty or give nothing; then the tap is only
    // logged.
    const auto& make = AIRoutes::shared().makeAIExpandHelp;
    auto page = make ? make() : nullptr;
    if (!page) {
        core::Logger::error("No AI expand help page");
        return;
    }
    page->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    present(page, true);
}

// Plays once per installation's defaults, and the flag is stored before the first flip, so leaving
// in the middle does not bring the animation back.
void AIExpandViewController::playHelpAnimationIfNeeded() {
    const std::string key(kHelpAnimationKey);
    if (defaults().boolForKey(key).value_or(false))
        return;
    defaults().setBool(key, true);
    // Mirrored and back, a pause, then once more.
    std::weak_ptr<ui::Button> weak = helpButton;
    // Each run negates the current horizontal scale, so four runs give -1, 1, -1, 1. The number of
    // runs has to stay even or the button ends up mirrored.
    auto flip = [weak] {
        if (auto button = weak.lock())
            button->setTransform(button->transform().scaledBy(-1, 1));
    };
    ui::View::animate(kMirrorDuration, flip, [flip](bool) {
        ui::View::animate(kMirrorDuration, flip, [flip](bool) {
            ui::View::animate(kMirrorDuration, kMirrorPause, {}, flip,
                              [flip](bool) { ui::View::animate(kMirrorDuration, flip); });
        });
    });
}

// The flag is stored only once a guide is on screen, so a failed attempt is made again after the
// next resize.
void AIExpandViewController::showMoveImageGuideIfNeeded() {
    const std::string key(kMoveImageGuideKey);
    if (defaults().boolForKey(key).value_or(false))
        return;
    const auto& make = AIRoutes::shared().makeMoveImageGuide;
    auto guide = make ? make(view()->bounds(), mainContainerView->center()) : nullptr;
    if (!guide) {
        core::Logger::error("No move-image guide");
        return;
    }
    // The guide goes on the page's root view, matching the bounds it was made with.
    view()->addSubview(guide);
    defaults().setBool(key, true);
}

// Called when the reveal of a new result ends, which is the first moment the undo button has a
// step to go back to.
void AIExpandViewController::showHistoryGuideIfNeeded() {
    const std::string key(kHistoryGuideKey);
    if (defaults().boolForKey(key).value_or(false))
        return;
    defaults().setBool(key, true);
    std::vector<HelpTipsItem> tips;
    tips.emplace_back(kHistoryTipOffset, HelpTipsLocation::automatic, undoButton,
                      localized("hint_recover_original"), std::nullopt);
    HelpTipsViewController::show(std::move(tips), *this, nullptr);
}

// The same test as in close, so a swipe cannot go past the discard question once there is a
// result.
bool AIExpandViewController::canPopByGestureRecognizer() const {
    return isFromAIBackground && m_present->history().size() < 2;
}

// Opens the waiting page or, on a retry, finds the one still open and turns it back to loading.
// The back button is hidden meanwhile, and both finishProcessing and the page's closing handler
// bring it back.
void AIExpandViewController::showProcessing() {
    backButton->setHidden(true);
    auto page = m_networkStatus.lock();
    if (!page) {
        auto weak = weakAs<AIExpandViewController>();
        page = foundation::NetworkStatusViewController::show(
            *this,
            [weak](foundation::NetworkStatusViewController&) {
                // Leads to showProcessing again through the presenter, which sends the last
                // request once more.
                if (auto self = weak.lock())
                    self->m_present->retry();
            },
            [weak] {
                auto self = weak.lock();
                if (!self)
                    return;
                // Closing the page gives up the request. Forgetting the page as well makes a late
                // finishProcessing find none, and the next request opens a new one.
                self->m_present->service()->revokeTask(std::nullopt, {});
                self->m_networkStatus.reset();
                self->backButton->setHidden(false);
            });
        m_networkStatus = page;
    }
    page->status = foundation::NetworkStatus::Loading;
    page->message = localized("ai_expand_processing");
    page->animation = "eanhancer_loading";
    if (page->isViewLoaded())
        page->updateStatus();
    if (isFromAIBackground)
        foundation::EventAnalytics::track(foundation::AIBGPV{"AI_BGPV", "Expand_ProcessPage"});
    foundation::EventAnalytics::track(
        foundation::AIExpandPV{isFromAIBackground ? "ProcessPage_BG" : "ProcessPage"});
}

// With no page left, because the user closed it, only the back button is restored. After a failure
// the page stays open and remembered, so that its retry can reuse it.
void AIExpandViewController::finishProcessing(bool failed,
                                              const std::optional<foundation::KOServicesError>& error) {
    backButton->setHidden(false);
    auto page = m_networkStatus.lock();
    if (!page)
        return;
    if (!failed) {
        page->dismiss(false);
        m_networkStatus.reset();
        return;
    }
    // With a network the page offers to try again; its words say what failed.
    const bool reachable = foundation::AppConfig::shared().isReachable();
    page->status = reachable ? foundation::NetworkStatus::Timeout : foundation::NetworkStatus::Unavailable;
    page->message = failureMessage(error, reachable);
    // Removes the loading animation that showProcessing set, as nothing is running now.
    page->animation.reset();
    if (page->isViewLoaded())
        page->updateStatus();
}

// Makes a step's result the photo being edited. A new result is also revealed, counted and given
// the "expand_more" button, whereas undo and redo go straight back to editing that step.
void AIExpandViewController::showStep(std::shared_ptr<gfx::Image> result, bool nsfw,
                                      std::shared_ptr<gfx::Image> input, bool isNewResult, gfx::Rect frame,
                                      gfx::Size canvasSize) {
    const bool custom = isCustomMode();
    const auto setting = selectedSetting();
    if (isNewResult) {
        // Tells the result view how large to draw, so that it matches the canvas just used: the
        // border's bounds for a free canvas, the slider's factor in proportion mode, and neither
        // for a set ratio. The value not in use is cleared, since the last result may have left
        // one.
        if (custom) {
            resultView->containerBounds = setting && setting->type == CanvasSettingType::free
                                              ? m_customResizeView->borderView()->bounds()
                                              : gfx::Rect{};
            resultView->setScale(std::nullopt);
        } else {
            resultView->setScale(proportionFactor());
            resultView->containerBounds = {};
        }
        resultView->forceShowOriginalImage = nsfw;
        resultView->resultImageView()->setImage(result);
        resultView->originalImageView()->setImage(std::move(input));
        resultView->canvasSize = canvasSize;
        resultView->imageFrame = frame;
        resultView->setHidden(false);
        // Comes after the images, sizes and visibility are set, because it lays out the result
        // view at once.
        revealResult();
        setExpandTitle("expand_more");

        foundation::increaseUsageCount(isFromAIBackground ? "kAIExpandForAIBackground" : "kAIExpandRouter");
        core::NotificationCenter::defaultCenter().post("kReloadHomeCollectionView");
        using foundation::EventAnalytics;
        if (isFromAIBackground)
            EventAnalytics::track(foundation::AIBGPV{"AI_BGPV", "Expand_ExpandPage"});
        EventAnalytics::track(foundation::AIExpandPV{isFromAIBackground ? "ExpandPage_BG" : "ExpandPage"});
        if (custom) {
            if (setting && setting->titleKey)
                EventAnalytics::track(foundation::FinishFeatureAIExpandRatio{
                    foundation::LanguageUtil::stringWithKey(*setting->titleKey, true)});
        } else {
            // A factor of 1.25 is reported as "125%". Rounding matters, since 1.15 * 100 falls
            // just under 115 in floating point and would be cut to 114.
            EventAnalytics::track(foundation::FinishFeatureAIExpandRatio{
                std::to_string(std::llround(proportionFactor() * 100)) + "%"});
        }
    } else {
        resultView->setHidden(true);
        setExpandTitle("text_expand");
    }

    // The next request expands this image, so after an undo it grows from the earlier step.
    currentShowImage = result;
    const auto imageRatio = ratioOf(result);
    // A set ratio keeps its canvas shape whatever the result looks like; otherwise the canvas
    // takes the result's shape, or stays as it was if that has no usable size.
    if (custom && setting && setting->type != CanvasSettingType::free)
        aspectRatio = fixedRatio(*setting);
    else if (imageRatio)
        aspectRatio = *imageRatio;

    auto& resize = *m_proportionResizeView;
    resize.imageView()->setImage(result);
    // A result that already has the canvas's shape gets the 1.25 border. After an undo to a photo
    // of another shape, the canvas has room without it and the scale is 1.
    if (custom)
        resize.scale =
            imageRatio && std::fabs(aspectRatio - *imageRatio) < kSameRatio ? kRecommendedScale : 1;
    else
        resize.scale = proportionFactor();
    // The old centre was chosen for the previous photo and could lie wrong for this one; the free
    // view's frames are dropped below for the same reason.
    resize.imageViewCenter.reset();
    resize.setNeedsLayout();
    resize.layoutIfNeeded();

    auto& customView = *m_customResizeView;
    customView.imageView()->setImage(result);
    customView.borderResizeFrame.reset();
    customView.imageResizeFrame.reset();
    customView.setNeedsLayout();
    customView.layoutIfNeeded();

    // Uses the ratio chosen above, so it has to follow that choice.
    layoutCanvas();
    updateUndoRedoButtons();
    // After the layout pass, when the canvas views have their new frames.
    core::DispatchQueue::main().async([weak = weakAs<AIExpandViewController>()] {
        if (auto self = weak.lock())
            self->updateExpandMaskView();
    });
}

// Lays a layer over the result image, flashes it and takes it away again. The tip about undo waits
// for the end, so it does not appear during the flash.
void AIExpandViewController::revealResult() {
    resultView->setNeedsLayout();
    resultView->layoutIfNeeded();
    const auto& layer = resultView->animationMaskLayer();
    resultView->resultImageView()->layer()->addSublayer(layer);
    // The completion holds the layer weakly, so an animation kept by the layer does not keep the
    // layer alive in turn.
    std::weak_ptr<ui::Layer> weakLayer = layer;
    ExpandResultCompareView::flashLayer(*layer, 1, kFlashDuration,
                                        [weakLayer, weak = weakAs<AIExpandViewController>()] {
                                            if (auto flashed = weakLayer.lock())
                                                flashed->removeFromSuperlayer();
                                            if (auto self = weak.lock())
                                                self->showHistoryGuideIfNeeded();
                                        });
}

// Moving the anchor point shifts the drawn button while its position stays the same, so no layout
// is disturbed. On a button 200 wide, 0.515 moves it 3 points to one side and 0.485 as far to the
// other; the second swing is half as wide.
void AIExpandViewController::shakeExpandButton() {
    ui::KeyframeAnimation shake("anchorPoint");
    std::vector<ui::AnimationValue> values;
    for (double x : {0.5, 0.515, 0.5, 0.485, 0.5, 0.5075, 0.5, 0.4925, 0.5})
        values.emplace_back(gfx::Point{x, 0.5});
    shake.setValues(std::move(values));
    shake.setDuration(kShakeDuration);
    // The button returns to its normal anchor when the animation ends.
    shake.setRemovedOnCompletion(true);
    expandButton->layer()->addAnimation(shake, "shake");
}

// The save page is pushed before `doneHandle` runs, so the handler finds it already under way. The
// image is moved only in that last call, because pushSavePage needs it first.
void AIExpandViewController::openSavePage(std::shared_ptr<gfx::Image> image) {
    pushSavePage(*this, image,
                 isFromAIBackground ? foundation::OperationEntry::aiBackgroundExpand
                                    : foundation::OperationEntry::aiExpand);
    if (doneHandle)
        doneHandle(*this, std::move(image));
}

} // namespace ai
