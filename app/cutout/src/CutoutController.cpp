#include <cutout/CutoutController.h>

#include <cutout/CutoutShapeController.h>

#include <cutout/CoreMLManager.h>
#include <cutout/ServerCutout.h>

#include <cutout/CutoutMenuView.h>
#include <cutout/EraserUtil.h>
#include <cutout/GestureTouchView.h>
#include <cutout/MagicHandler.h>
#include <cutout/StepHistory.h>

#include <foundation/BaseButton.h>
#include <foundation/BaseNavigationController.h>
#include <foundation/BubbleMessageView.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/ImageUtilities.h>
#include <foundation/LanguageUtil.h>
#include <help/AiLoadingAnimationView.h>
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
#include <ui/PinchGestureRecognizer.h>
#include <ui/RotationGestureRecognizer.h>
#include <ui/TapGestureRecognizer.h>
#include <ui/Touch.h>

#include <gfx/Color.h>
#include <gfx/Image.h>

namespace cutout {

CutoutController::CutoutController(core::UserDefaults& defaults)
    : m_defaults(&defaults), m_stepHistory(std::make_unique<StepHistory>()) {}

CutoutController::CutoutController() : CutoutController(core::UserDefaults::standard()) {}

CutoutController::~CutoutController() {
    // A server request still running has no screen left to report to.
    if (m_preciseCutout)
        if (auto task = m_preciseCutout->task())
            task->cancel();
}

std::shared_ptr<CutoutController> CutoutController::present(ui::ViewController& presenting,
                                                            CutoutStyleModel model, DoneHandle doneHandle) {
    return present(presenting, std::move(model), std::move(doneHandle), core::UserDefaults::standard());
}

std::shared_ptr<CutoutController> CutoutController::present(ui::ViewController& presenting,
                                                            CutoutStyleModel model, DoneHandle doneHandle,
                                                            core::UserDefaults& defaults) {
    auto screen = ui::make<CutoutController>(defaults);
    screen->setData(std::move(model));
    screen->setDoneHandle(std::move(doneHandle));
    auto navigation = ui::make<foundation::BaseNavigationController>(screen);
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    navigation->setNavigationBarHidden(true, false);
    presenting.present(navigation, true);
    return screen;
}

void CutoutController::setData(std::optional<CutoutStyleModel> data) {
    m_data = std::move(data);
    refresh();
}

std::shared_ptr<gfx::Image> CutoutController::initMaskImage() const {
    return m_stepHistory->initMaskImage();
}

void CutoutController::refresh() {
    if (!m_data || m_isRefreshData)
        return;
    uploadButton().setHidden(m_data->isSample);
    m_originalImage = m_data->originalImage;
    setupPath();
    imageView().layer()->setContents(m_originalImage);
    bgView().layer()->setContents(m_originalImage);
    layoutCanvas();

    // A photo without area gives no bitmap: the screen then shows nothing to edit, and save hands
    // the photo back as it is.
    const std::optional<gfx::Size> size =
        m_originalImage ? EraserUtil::bitmapSize(m_originalImage->size()) : std::nullopt;
    m_eraserModel.eraserSize = size.value_or(gfx::Size{});
    m_eraserUtil = size ? EraserUtil::create(gfx::Color::black(), size->width, size->height) : nullptr;
    std::shared_ptr<gfx::Image> initMask = m_eraserUtil ? m_eraserUtil->image() : nullptr;
    m_stepHistory->setInitMaskImage(initMask);
    maskView().setImage(initMask);
    saveStep(initMask);

    if (m_data->maskImage) {
        if (m_eraserUtil)
            m_eraserUtil->reset(m_data->maskImage.get());
        maskView().setImage(m_data->maskImage);
        saveStep(m_data->maskImage);
    }
    // A model that carries a shape result opens on the shape screen (once the screen sits in a
    // navigation stack; the first refresh of present() comes before that).
    reopenShapeCutout();
}

void CutoutController::setupPath() {
    // A new model starts a new history: the old steps' files are gone with the folder.
    StepHistory::clearStepFolder();
    m_stepHistory = std::make_unique<StepHistory>();
    updateStepButtons();
}

void CutoutController::viewDidLoad() {
    foundation::BaseController::viewDidLoad();
    registerBrushDefaults();
    setupUI();
    if (!m_data)
        return;
    if (m_data->isNeedAi) {
        startAICutout();
        return;
    }
    auto& strip = mainMenuView();
    strip.setPreSelectType(strip.selectType());
    strip.setSelectType(CutoutMenuType::eraser);
    strip.collectionView().reloadData();
    menuSelect(CutoutMenuType::eraser);
}

void CutoutController::viewWillAppear(bool animated) {
    foundation::BaseController::viewWillAppear(animated);
    layoutBottomBars();
    foundation::EventAnalytics::track(foundation::CreatePV{"CutoutPage"});
}

void CutoutController::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    foundation::BaseController::touchesBegan(touches, event);
    if (!touches.empty())
        moveTouchCursors(touches.front()->location(&bitmapView()));
}

