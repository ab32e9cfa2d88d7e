/*
 * Runs the cutout editing screen: it wires views, gestures, brushes, tools and automatic cutouts
 * round one shared canvas and its step history. Data enters through setData and refresh, which
 * load the photo and any earlier mask into the canvas. Strip choices then pass through menuSelect,
 * and one-finger pans go to the chosen tool. The result leaves through the done handle, either
 * from saveAction, which renders on a queue and returns to the main thread, or from shapeDone. The
 * helper parts are made in initialize, which must run before data is set, since refresh already
 * uses them.
 */
#include <cutout/CutoutController.h>

#include <cutout/AICutout.h>
#include <cutout/AutoFillTool.h>
#include <cutout/BrushControls.h>
#include <cutout/BrushSettings.h>
#include <cutout/CanvasGestures.h>
#include <cutout/CutoutGuides.h>
#include <cutout/CutoutMenuView.h>
#include <cutout/CutoutShapeController.h>
#include <cutout/EraserMenuView.h>
#include <cutout/EraserTool.h>
#include <cutout/EraserUtil.h>
#include <cutout/GestureTouchView.h>
#include <cutout/LassoTool.h>
#include <cutout/MagicTool.h>
#include <cutout/RepairTool.h>
#include <cutout/SideActions.h>
#include <cutout/SmoothMode.h>
#include <cutout/ToolScreen.h>

#include <foundation/BaseButton.h>
#include <foundation/BaseNavigationController.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/ImageUtilities.h>
#include <foundation/LanguageUtil.h>
#include <help/CutoutDoneLoadingView.h>

#include <core/UUID.h>
#include <core/UserDefaults.h>

#include <ui/AlertAction.h>
#include <ui/AlertController.h>
#include <ui/CollectionView.h>
#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/NavigationController.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/Touch.h>

#include <gfx/Color.h>
#include <gfx/FreedMemory.h>
#include <gfx/Image.h>

