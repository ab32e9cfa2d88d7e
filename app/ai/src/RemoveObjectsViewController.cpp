/*
 * Runs the object-removal editor: a brushed mask becomes a server job, and its result becomes a
 * new step that can be undone. The board reports a finished stroke, startJob sends the mask with
 * either the original picture or the path of the current step, and handleResult or handleFailure
 * ends the job. Steps are storage paths in m_recorders, with their pictures kept as PNG files in
 * the remove folder and m_recorderCurrentIndex marking the one on show. The job number and the
 * cancel flag together decide whether an answer may still change the screen.
 */
#include <ai/AIRoutes.h>
#include <ai/DrawingBoard.h>
#include <ai/MakeGradientLayer.h>
#include <ai/RemoveObjectsMaskGuideViewController.h>
#include <ai/RemoveObjectsViewController.h>
#include <ai/shared/FailureMessage.h>

#include <aiservices/RemoveServices.h>

#include <foundation/AppConfig.h>

#include <help/RemoveObjectsHelpViewController.h>

#include <cutout/ImageProcessing.h>

#include <foundation/ColorUtilities.h>
#include <foundation/DiscardAlert.h>
#include <foundation/EditSlider.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/FilePath.h>
#include <foundation/InstantiateViewController.h>
#include <foundation/LanguageUtil.h>
#include <foundation/NetworkStatusViewController.h>
#include <foundation/ads/GADManager.h>

#include <ui/AlertAction.h>
#include <ui/AlertController.h>
#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/GradientLayer.h>
#include <ui/ImageAssets.h>
#include <ui/ImageRenderingMode.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/NavigationController.h>

#include <gfx/AffineTransform.h>
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include <core/DispatchQueue.h>
#include <core/Logger.h>
#include <core/SafeJoin.h>
#include <core/UserDefaults.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace ai {

namespace {

// True when some pixel of the grey mask is lit.
bool hasMarkedPixel(const gfx::Image& gray) {
    // Converts only when the format differs. The converted copy is held in bytes, so the reference
    // taken next stays valid during the scan.
    auto bytes =
        gray.format() == gfx::Image::Format::Gray8 ? nullptr : gray.converted(gfx::Image::Format::Gray8);
    const gfx::Image& source = bytes ? *bytes : gray;
    for (int y = 0; y < source.pixelHeight(); ++y) {
        const std::uint8_t* row = source.row(y);
        // One non-zero byte is enough: a row of 0, 0, 1 ends the scan with true, while a picture
        // without rows gives false.
        if (std::any_of(row, row + source.pixelWidth(), [](std::uint8_t value) { return value != 0; }))
            return true;
    }
    return false;
}

// Returns null both for a file that cannot be opened and for data that does not decode, so
// showStep needs a single check.
std::shared_ptr<gfx::Image> readImage(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return nullptr;
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto decoded = gfx::ImageDecoder::decode(std::span<const std::uint8_t>(data));
    return decoded ? decoded.value() : nullptr;
}

} // namespace

// Leaves the defaults pointer null, which makes defaults() fall back to the standard store. The
// other constructor accepts a different service and store; that store is held as a bare pointer
// and must outlive the screen.
RemoveObjectsViewController::RemoveObjectsViewController()
    : RemoveObjectsViewController(std::make_shared<aiservices::RemoveServices>(), nullptr) {}

RemoveObjectsViewController::RemoveObjectsViewController(std::shared_ptr<aiservices::RemoveServices> service,
                                                         core::UserDefaults* defaults)
    : m_service(std::move(service)), m_defaults(defaults) {
    setInterfaceName("RemoveObjectsViewController");
}

RemoveObjectsViewController::~RemoveObjectsViewController() {
    foundation::GADManager::removeBanners(m_adBannerView);
}

core::UserDefaults& RemoveObjectsViewController::defaults() const {
    return m_defaults ? *m_defaults : core::UserDefaults::standard();
}

// Creates the layer on first use, so layout or a trait change may ask for it before setupViews has
// inserted it.
const std::shared_ptr<ui::GradientLayer>& RemoveObjectsViewController::gradientLayer() {
    if (!m_gradientLayer)
        m_gradientLayer = makeGradientLayer(traitCollection().userInterfaceStyle);
    return m_gradientLayer;
}