void CutoutController::trackToolChoice(CutoutMenuType type) {
    const char* content = nullptr;
    switch (type) {
    case CutoutMenuType::precise:
        content = "Precise";
        break;
    case CutoutMenuType::ai:
        content = "AI";
        break;
    case CutoutMenuType::eraser:
        content = "Eraser";
        break;
    case CutoutMenuType::repair:
        content = "Repair";
        break;
    case CutoutMenuType::magic:
        content = "Magic";
        break;
    case CutoutMenuType::auto_:
        content = "Auto";
        break;
    case CutoutMenuType::smooth:
        content = "Smooth";
        break;
    case CutoutMenuType::lasso:
        content = "Lasso";
        break;
    case CutoutMenuType::shape:
        content = "Shape";
        break;
    case CutoutMenuType::unknown:
        return;
    }
    foundation::EventAnalytics::track(foundation::CutClick{content});
}

void CutoutController::menuSelect(CutoutMenuType type) {
    removePreciseHint();
    trackToolChoice(type);
    updateToolButtons(type);
    showToolGuide(type);
    switch (type) {
    case CutoutMenuType::precise:
        preciseAICutout();
        commitSmooth();
        break;
    case CutoutMenuType::ai:
        quickAICutout();
        commitSmooth();
        break;
    case CutoutMenuType::smooth:
        enterSmooth();
        break;
    case CutoutMenuType::shape:
        openShapeCutout();
        break;
    default:
        commitSmooth();
        break;
    }
}

void CutoutController::backAction() {
    std::weak_ptr<CutoutController> weak = weakAs<CutoutController>();
    ViewController::present(discardConfirmation([weak] {
                                if (auto self = weak.lock())
                                    self->discard();
                            }),
                            true);
}

bool CutoutController::hasUnsavedWork() const {
    // The first step is the mask the screen opened with or cut out itself.
    return m_stepHistory && m_stepHistory->stepUtil().count() >= 2;
}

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

void CutoutController::discard() {
    foundation::EventAnalytics::track(foundation::CutClick{"Discard"});
    ui::NavigationController* navigation = navigationController();
    if (navigation && navigation->viewControllers().size() > 1)
        navigation->popViewController(true);
    else
        dismiss(true);
}

void CutoutController::saveAction() {
    if (!m_originalImage)
        return;
    m_isRefreshData = true;
    auto loading = ui::make<help::CutoutDoneLoadingView>(view()->bounds());
    view()->addSubview(loading);
    m_loadingView = loading;

    // The photo and the bitmap's picture are taken here, on the main thread that owns them; the queue
    // renders from these copies only and never touches the screen.
    std::shared_ptr<gfx::Image> photo = m_originalImage;
    std::shared_ptr<gfx::Image> bitmapImage = m_eraserUtil ? m_eraserUtil->image() : nullptr;
    std::weak_ptr<CutoutController> weak = weakAs<CutoutController>();
    m_doneQueue.async([weak, photo = std::move(photo), bitmapImage = std::move(bitmapImage)] {
        std::shared_ptr<gfx::Image> maskImage = bitmapImage;
        std::shared_ptr<gfx::Image> cutout =
            maskImage ? foundation::ImageUtilities::applyingMaskImage(photo, maskImage) : photo;
        std::shared_ptr<gfx::Image> saveImage = foundation::ImageUtilities::trimmedToAlpha(cutout);
        core::DispatchQueue::main().async(
            [weak, maskImage = std::move(maskImage), saveImage = std::move(saveImage)] {
                auto self = weak.lock();
                if (!self)
                    return;
                if (self->m_loadingView) {
                    self->m_loadingView->removeFromSuperview();
                    self->m_loadingView.reset();
                }
                if (!self->m_data)
                    return;
                auto& data = *self->m_data;
                data.maskImage = maskImage;
                data.saveImage = saveImage;
                data.shape.reset();
                data.maskID = core::UUID().uuidString();
                if (self->m_doneHandle)
                    self->m_doneHandle(*self, data);
            });
    });
}

void CutoutController::openShapeCutout() {
    std::optional<CutoutShapeStyleModel> model;
    if (m_originalImage) {
        model = m_data && m_data->shape ? *m_data->shape : CutoutShapeStyleModel{};
        // Always the photo as first loaded, never an earlier cut-out.
        model->image = m_originalImage;
    }
    pushShapeCutout(std::move(model), true);
}

void CutoutController::reopenShapeCutout() {
    if (!m_data || !m_data->shape || !navigationController())
        return;
    CutoutShapeStyleModel model = *m_data->shape;
    model.image = m_data->originalImage;
    pushShapeCutout(std::move(model), false);
}

void CutoutController::pushShapeCutout(std::optional<CutoutShapeStyleModel> model, bool animated) {
    auto* navigation = navigationController();
    if (!navigation)
        return;
    auto shapeScreen = ui::make<CutoutShapeController>();
    shapeScreen->setData(std::move(model));
    std::weak_ptr<CutoutController> weak = weakAs<CutoutController>();
    shapeScreen->doneHandle = [weak](const CutoutShapeStyleModel& result) {
        if (auto self = weak.lock())
            self->shapeDone(result);
    };
    navigation->pushViewController(shapeScreen, animated);
}

void CutoutController::shapeDone(const CutoutShapeStyleModel& model) {
    m_isRefreshData = true;
    if (!m_data)
        return;
    m_data->applyShape(model);
    if (m_doneHandle)
        m_doneHandle(*this, *m_data);
}

} // namespace cutout