namespace cutout {

namespace {

// Gives the analytics text for a strip entry. Null for `unknown` tells menuSelect to send no
// event. The switch has no default, so compilers that warn about unhandled enum values can point
// out a newly added entry.
const char* toolChoiceContent(CutoutMenuType type) {
    switch (type) {
    case CutoutMenuType::precise:
        return "Precise";
    case CutoutMenuType::ai:
        return "AI";
    case CutoutMenuType::eraser:
        return "Eraser";
    case CutoutMenuType::repair:
        return "Repair";
    case CutoutMenuType::magic:
        return "Magic";
    case CutoutMenuType::auto_:
        return "Auto";
    case CutoutMenuType::smooth:
        return "Smooth";
    case CutoutMenuType::lasso:
        return "Lasso";
    case CutoutMenuType::shape:
        return "Shape";
    case CutoutMenuType::unknown:
        break;
    }
    return nullptr;
}

// The slot of a one-finger tool in the controller's table; none for the other entries.
std::optional<std::size_t> toolSlot(CutoutMenuType type) {
    // These numbers index m_tools, so they must match the order in which initialize fills that
    // table. An entry that gets no slot makes tool() return null, and pans then do nothing.
    switch (type) {
    case CutoutMenuType::eraser:
        return 0;
    case CutoutMenuType::repair:
        return 1;
    case CutoutMenuType::lasso:
        return 2;
    case CutoutMenuType::magic:
        return 3;
    case CutoutMenuType::auto_:
        return 4;
    default:
        return std::nullopt;
    }
}

// Pushes a shape screen for `model` (none: an empty screen); its result comes back through shapeDone.
void pushShapeCutout(CutoutController& screen, std::optional<CutoutShapeStyleModel> model, bool animated) {
    // Outside a navigation stack there is nowhere to push, and the call ends without any effect.
    auto* navigation = screen.navigationController();
    if (!navigation)
        return;
    auto shapeScreen = ui::make<CutoutShapeController>();
    shapeScreen->setData(std::move(model));
    // Held weakly, so the shape screen's handler does not keep this screen alive; a result that
    // arrives after it has gone is dropped.
    std::weak_ptr<CutoutController> weak = screen.weakAs<CutoutController>();
    shapeScreen->doneHandle = [weak](const CutoutShapeStyleModel& result) {
        if (auto self = weak.lock())
            self->shapeDone(result);
    };
    navigation->pushViewController(shapeScreen, animated);
}

} // namespace

CutoutController::CutoutController(core::UserDefaults& defaults) : m_defaults(&defaults) {}

// Members are destroyed after this body has run, so their memory is still in use at this point and
// the release can only be requested for later.
CutoutController::~CutoutController() {
    // The photo, its masks and the tools' copies go with the screen.
    gfx::FreedMemory::releaseSoon();
}

// Builds the parts and wires them together. A weak_ptr to the screen needs a shared_ptr that
// already owns it, which is not yet the case in the constructor. Order matters below, because
// later parts are given references to earlier ones.
void CutoutController::initialize() {
    foundation::BaseController::initialize();
    std::weak_ptr<CutoutController> weak = weakAs<CutoutController>();
    // Turns a member function into a plain callback that does nothing once the screen is gone. The
    // handlers are stored in parts the screen itself owns, so a strong capture would form a cycle
    // and the screen would never be freed.
    const auto calling = [weak](void (CutoutController::*action)()) {
        return [weak, action] {
            if (auto self = weak.lock())
                ((*self).*action)();
        };
    };
    // Made first because BrushControls and ToolScreen are both handed a reference to it further
    // down.
    m_settings = std::make_unique<BrushSettings>(*m_defaults);

    CutoutViews::Handlers handlers;
    handlers.back = calling(&CutoutController::backAction);
    handlers.undo = calling(&CutoutController::undoAction);
    handlers.redo = calling(&CutoutController::redoAction);
    handlers.save = calling(&CutoutController::saveAction);
    handlers.select = [weak](CutoutMenuType type) {
        if (auto self = weak.lock())
            self->menuSelect(type);
    };
    // The parts made below live as long as the screen; the views' handlers reach them through it.
    handlers.help = [weak] {
        if (auto self = weak.lock())
            self->m_guides->helpAction();
    };
    handlers.bg = [weak] {
        if (auto self = weak.lock())
            self->m_views->bgAction();
    };
    handlers.preview = [weak] {
        if (auto self = weak.lock())
            self->m_sideActions->previewAction();
    };
    handlers.upload = [weak] {
        if (auto self = weak.lock())
            self->m_sideActions->uploadAction();
    };
    handlers.changeSizeType = [weak] {
        if (auto self = weak.lock())
            self->m_brushControls->changeSizeType();
    };
    handlers.stripScrolled = [weak] {
        if (auto self = weak.lock())
            self->m_aiCutout->removePreciseHint();
    };
    handlers.eraserSize = [weak](int value) {
        if (auto self = weak.lock())
            self->m_brushControls->eraserSizeChanged(value, false);
    };
    handlers.magicSize = [weak](int value) {
        if (auto self = weak.lock())
            self->m_brushControls->magicSizeChanged(value, false);
    };
    // The threshold lives for this screen only: it is never stored.
    handlers.autoThreshold = [weak](int value) {
        if (auto self = weak.lock())
            self->m_settings->setAutoThreshold(value);
    };
    handlers.offset = [weak](int value) {
        if (auto self = weak.lock())
            self->m_brushControls->offsetChanged(value);
    };
    handlers.smoothLevel = [weak](int level) {
        if (auto self = weak.lock())
            self->m_smooth->applySmooth(level);
    };
    handlers.sizeTitleTapped = [weak](bool isSize) {
        if (auto self = weak.lock())
            self->m_views->toggleSizeTypeButton(isSize);
    };
    // m_gestures is made after m_views, so this handler must not fire while CutoutViews is being
    // constructed: the pointer it goes through would still be null.
    handlers.gestureViewMade = [weak](GestureTouchView& touchSurface) {
        if (auto self = weak.lock())
            self->m_gestures->attach(touchSurface);
    };
    // CanvasGestures, BrushControls, ToolScreen, SmoothMode, AICutout and CutoutGuides all take
    // *m_views, so the views have to exist before any of them.
    m_views = std::make_unique<CutoutViews>(*this, *m_defaults, std::move(handlers));
    m_gestures = std::make_shared<CanvasGestures>(*m_views, calling(&CutoutController::panAction));
    m_brushControls = std::make_unique<BrushControls>(*this, *m_views, *m_settings);
    m_toolScreen = std::make_unique<ToolScreen>(*this, *m_views, *m_settings, *m_brushControls, *m_gestures,
                                                m_canvas, m_originalImage);
    // The order is the one toolSlot counts on: eraser 0, repair 1, lasso 2, magic 3, auto 4.
    // Inserting or swapping a tool here means changing toolSlot too, or a pan would reach the
    // wrong tool.
    m_tools = {std::make_shared<EraserTool>(m_canvas), std::make_shared<RepairTool>(m_canvas),
               std::make_shared<LassoTool>(m_canvas), std::make_shared<MagicTool>(m_canvas),
               std::make_shared<AutoFillTool>(m_canvas)};
    m_smooth = std::make_unique<SmoothMode>(m_canvas, *m_views);
    m_sideActions = std::make_shared<SideActions>(*this, m_canvas, m_originalImage);
    AICutout::Screen aiScreen;
    aiScreen.showTool = [weak](CutoutMenuType type) {
        if (auto self = weak.lock())
            self->updateToolButtons(type);
    };
    aiScreen.showFirstGuide = [weak] {
        if (auto self = weak.lock())
            self->m_guides->showFirstGuide();
    };
    m_aiCutout = std::make_shared<AICutout>(*this, m_canvas, *m_views, *m_defaults, m_originalImage,
                                            std::move(aiScreen));
    // The guides reach the AI part through the weak handle, and the AI part reaches the guides in
    // the same way through aiScreen, so neither holds the other.
    m_guides = std::make_shared<CutoutGuides>(*this, *m_views, *m_defaults, [weak] {
        if (auto self = weak.lock())
            self->m_aiCutout->showPreciseAIMessage();
    });
    // Undo and redo do not touch the step buttons themselves; the buttons follow the history
    // through this callback.
    m_canvas.setHistoryChanged([weak] {
        if (auto self = weak.lock())
            self->m_views->showStepButtons(self->m_canvas.history().buttons());
    });
}

std::shared_ptr<CutoutController> CutoutController::present(ui::ViewController& presenting,
                                                            CutoutStyleModel model, DoneHandle doneHandle,
                                                            core::UserDefaults& defaults) {
    // The data is set before the screen joins a navigation stack, so the first refresh fills the
    // canvas but cannot push a shape screen yet.
    auto screen = ui::make<CutoutController>(defaults);
    screen->setData(std::move(model));
    screen->setDoneHandle(std::move(doneHandle));
    auto navigation = ui::make<foundation::BaseNavigationController>(screen);
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    navigation->setNavigationBarHidden(true, false);
    presenting.present(navigation, true);
    return screen;
}

// Passing no data clears m_data but leaves the picture on screen, because refresh returns at once
// when there is nothing to load.
void CutoutController::setData(std::optional<CutoutStyleModel> data) {
    m_data = std::move(data);
    refresh();
}

Tool* CutoutController::tool(CutoutMenuType type) {
    const auto slot = toolSlot(type);
    return slot ? m_tools[*slot].get() : nullptr;
}

// Loads the current data into the views and the canvas. While m_isRefreshData is true, as it is
// after a save or a shape result, new data is kept but the canvas is not rebuilt from it.
void CutoutController::refresh() {
    if (!m_data || m_isRefreshData)
        return;
    // Samples offer no upload, so the button is hidden for them.
    m_views->uploadButton().setHidden(m_data->isSample);
    m_originalImage = m_data->originalImage;
    m_views->imageView().layer()->setContents(m_originalImage);
    m_views->bgView().layer()->setContents(m_originalImage);
    layoutCanvas();

    // A photo without area gives no bitmap: the screen then shows nothing to edit, and save hands
    // the photo back as it is.
    m_views->maskView().setImage(
        m_canvas.reset(m_originalImage ? std::optional<gfx::Size>(m_originalImage->size()) : std::nullopt));

    // An earlier mask goes into the bitmap, onto the screen and into the history. As the first
    // step it is the state that undo can lead back to.
    if (m_data->maskImage) {
        m_canvas.load(m_data->maskImage);
        m_views->maskView().setImage(m_data->maskImage);
        m_canvas.saveStep(m_data->maskImage);
    }
    // A model that carries a shape result opens on the shape screen (once the screen sits in a
    // navigation stack; the first refresh of present() comes before that).
    if (m_data->shape && navigationController()) {
        CutoutShapeStyleModel model = *m_data->shape;
        model.image = m_data->originalImage;
        pushShapeCutout(*this, std::move(model), false);
    }
}

// Sets up the loaded view, then picks the opening tool: an automatic cutout when the data asks for
// one, otherwise the eraser. Without data no tool is chosen.
void CutoutController::viewDidLoad() {
    foundation::BaseController::viewDidLoad();
    m_brushControls->registerBrushDefaults();
    m_views->addToScreen();
    m_brushControls->resetCursorPosition();
    if (!m_data)
        return;
    if (m_data->isNeedAi) {
        m_aiCutout->startAICutout();
        return;
    }
    auto& strip = m_views->mainMenuView();
    // The previous choice must be stored before the new one overwrites it. Swapping these two
    // lines would record the eraser as its own predecessor.
    strip.setPreSelectType(strip.selectType());
    strip.setSelectType(CutoutMenuType::eraser);
    strip.collectionView().reloadData();
    // Setting the strip's type alone does not start a tool, so the choice goes through the same
    // path as a tap, including its CutClick event and guide.
    menuSelect(CutoutMenuType::eraser);
}

// Runs on each appearance, so coming back from the shape screen lays out the bars again, with the
// zoom and position the gestures hold, and counts another page view.
void CutoutController::viewWillAppear(bool animated) {
    foundation::BaseController::viewWillAppear(animated);
    m_views->layoutBottomBars(m_originalImage.get(), m_gestures->transform());
    foundation::EventAnalytics::track(foundation::CreatePV{"CutoutPage"});
}

// Puts the brush cursors under the first finger as soon as it lands, before a pan has been
// recognised. The point is taken in the bitmap view's coordinates.
void CutoutController::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    foundation::BaseController::touchesBegan(touches, event);
    if (!touches.empty())
        m_brushControls->moveTouchCursors(touches.front()->location(&m_views->bitmapView()));
}