// Both writeStep and showStep go through this mapping, so a path kept in m_recorders leads back to
// the file that was written for it. A refused path gives an empty result.
std::optional<std::string> RemoveObjectsViewController::stepFile(const std::string& path) {
    // Storage paths come from the server: they become file names only inside the remove folder.
    auto joined = core::safeJoin(foundation::FilePath::removePath(), path, core::PathText::AsWritten);
    if (!joined)
        return std::nullopt;
    return joined->string();
}

// ---- Life cycle --------------------------------------------------------------------------------------

void RemoveObjectsViewController::viewDidLoad() {
    BaseController::viewDidLoad();
    std::error_code ignored;
    // Steps live only as long as one screen, so files left by an earlier one are cleared first.
    // The error code overload keeps a failed removal from throwing, and writeStep makes the folder
    // again when needed.
    std::filesystem::remove_all(foundation::FilePath::removePath(), ignored);
    setupViews();
    // A screen that is still loading is not in a window and cannot present yet.
    auto weak = weakAs<RemoveObjectsViewController>();
    // The weak reference lets the screen be closed before this block runs; the block then does
    // nothing.
    core::DispatchQueue::main().async([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        RemoveObjectsMaskGuideViewController::showIfNeeded(
            *self,
            [weak] {
                if (auto screen = weak.lock())
                    screen->playHelpAnimation();
            },
            self->defaults());
    });
    refreshAdBanner();
}

void RemoveObjectsViewController::viewWillAppear(bool animated) {
    BaseController::viewWillAppear(animated);
    foundation::EventAnalytics::track(foundation::RemovePV{"EditPage"});
}

void RemoveObjectsViewController::viewDidLayoutSubviews() {
    BaseController::viewDidLayoutSubviews();
    const gfx::Rect bounds = view()->bounds();
    // Stops the gradient above the bottom safe area: a view 800 high with an inset of 34 gets a
    // layer 766 high.
    gradientLayer()->setFrame({0, 0, bounds.width(), bounds.height() - view()->safeAreaInsets().bottom});
}

void RemoveObjectsViewController::traitCollectionDidChange(const ui::TraitCollection& previous) {
    BaseController::traitCollectionDidChange(previous);
    setGradientColors(*gradientLayer(), traitCollection().userInterfaceStyle);
}

void RemoveObjectsViewController::setupViews() {
    // Index 0 puts the gradient behind the layers of the controls.
    view()->layer()->insertSublayer(gradientLayer(), 0);
    if (drawingBoard) {
        showOnBoard(image);
        // Passed as a weak reference, so the board does not own the screen that holds it.
        drawingBoard->setDelegate(weakAs<RemoveObjectsViewController>());
    }
    if (sliderTitleLabel)
        sliderTitleLabel->setText(foundation::LanguageUtil::stringWithKey("size"));
    if (sliderView) {
        sliderView->setMinimumValue(kSliderMinimum);
        sliderView->setMaximumValue(kSliderMaximum);
        sliderView->setMinimumTrackTintColor(foundation::ColorUtilities::mainColor());
        sliderView->setMaximumTrackTintColor(gfx::Color::rgb(0.81, 0.81, 0.81));
        sliderView->setValue(kSliderInitialValue);
        sliderView->setThumbImage(ui::ImageAssets::named("cutout_slider_icon"), ui::ControlState::Normal);
    }
    // The board keeps its own brush size until the slider first moves.
    if (sliderValueLabel)
        sliderValueLabel->setText(std::to_string(int(kSliderInitialValue)));
    // Gives the undo, redo and compare buttons their starting state before any step exists.
    refreshStepButtons();
    playHelpAnimation();
}

// ---- Strokes and jobs -------------------------------------------------------------------------------