// Restyles the screen when traits such as light or dark mode change. A change that comes before
// the view is loaded is passed over.
void CutoutController::traitCollectionDidChange(const ui::TraitCollection& previous) {
    foundation::BaseController::traitCollectionDidChange(previous);
    if (!isViewLoaded())
        return;
    m_views->styleChanged();
    const CutoutMenuType chosen = m_views->mainMenuView().selectType();
    // Four tools get their cursors recoloured. The lasso is a one-finger tool as well but is not
    // among them.
    if (chosen == CutoutMenuType::eraser || chosen == CutoutMenuType::repair ||
        chosen == CutoutMenuType::magic || chosen == CutoutMenuType::auto_)
        m_brushControls->applyCursorColors(chosen);
}

void CutoutController::layoutCanvas() {
    m_views->layoutCanvas(m_originalImage.get(), m_gestures->transform());
}

// Shows the controls for a tool. A shape choice leads to another screen, so the brush controls are
// not told of it and keep the state of the tool before.
void CutoutController::updateToolButtons(CutoutMenuType type) {
    m_views->showTool(type);
    if (type != CutoutMenuType::shape)
        m_brushControls->toolChanged(type);
}

void CutoutController::panAction() {
    auto& pan = m_gestures->panGes();
    using State = ui::GestureRecognizer::State;
    // Only a stroke that is starting or under way is cut off. A pan that is ending or cancelled
    // falls through to the tool even with two fingers down, so the tool still gets to finish its
    // stroke.
    if (pan.numberOfTouches() > 1 && (pan.state() == State::Began || pan.state() == State::Changed)) {
        // A second finger ends the stroke (keeping what it did) and leaves the canvas to the
        // two-finger gestures.
        pan.setEnabled(false);
        pan.setEnabled(true);
        return;
    }
    // The precise, AI, smooth and shape entries have no pan tool, so tool() gives null and the
    // drag is ignored.
    if (Tool* chosen = tool(m_views->mainMenuView().selectType()))
        chosen->pan(pan, *m_toolScreen);
}