void RemoveObjectsViewController::didFinishDrawing(std::shared_ptr<gfx::Image> mask) {
    // Without a photo there is nothing to edit, and without a mask nothing to remove, so the
    // stroke is ignored.
    if (!image || !mask)
        return;
    // The board hands masks at the photo's pixel size already.
    auto gray = cutout::grayImageWithDilate(*mask, kMaskDilateRadius);
    if (gray && !hasMarkedPixel(*gray)) {
        // Nothing was brushed over the picture: there is nothing to remove.
        clearTrace();
        // Returning here, before the status page is shown, means an empty stroke causes no flash
        // of a loading screen.
        return;
    }
    auto weak = weakAs<RemoveObjectsViewController>();
    // The page is put up before the mask is checked for null, because showUnavailable needs a page
    // to write its message on. Both callbacks hold the screen weakly.
    m_networkStatus = foundation::NetworkStatusViewController::show(
        *this,
        [weak](foundation::NetworkStatusViewController&) {
            if (auto self = weak.lock())
                self->retryJob();
        },
        [weak] {
            if (auto self = weak.lock())
                self->closeJob();
        });
    if (!gray) {
        // Without a mask the server cannot do anything: no upload is started.
        showUnavailable(std::nullopt);
        return;
    }
    startJob(std::move(gray));
}

// Starts a job on what the user currently sees. The mask is handed over to the service, which is
// why retryJob takes no mask and asks the service to start again.
void RemoveObjectsViewController::startJob(std::shared_ptr<gfx::Image> mask) {
    auto weak = weakAs<RemoveObjectsViewController>();
    showLoading();
    m_isCancelled = false;
    // Each start takes a new number and its callback keeps a copy. If job 1 answers after job 2
    // has started, 1 differs from 2 and the answer is dropped.
    const auto job = ++m_job;
    // With no steps yet, index 0 is not below size 0, so the original picture itself is sent.
    // After the first result there are two steps and the index is 1, so the storage path of step 1
    // is sent in place of a picture. After an undo it is the path of the earlier step.
    if (m_recorderCurrentIndex >= int(m_recorders.size())) {
        m_service->removeObjects(
            originalImage, std::move(mask),
            [weak, job](foundation::KOServicesOutcome<aiservices::RemoveServices::Result> result) {
                auto self = weak.lock();
                if (!self || self->m_job != job)
                    return;
                if (result && !self->m_isCancelled)
                    self->handleResult(result->image, result->imagePath, result->imageName);
                else
                    self->handleFailure(result ? std::nullopt : result.error());
            });
        return;
    }
    m_service->removeObjectsInUploadedImage(
        m_recorders[std::size_t(m_recorderCurrentIndex)], std::move(mask),
        [weak, job](foundation::KOServicesOutcome<aiservices::RemoveServices::Result> result) {
            auto self = weak.lock();
            if (!self || self->m_job != job)
                return;
            // The source is an earlier step, kept already.
            if (result && !self->m_isCancelled)
                self->handleResult(result->image, result->imagePath, std::nullopt);
            else
                self->handleFailure(result ? std::nullopt : result.error());
        });
}

// Does nothing once the status page is gone, as m_networkStatus does not keep it alive. The fields
// are set first and updateStatus is called last to apply them.
void RemoveObjectsViewController::showLoading() {
    auto page = m_networkStatus.lock();
    if (!page)
        return;
    page->status = foundation::NetworkStatus::Loading;
    page->message = foundation::LanguageUtil::stringWithKey("remove_objects_processing");
    page->animation = "remove_loading";
    page->updateStatus();
}

// The general failure state. An empty error is allowed and is used for failures found on the
// device, such as a missing mask or a step that could not be written.
void RemoveObjectsViewController::showUnavailable(const std::optional<foundation::KOServicesError>& error) {
    auto page = m_networkStatus.lock();
    if (!page)
        return;
    page->status = foundation::NetworkStatus::Unavailable;
    page->message = failureMessage(error, foundation::AppConfig::shared().isReachable());
    page->animation.reset();
    page->updateStatus();
}

// Turns a finished job into one or two steps. A source path is used only for the first result,
// when the original must also be kept so that undo can return to it.
void RemoveObjectsViewController::handleResult(std::shared_ptr<gfx::Image> result,
                                               const std::string& resultPath,
                                               const std::optional<std::string>& sourcePath) {
    // The files come first: a step whose picture is not kept could not be shown or named again.
    const bool firstResult = m_recorders.empty() && originalImage && sourcePath && !sourcePath->empty();
    bool written = !firstResult || writeStep(*originalImage, *sourcePath);
    // The result is written only if the original was kept or did not need keeping. On failure the
    // method leaves before image, m_recorders and the index change, so the user stays on the
    // earlier step.
    written = written && writeStep(*result, resultPath);
    if (!written) {
        showUnavailable(std::nullopt);
        return;
    }
    image = result;
    if (auto page = m_networkStatus.lock())
        page->dismiss(false);
    // The original goes in before the result. Starting from an empty list this gives step 0 for
    // the original and step 1 for the result, with the index at 1.
    if (firstResult)
        addStep(*sourcePath);
    addStep(resultPath);
    if (!drawingBoard)
        return;
    auto weak = weakAs<RemoveObjectsViewController>();
    // The new picture goes on the board from the animation's callback, so the old one stays in
    // place until then. The callback holds the result itself, whatever image refers to by that
    // time.
    drawingBoard->playMaskAnimation([weak, result] {
        if (auto self = weak.lock())
            self->showOnBoard(result);
    });
}

// Sorts a failed or cancelled job into three endings: a cancel removes the trace and the page
// without a message, a timeout gets its own page state, and the rest, including an empty error, is
// shown as unavailable.
void RemoveObjectsViewController::handleFailure(std::optional<foundation::KOServicesError> error) {
    using Case = foundation::KOServicesError::Case;
    if (error && error->errorCase() == Case::cancel) {
        clearTrace();
        if (auto page = m_networkStatus.lock())
            page->dismiss(false);
        return;
    }
    if (error && error->errorCase() == Case::timeout) {
        auto page = m_networkStatus.lock();
        if (!page)
            return;
        page->status = foundation::NetworkStatus::Timeout;
        page->message = failureMessage(error, foundation::AppConfig::shared().isReachable());
        page->animation.reset();
        page->updateStatus();
        return;
    }
    showUnavailable(error);
}

// Starts the job the service already holds, under a new number so that a late answer to the
// previous try is ignored. Clearing m_isCancelled matters too, as otherwise a good result would be
// treated as a failure.
void RemoveObjectsViewController::retryJob() {
    showLoading();
    m_isCancelled = false;
    const auto job = ++m_job;
    auto weak = weakAs<RemoveObjectsViewController>();
    // If the service stores the closure, a strong reference inside it would make the service own
    // itself, so it is captured weakly.
    std::weak_ptr<aiservices::RemoveServices> weakService = m_service;
    m_service->launchJob([weakService, weak, job] {
        auto service = weakService.lock();
        if (!service)
            return;
        service->start([weak, job](foundation::KOServicesOutcome<aiservices::RemoveServices::Result> result) {
            auto self = weak.lock();
            if (!self || self->m_job != job)
                return;
            // A follow-up has no source path; the step it builds on is there already.
            if (result && !self->m_isCancelled)
                self->handleResult(result->image, result->imagePath,
                                   result->imageName.empty() ? std::nullopt
                                                             : std::optional(result->imageName));
            else
                self->handleFailure(result ? std::nullopt : result.error());
        });
    });
}

void RemoveObjectsViewController::closeJob() {
    // Set before cancel(), so that a callback arriving during that call already sees it. The job
    // number stays the same, so a late success still gets past the number check, but it goes to
    // handleFailure and does not become a step.
    m_isCancelled = true;
    m_service->cancel();
    clearTrace();
}

// Removes only the brushed mask; the photo and the steps stay as they are.
void RemoveObjectsViewController::clearTrace() {
    if (drawingBoard)
        drawingBoard->maskImageView()->setImage(nullptr);
}

// Changes only what the board displays, not image or the step index, which lets the compare button
// show the original for a moment.
void RemoveObjectsViewController::showOnBoard(const std::shared_ptr<gfx::Image>& picture) {
    if (!drawingBoard)
        return;
    drawingBoard->setImage(picture);
    drawingBoard->imageView()->setImage(picture);
    // Comes last, so the layout is worked out with the new picture in place.
    drawingBoard->layoutImage();
}

// ---- Steps --------------------------------------------------------------------------------------------