void CutoutController::undoAction() {
    const StepHistory::Move move = m_canvas.undo();
    // A move without a picture leaves the view alone, so being at the oldest step does not blank
    // the mask.
    if (move.moved && move.image)
        m_views->showMask(move.image);
}

void CutoutController::redoAction() {
    const StepHistory::Move move = m_canvas.redo();
    if (move.moved && move.image)
        m_views->showMask(move.image);
}

// Handles a choice from the strip: clear the hint, report, switch the controls, show the guide,
// then act. Choices other than smooth and shape also call commitSmooth, whatever tool came before,
// so going from smooth to eraser settles the smoothing before the first stroke.
void CutoutController::menuSelect(CutoutMenuType type) {
    m_aiCutout->removePreciseHint();
    if (const char* content = toolChoiceContent(type))
        foundation::EventAnalytics::track(foundation::CutClick{content});
    updateToolButtons(type);
    m_guides->showToolGuide(type);
    switch (type) {
    case CutoutMenuType::precise:
        m_aiCutout->preciseAICutout();
        m_smooth->commitSmooth();
        break;
    case CutoutMenuType::ai:
        m_aiCutout->quickAICutout();
        m_smooth->commitSmooth();
        break;
    case CutoutMenuType::smooth:
        m_smooth->enterSmooth();
        break;
    case CutoutMenuType::shape:
        // The smoothing is not committed on this path.
        openShapeCutout();
        break;
    default:
        m_smooth->commitSmooth();
        break;
    }
}

void CutoutController::backAction() {
    std::weak_ptr<CutoutController> weak = weakAs<CutoutController>();
    // The qualifier is needed: this class has its own static present(), which hides the inherited
    // one from unqualified calls.
    ViewController::present(discardConfirmation([weak] {
                                if (auto self = weak.lock())
                                    self->discard();
                            }),
                            true);
}

// A screen opened with a mask has one step, so the answer is false; one saved stroke makes two,
// and it turns true.
bool CutoutController::hasUnsavedWork() const {
    // The first step is the mask the screen opened with or cut out itself.
    return m_canvas.history().stepUtil().count() >= 2;
}

// Builds the sheet without showing it. The destructive entry runs the given callback, which may be
// empty, and Cancel has no action attached.
std::shared_ptr<ui::AlertController> CutoutController::discardConfirmation(std::function<void()> discard) {
    using Style = ui::AlertAction::Style;
    auto sheet = ui::make<ui::AlertController>(foundation::LanguageUtil::stringWithKey("discard_title"), "",
                                               ui::AlertController::Style::ActionSheet);
    sheet->addAction(ui::AlertAction::make(foundation::LanguageUtil::stringWithKey("cancel"), Style::Cancel));
    sheet->addAction(ui::AlertAction::make(foundation::LanguageUtil::stringWithKey("text_discard"),
                                           Style::Destructive,
                                           [discard = std::move(discard)](ui::AlertAction&) {
                                               if (discard)
                                                   discard();
                                           }));
    return sheet;
}