bool RemoveObjectsViewController::writeStep(const gfx::Image& picture, const std::string& path) {
    auto file = stepFile(path);
    if (!file) {
        core::Logger::error("A step path was refused: " + path);
        return false;
    }
    std::error_code error;
    // A storage path may contain folders of its own, so the parent of the file is created, not
    // just the remove folder. Folders that already exist are no error.
    std::filesystem::create_directories(std::filesystem::path(*file).parent_path(), error);
    if (error) {
        core::Logger::error("Cannot make the folder of a step: " + error.message());
        return false;
    }
    auto data = gfx::ImageEncoder::png(picture);
    if (!data || data->empty()) {
        core::Logger::error("A step picture gives no PNG data");
        return false;
    }
    {
        // If the file cannot be opened, the write has no effect and the flush test fails, so a
        // single check covers opening, writing and flushing. The inner block closes the stream
        // before the file is removed below.
        std::ofstream out(*file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data->data()), std::streamsize(data->size()));
        if (out.flush())
            return true;
    }
    core::Logger::error("Cannot write a step file");
    // Takes away a partly written file so that showStep cannot find it later. The outcome of the
    // removal itself is ignored.
    std::filesystem::remove(*file, error);
    return false;
}

// Adds a step after the current one and drops those that had been undone. With four steps and the
// index at 1, the list is cut to two, the new path becomes the third entry and the index moves to
// 2. Files of dropped steps stay in the folder.
void RemoveObjectsViewController::addStep(const std::string& path) {
    const int count = int(m_recorders.size());
    if (m_recorderCurrentIndex < count - 1)
        m_recorders.resize(std::size_t(m_recorderCurrentIndex + 1));
    m_recorders.push_back(path);
    m_recorderCurrentIndex = int(m_recorders.size()) - 1;
    auto weak = weakAs<RemoveObjectsViewController>();
    // The buttons are refreshed in a later turn of the main queue, and only if the screen still
    // exists.
    core::DispatchQueue::main().async([weak] {
        if (auto self = weak.lock())
            self->refreshStepButtons();
    });
}

// Loads the picture before changing anything. If the path is refused or the file cannot be read,
// the index, image and board keep their values and false is returned.
bool RemoveObjectsViewController::showStep(int index) {
    if (index < 0 || index >= int(m_recorders.size()))
        return false;
    auto file = stepFile(m_recorders[std::size_t(index)]);
    auto picture = file ? readImage(*file) : nullptr;
    if (!picture)
        return false;
    m_recorderCurrentIndex = index;
    image = picture;
    showOnBoard(picture);
    return true;
}

void RemoveObjectsViewController::undo() {
    // Clamped to the first step: at index 0 the target is max(-1, 0), so step 0 is simply loaded
    // again. Later steps stay in the list for redo until addStep cuts them.
    if (!m_recorders.empty())
        showStep(std::max(m_recorderCurrentIndex - 1, 0));
    refreshStepButtons();
}

void RemoveObjectsViewController::redo() {
    // Clamped to the last step: with three steps and the index at 2, the target is min(3, 2),
    // which is 2.
    if (!m_recorders.empty())
        showStep(std::min(m_recorderCurrentIndex + 1, int(m_recorders.size()) - 1));
    refreshStepButtons();
}

void RemoveObjectsViewController::refreshStepButtons() {
    // Kept signed so that count - 1 is -1 for an empty list; an unsigned size would wrap to a huge
    // value and enable redo.
    const int count = int(m_recorders.size());
    // At index 0 there is no earlier step to compare with.
    if (comparedButton)
        comparedButton->setHidden(m_recorderCurrentIndex == 0);
    // Icons are set as templates so the tint supplies their colour, grey when disabled and the
    // text colour otherwise.
    auto style = [](ui::Button& button, const char* name, bool enabled) {
        button.setEnabled(enabled);
        auto icon = ui::ImageAssets::named(name);
        button.setImage(icon ? icon->withRenderingMode(gfx::Image::RenderingMode::AlwaysTemplate) : nullptr,
                        ui::ControlState::Normal);
        button.setTintColor(enabled ? foundation::ColorUtilities::text1() : gfx::Color::grey(0.6));
    };
    // With three steps, index 1 enables both buttons, while index 2 enables undo only, since 2 < 2
    // is false.
    if (undoButton)
        style(*undoButton, "edit_undo", m_recorderCurrentIndex > 0);
    if (redoButton)
        style(*redoButton, "edit_redo", m_recorderCurrentIndex < count - 1);
    if (undoStepLabel)
        undoStepLabel->setHidden(true);
    if (redoStepLabel)
        redoStepLabel->setHidden(true);
}