// Leaves without calling the done handle. With another screen beneath it in the stack the screen
// is popped; as the root of the stack that present() builds (size 1) there is nothing to pop to,
// so the whole presentation is dismissed.
void CutoutController::discard() {
    foundation::EventAnalytics::track(foundation::CutClick{"Discard"});
    ui::NavigationController* navigation = navigationController();
    if (navigation && navigation->viewControllers().size() > 1)
        navigation->popViewController(true);
    else
        dismiss(true);
}

// Renders the cutout off the main thread and hands it to the done handle. Without a photo nothing
// happens, and not even the loading view appears.
void CutoutController::saveAction() {
    if (!m_originalImage)
        return;
    // Set before the result is handed over, so a setData call made by the receiver does not
    // rebuild the canvas.
    m_isRefreshData = true;
    auto loading = ui::make<help::CutoutDoneLoadingView>(view()->bounds());
    view()->addSubview(loading);
    m_loadingView = loading;

    // The photo and the bitmap's picture are taken here, on the main thread that owns them; the queue
    // renders from these copies only and never touches the screen.
    std::shared_ptr<gfx::Image> photo = m_originalImage;
    std::shared_ptr<gfx::Image> bitmapImage = m_canvas.image();
    std::weak_ptr<CutoutController> weak = weakAs<CutoutController>();
    // The queue gets a weak handle and never locks it. The screen is locked on the main thread
    // alone, so the last reference cannot be dropped on the worker.
    m_doneQueue.async([weak, photo = std::move(photo), bitmapImage = std::move(bitmapImage)] {
        std::shared_ptr<gfx::Image> maskImage = bitmapImage;
        // With no bitmap there is no mask to apply, and the photo itself goes on to trimming.
        std::shared_ptr<gfx::Image> cutout =
            maskImage ? foundation::ImageUtilities::applyingMaskImage(photo, maskImage) : photo;
        std::shared_ptr<gfx::Image> saveImage = foundation::ImageUtilities::trimmedToAlpha(cutout);
        core::DispatchQueue::main().async(
            [weak, maskImage = std::move(maskImage), saveImage = std::move(saveImage)] {
                auto self = weak.lock();
                if (!self)
                    return;
                // The loading view goes first, so it disappears even when there is no data left to
                // fill in.
                if (self->m_loadingView) {
                    self->m_loadingView->removeFromSuperview();
                    self->m_loadingView.reset();
                }
                if (!self->m_data)
                    return;
                auto& data = *self->m_data;
                data.maskImage = maskImage;
                data.saveImage = saveImage;
                // A brush save replaces an earlier shape result. If the shape stayed, refresh
                // would open the shape screen again for this data.
                data.shape.reset();
                // Each save gets a new identifier, even when the mask has not changed.
                data.maskID = core::UUID().uuidString();
                // Called last, when the mask, picture and identifier are all in place. The handler
                // receives a reference into m_data, not a separate copy.
                if (self->m_doneHandle)
                    self->m_doneHandle(*self, data);
            });
    });
}

void CutoutController::openShapeCutout() {
    std::optional<CutoutShapeStyleModel> model;
    if (m_originalImage) {
        // An earlier shape result is taken up again with its settings; without one the screen
        // starts from a default model.
        model = m_data && m_data->shape ? *m_data->shape : CutoutShapeStyleModel{};
        // Always the photo as first loaded, never an earlier cut-out.
        model->image = m_originalImage;
    }
    pushShapeCutout(*this, std::move(model), true);
}

// Takes the shape screen's result into the data and passes it on at once. The canvas and its
// history are not touched, and there is no queue or loading view as in saveAction.
void CutoutController::shapeDone(const CutoutShapeStyleModel& model) {
    m_isRefreshData = true;
    if (!m_data)
        return;
    m_data->applyShape(model);
    if (m_doneHandle)
        m_doneHandle(*this, *m_data);
}

} // namespace cutout