// ---- Actions ------------------------------------------------------------------------------------------

void RemoveObjectsViewController::save() {
    foundation::EventAnalytics::track(foundation::SaveClick{"Remove_Save"});
    // The save page and doneHandle both receive image, the edited picture, even if the board is
    // showing the original at that moment.
    pushSavePage(*this, image, foundation::OperationEntry::remove);
    if (doneHandle)
        doneHandle(*this, image);
}

// Leaves image untouched, so showImage can bring the edited picture back when the compare button
// is released.
void RemoveObjectsViewController::showOriginalImage() {
    showOnBoard(originalImage);
}

void RemoveObjectsViewController::showImage() {
    showOnBoard(image);
}

void RemoveObjectsViewController::showHelp() {
    present(foundation::instantiateViewController<help::RemoveObjectsHelpViewController>(), true);
}

void RemoveObjectsViewController::sliderValueChanged(ui::Slider& slider) {
    // Maps the slider linearly to a stroke size: a value of 10 gives 6.4 and 50 gives 30.4. The
    // label shows the slider's own value cut to a whole number, not the stroke size.
    if (drawingBoard)
        drawingBoard->updateStrokeSize(double(slider.value()) * 0.6 + 0.4);
    if (sliderValueLabel)
        sliderValueLabel->setText(std::to_string(int(slider.value())));
}

void RemoveObjectsViewController::sliderTouchFinished(ui::Slider&) {
    if (drawingBoard)
        drawingBoard->touchIndicatorView()->setHidden(true);
}

// Presents a discard question and leaves the screen open; what follows is left to the alert, which
// is given this screen.
void RemoveObjectsViewController::close() {
    using foundation::LanguageUtil;
    present(foundation::DiscardAlert::make(
                *this, LanguageUtil::stringWithKey("discard_title"), LanguageUtil::stringWithKey("cancel"),
                LanguageUtil::stringWithKey("text_discard"), ui::AlertController::Style::ActionSheet),
            true);
}

// ---- Help animation -------------------------------------------------------------------------------------

void RemoveObjectsViewController::playHelpAnimation() {
    // Called from setupViews and again when the mask guide closes. The stored flag limits it to
    // one showing, and m_helpAniIng blocks a second start while the flips are running.
    if (defaults().boolForKey(kHelpAnimationShownKey).value_or(false) || m_helpAniIng)
        return;
    // Stored before the first flip, so closing the screen halfway still counts as shown.
    defaults().setBool(kHelpAnimationShownKey, true);
    m_helpAniIng = true;
    flipHelpButton(0);
}

// Plays one flip and calls itself from the completion with the next number, from 0 to 3; 4 ends
// the chain. Each flip mirrors the button, so an even count is needed to leave it the right way
// round. The run takes about three seconds: four halves plus the one-second pause.
void RemoveObjectsViewController::flipHelpButton(int flip) {
    constexpr int kFlips = 4;
    if (flip == kFlips || !helpButton) {
        m_helpAniIng = false;
        return;
    }
    // The third flip waits a second first.
    const double delay = flip == 2 ? 1.0 : 0.0;
    auto weak = weakAs<RemoveObjectsViewController>();
    // The animation holds the button itself, so it can finish even if the screen goes away; the
    // weak screen reference then ends the chain.
    auto button = helpButton;
    ui::View::animate(
        0.5, delay, {},
        [button] {
            button->setTransform(button->transform().concatenating(gfx::AffineTransform::scale(-1, 1)));
        },
        [weak, flip](bool) {
            if (auto self = weak.lock())
                self->flipHelpButton(flip + 1);
        });
}

} // namespace ai
