#include <editor/EditViewController.h>
#include <editor/SaveReport.h>

#include <editor/AspectSettingsView.h>
#include <editor/CompositionSnapshot.h>
#include <editor/CutoutEditRenderModel.h>
#include <editor/CutoutImageRenderView.h>
#include <editor/EditOperationView.h>
#include <editor/EditRenderView.h>
#include <editor/EditSortView.h>
#include <editor/EditorRoutes.h>
#include <editor/RenderComposition.h>
#include <editor/StickerRenderModel.h>
#include <editor/StickerRenderView.h>
#include <editor/TextRenderModel.h>
#include <editor/TextRenderView.h>

#include <materials/Template/TemplateListItemModel.h>

#include <panels/ColorModel.h>
#include <panels/EditBackgroundView.h>
#include <panels/EditBarItemView.h>
#include <panels/EditBarView.h>
#include <panels/LayerSettingPanel.h>
#include <ui/ImageView.h>

#include <cutout/CutoutStyleModel.h>
#include <foundation/AspectOptionsView.h>
#include <foundation/ColorUtilities.h>
#include <foundation/EventCatalogue.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ads/GADManager.h>
#include <foundation/ads/UnitID.h>
#include <help/BreatheAnimationView.h>
#include <help/CircleLoadingView.h>

#include <core/DispatchQueue.h>
#include <core/Logger.h>
#include <core/UserDefaults.h>
#include <gfx/Font.h>
#include <gfx/Image.h>
#include <ui/AlertAction.h>
#include <ui/AlertController.h>
#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ControlState.h>
#include <ui/GradientLayer.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/Transaction.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

namespace editor {

namespace {

constexpr const char* kDefaultResolutionKey = "kDefaultResolutionKey";
constexpr const char* kHasShowResolution = "kHasShowResolution";
constexpr double kDefaultResolution = 1920;
constexpr const char* kClearHex = "#00000000";
// A layer put on the canvas fits into this share of it.
constexpr double kFitShare = 0.6;
// Panel mode: the top bar slides out and the bottom area grows.
constexpr double kTopBarPanelOffset = -44;
constexpr double kBottomPanelHeight = 124;
constexpr double kBottomHeight = 80;
constexpr double kBannerHeight = 50;
constexpr double kPanelModeDuration = 0.25;
// The layer list's margin from the bottom area's left edge and from the bar above it.
constexpr double kSortViewMargin = 20;
// At most this many different photos on the canvas.
constexpr std::size_t kMaxPhotos = 6;
constexpr double kAspectTolerance = 0.01;
// The aspect panel's height; closed, it waits this far below the bottom area.
constexpr double kAspectPanelHeight = 154;
constexpr double kExportSpinnerSide = 40;

// Opened on a cartoon template entry.
bool isCartoonTemplate(const EditorInput& data) {
    const auto* item = std::get_if<materials::TemplateListItemModel>(&data);
    return item && item->type == 1;
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

} // namespace

EditViewController::EditViewController()
    : m_document({
          [this] { return isPanelOpen(); },
          [this](const EditDocumentChange& change) { followDocument(change); },
          [this] { updateUndoButtons(); },
      }) {}

EditViewController::~EditViewController() = default;

const std::shared_ptr<ui::GradientLayer>& EditViewController::gradientLayer() {
    if (!m_gradientLayer) {
        m_gradientLayer = ui::make<ui::GradientLayer>();
        m_gradientLayer->setColors({gfx::Color::rgb(1.0, 0.95, 0.98), gfx::Color::rgb(0.98, 0.98, 0.98)});
        m_gradientLayer->setStartPoint({0.5, 0});
        m_gradientLayer->setEndPoint({0.5, 1});
    }
    return m_gradientLayer;
}

std::vector<std::shared_ptr<EditRenderView>> EditViewController::renderViews() const {
    std::vector<std::shared_ptr<EditRenderView>> views;
    if (!centerView)
        return views;
    for (const auto& subview : centerView->subviews())
        if (auto layer = std::dynamic_pointer_cast<EditRenderView>(subview))
            views.push_back(std::move(layer));
    return views;
}

bool EditViewController::isPanelOpen() const {
    return topBar && topBar->alpha() == 0;
}

// ---- life cycle -----------------------------------------------------------------------------------

void EditViewController::viewDidLoad() {
    BaseController::viewDidLoad();
    logAppearanceEvent();
    setupUI();
    std::weak_ptr<EditViewController> weak = weakAs<EditViewController>();
    core::DispatchQueue::main().async([weak] {
        if (auto self = weak.lock())
            self->showOpeningInterstitial();
    });
    previewThumbnailButton->setHidden(true);
}

void EditViewController::viewWillAppear(bool animated) {
    BaseController::viewWillAppear(animated);
    loadBannerAd();
    logPageViews();
}

void EditViewController::logPageViews() {
    using namespace foundation;
    const std::string content = "EditPage";
    EventAnalytics::track(PV{content});
    switch (from.value_or(OperationEntry::create)) {
    case OperationEntry::create:
        EventAnalytics::track(CreatePV{content});
        break;
    case OperationEntry::canvas:
        EventAnalytics::track(CanvasPV{content});
        break;
    case OperationEntry::template_:
        EventAnalytics::track(TemplatePV{content});
        if (isCartoonTemplate(defaultData))
            EventAnalytics::track(CartoonPV{content});
        break;
    default:
        break;
    }
}

void EditViewController::viewDidLayoutSubviews() {
    BaseController::viewDidLayoutSubviews();
    ui::Transaction::withoutActions([&] { gradientLayer()->setFrame(view()->bounds()); });
    updateBannerLayout();
    placeSortView();
}

void EditViewController::placeSortView() {
    if (!sortView)
        return;
    const auto size = sortView->bounds().size;
    const double barHeight = editBarView ? editBarView->bounds().height() : 0;
    sortView->setFrame({kSortViewMargin,
                        bottomView->frame().maxY() - barHeight - size.height - kSortViewMargin, size.width,
                        size.height});
    if (layerSortTapGuideView)
        layerSortTapGuideView->setCenter(sortView->center());
}

void EditViewController::traitCollectionDidChange(const ui::TraitCollection& previous) {
    BaseController::traitCollectionDidChange(previous);
    gradientLayer()->setHidden(view()->traitCollection().userInterfaceStyle == gfx::UserInterfaceStyle::Dark);
}

// ---- set-up ---------------------------------------------------------------------------------------

void EditViewController::setupUI() {
    using foundation::ColorUtilities::black1;
    using foundation::ColorUtilities::dynamic;
    downloadCancelButton->titleLabel()->setFont(gfx::Font::namedOrSystem("SFUIText-Semibold", 16));
    downloadCancelButton->setTitle(foundation::LanguageUtil::stringWithKey("cancel"),
                                   ui::ControlState::Normal);
    downloadCancelButton->setTitleColor(dynamic(gfx::Color::grey(0.98), black1()), ui::ControlState::Normal);
    cancelButtonContainer->layer()->setCornerRadius(8);
    cancelButtonContainer->setBackgroundColor(dynamic(black1(), gfx::Color::grey(0.92)));

    view()->layer()->insertSublayer(gradientLayer(), 0);
    gradientLayer()->setHidden(view()->traitCollection().userInterfaceStyle == gfx::UserInterfaceStyle::Dark);

    saveButton->setTitle(upper(foundation::LanguageUtil::stringWithKey("save")), ui::ControlState::Normal);
    setupOperationView();
    setupEditBar();

    const auto stored = core::UserDefaults::standard().integerForKey(kDefaultResolutionKey).value_or(0);
    m_document.model().resolution = stored > 0 ? double(stored) : kDefaultResolution;

    if (const auto* model = std::get_if<cutout::CutoutStyleModel>(&defaultData)) {
        if (model->originalImage && model->originalImage->size().height > 0) {
            const auto size = model->originalImage->size();
            const double aspect = size.width / size.height;
            m_document.model().resize.originalAspect = aspect;
            m_document.model().resize.aspectSetting = foundation::CanvasSetting{
                aspect,      std::nullopt, std::nullopt, nullptr, foundation::CanvasSettingType::original,
                std::nullopt};
            canShowTapGuideView = true;
            ui::View::performWithoutAnimation([&] { loadCutoutDocument(*model); });
        } else {
            core::Logger::error("editor: the cut-out has no photo; the canvas stays empty");
        }
    } else if (const auto* item = std::get_if<materials::TemplateListItemModel>(&defaultData)) {
        ui::View::performWithoutAnimation([&] { loadTemplateDocument(*item); });
    }
    setupSortView();
}

void EditViewController::loadCutoutDocument(const cutout::CutoutStyleModel& model) {
    updateCanvasAspect(true, m_document.model().resize.originalAspect);
    m_document.model().renderData = {std::make_shared<CutoutEditRenderModel>(model, false)};

    std::optional<ui::IndexPath> selected;
    const auto colors = panels::ColorModel::loadFromLocal();
    const auto clear = std::find_if(colors.begin(), colors.end(), [](const panels::ColorModel& entry) {
        return entry.hexs == std::vector<std::string>{kClearHex};
    });
    if (clear != colors.end())
        selected = ui::IndexPath::forRow(int(clear - colors.begin()), 0);
    EditBackgroundSetting background;
    background.colors = std::vector<std::string>{kClearHex};
    background.selectedIndexPath = selected;
    m_document.model().background = std::move(background);

    std::weak_ptr<EditViewController> weak = weakAs<EditViewController>();
    core::DispatchQueue::main().async([weak] {
        if (auto self = weak.lock())
            self->applyInitialDocument();
    });
}

void EditViewController::applyInitialDocument() {
    // The canvas has its size only after the screen's first layout.
    view()->layoutIfNeeded();
    const EditModel document = m_document.model();
    reloadCanvas(document);
    record(EditRecordType::init, std::nullopt);
    updateAddPhotoItem();
}

// ---- canvas ---------------------------------------------------------------------------------------

void EditViewController::makeRenderView(const std::shared_ptr<EditRenderModel>& model, std::size_t index,
                                        bool append, bool shouldScaleToFit) {
    if (!model || !centerView)
        return;
    const gfx::Rect frame = centerView->bounds();
    std::shared_ptr<EditRenderView> layerView;
    if (auto cutoutModel = std::dynamic_pointer_cast<CutoutEditRenderModel>(model)) {
        layerView = ui::make<CutoutImageRenderView>(cutoutModel, frame);
        // A template subject gets its replace bubble; any other bubble goes.
        addReplaceIndicator(layerView);
    } else if (std::dynamic_pointer_cast<StickerRenderModel>(model)) {
        layerView = ui::make<StickerRenderView>(frame);
        layerView->setRenderModel(model);
    } else if (std::dynamic_pointer_cast<TextRenderModel>(model)) {
        layerView = ui::make<TextRenderView>(frame);
        layerView->setBackgroundColor(gfx::Color::clear());
        layerView->setRenderModel(model);
    } else {
        return;
    }

    if (shouldScaleToFit) {
        const double scale = layerView->fitScale(kFitShare * frame.width(), kFitShare * frame.height());
        layerView->setTrans(gfx::AffineTransform::scale(scale, scale));
    } else {
        layerView->setTrans(model->transform);
    }
    if (append)
        centerView->addSubview(layerView);
    else
        centerView->insertSubview(layerView, std::min(index, centerView->subviews().size()));
    pinToCanvas(*layerView);
}

void EditViewController::pinToCanvas(ui::View& view) {
    view.setTranslatesAutoresizingMaskIntoConstraints(false);
    ui::Constraint::activate({view.leadingAnchor().constraintEqualTo(centerView->leadingAnchor()),
                              view.topAnchor().constraintEqualTo(centerView->topAnchor()),
                              view.widthAnchor().constraintEqualTo(centerView->widthAnchor()),
                              view.heightAnchor().constraintEqualTo(centerView->heightAnchor())});
}

void EditViewController::reloadCanvas(const EditModel& model) {
    editOperationView->setTargetView(nullptr, std::nullopt, true);
    for (const auto& layerView : renderViews()) {
        if (auto cutoutView = std::dynamic_pointer_cast<CutoutImageRenderView>(layerView))
            if (auto bubble = cutoutView->replaceIndicatorView())
                bubble->removeFromSuperview();
        layerView->removeFromSuperview();
    }
    ui::Transaction::withoutActions([&] {
        if (model.background.colors)
            isPaletteBackgroundColor = false;
        // The stored points too: a sideways gradient must not come back top to bottom after undo.
        backgroundView->setBackground(model.background.image, model.background.colors,
                                      model.background.locations);
    });
    for (const auto& layer : model.renderData)
        makeRenderView(layer, 0, true, model.shouldScaleToFit);
    updateSortView(false);
    reloadSortView({model.renderData.rbegin(), model.renderData.rend()});
}

void EditViewController::updateCanvasAspect(bool rescale, double aspect) {
    if (!centerViewAspect || !std::isfinite(aspect) || aspect <= 0)
        return;
    if (std::abs(aspect - centerViewAspect->multiplier()) < kAspectTolerance)
        return;
    const gfx::Size before = centerView->bounds().size;

    auto& old = *centerViewAspect;
    auto replacement =
        ui::Constraint::create(*old.firstItem(), old.firstAttribute(), old.relation(), old.secondItem().get(),
                               old.secondAttribute(), aspect, old.constant());
    if (!replacement)
        return;
    replacement->setPriority(old.priority());
    replacement->setIdentifier(old.identifier());
    old.setActive(false);
    replacement->setActive(true);
    centerViewAspect = replacement;

    view()->layoutIfNeeded();
    centerView->layoutIfNeeded();
    backgroundView->layoutIfNeeded();
    if (rescale)
        rescaleLayers(before, centerView->bounds().size);
    editOperationView->updateTransform();
}

void EditViewController::rescaleLayers(gfx::Size from, gfx::Size to) {
    const double before = std::min(from.width, from.height);
    // A canvas without size gives no scale to keep.
    if (before <= 0)
        return;
    const double g = std::min(to.width, to.height) / before;
    for (const auto& layerView : renderViews()) {
        const auto& t = layerView->trans();
        const double sx = std::sqrt(t.a * t.a + t.c * t.c);
        const double sy = std::sqrt(t.b * t.b + t.d * t.d);
        const double angle = std::atan2(float(t.b), float(t.a));
        layerView->setTrans(gfx::AffineTransform::scale(g * sx, g * sy)
                                .concatenating(gfx::AffineTransform::rotation(angle))
                                .concatenating(gfx::AffineTransform::translation(g * t.tx, g * t.ty)));
    }
}

// ---- canvas aspect panel -------------------------------------------------------------------------

void EditViewController::showCanvasSettings() {
    if (sortView)
        sortView->collapseMenu();
    enterPanelMode();
    modelReplaceButtonView->setHidden(true);

    auto panel = makeAspectSettingsView(kAspectPanelHeight);
    view()->insertSubview(panel, *adBannerView, false);
    panel->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto bottom = panel->bottomAnchor().constraintEqualTo(bottomView->bottomAnchor(), kAspectPanelHeight);
    ui::Constraint::activate({panel->leftAnchor().constraintEqualTo(view()->leftAnchor()),
                              panel->rightAnchor().constraintEqualTo(view()->rightAnchor()),
                              panel->heightAnchor().constraintEqualToConstant(kAspectPanelHeight), bottom});
    canvasSettingsBottom = bottom;
    view()->layoutIfNeeded();

    std::weak_ptr<EditViewController> weak = weakAs<EditViewController>();
    core::DispatchQueue::main().async([weak] {
        auto self = weak.lock();
        auto constraint = self ? self->canvasSettingsBottom.lock() : nullptr;
        if (!constraint)
            return;
        constraint->setConstant(0);
        ui::View::animate(kPanelModeDuration, [weak] {
            auto self = weak.lock();
            if (!self)
                return;
            self->view()->layoutIfNeeded();
            ui::View::performWithoutAnimation([&] {
                self->bottomInsertView->setBackgroundColor(foundation::ColorUtilities::background5());
            });
        });
    });
}

std::shared_ptr<AspectSettingsView> EditViewController::makeAspectSettingsView(double height) {
    auto panel = ui::make<AspectSettingsView>();
    const auto& resize = m_document.model().resize;
    panel->originalAspect = resize.originalAspect;
    panel->defaultSetting = resize.aspectSetting;
    if (auto strip = panel->aspectOptionsView.lock()) {
        strip->setOriginalAspect(resize.originalAspect);
        strip->updateOriginalAspect();
        strip->setDefaultSetting(resize.aspectSetting);
        strip->updateSelection();
    }
    const auto screen = view()->bounds();
    panel->setFrame({0, screen.height(), screen.width(), height});

    std::weak_ptr<EditViewController> weak = weakAs<EditViewController>();
    std::weak_ptr<AspectSettingsView> weakPanel = panel;
    panel->aspectChanged = [weak, weakPanel](const foundation::CanvasSetting& option) {
        auto self = weak.lock();
        return self ? self->aspectChanged(option, weakPanel) : true;
    };
    panel->confirm = [weak, weakPanel](const std::optional<foundation::CanvasSetting>& option) {
        auto self = weak.lock();
        if (!self)
            return;
        if (option)
            self->m_document.model().resize.aspectSetting = *option;
        self->record(EditRecordType::changeAspect);
        if (auto panel = weakPanel.lock())
            self->hideCanvasSettings(panel);
    };
    panel->cancel = [weak, weakPanel] {
        auto self = weak.lock();
        if (!self)
            return;
        if (auto panel = weakPanel.lock())
            self->hideCanvasSettings(panel);
        ui::View::performWithoutAnimation([&] {
            self->restoreCanvasAspect();
            // The previews rescaled the layers: they come back as the current step holds them.
            self->restoreCurrentRecord();
        });
    };
    return panel;
}

bool EditViewController::aspectChanged(const foundation::CanvasSetting& option,
                                       const std::weak_ptr<AspectSettingsView>& panel) {
    using foundation::CanvasSettingType;
    switch (option.type) {
    case CanvasSettingType::value:
        updateCanvasAspect(true, option.layoutAspect);
        return true;
    case CanvasSettingType::original:
        updateCanvasAspect(true, m_document.model().resize.originalAspect);
        return true;
    case CanvasSettingType::free:
        return true;
    case CanvasSettingType::custom: {
        auto& route = EditorRoutes::shared().customRatioDialog;
        if (!route)
            return EditorRoutes::reportEmpty("custom-ratio dialog");
        std::weak_ptr<EditViewController> weak = weakAs<EditViewController>();
        route(sharedAs<EditViewController>(), [weak, panel](double ratio, bool cancelled) {
            auto self = weak.lock();
            if (!self || cancelled)
                return;
            if (auto shown = panel.lock())
                shown->setCustomAspect(ratio);
            self->updateCanvasAspect(true, ratio);
        });
        // Selected only once a ratio comes back.
        return false;
    }
    }
    return true;
}

void EditViewController::restoreCanvasAspect() {
    updateCanvasAspect(false, m_document.model().resize.aspect());
}

void EditViewController::hideCanvasSettings(const std::shared_ptr<AspectSettingsView>& panel) {
    exitPanelMode();
    modelReplaceButtonView->setHidden(false);
    if (auto constraint = canvasSettingsBottom.lock())
        constraint->setConstant(kAspectPanelHeight);
    std::weak_ptr<EditViewController> weak = weakAs<EditViewController>();
    std::weak_ptr<AspectSettingsView> weakPanel = panel;
    ui::View::animate(
        kPanelModeDuration, 0, {ui::View::AnimationCurve::EaseOut},
        [weak] {
            auto self = weak.lock();
            if (!self)
                return;
            self->view()->layoutIfNeeded();
            ui::View::performWithoutAnimation([&] {
                self->bottomInsertView->setBackgroundColor(foundation::ColorUtilities::background3());
            });
        },
        [weakPanel](bool) {
            if (auto panel = weakPanel.lock())
                panel->removeFromSuperview();
        });
    // A photo's buttons depend on panel mode: they are made anew.
    if (auto target = std::dynamic_pointer_cast<CutoutImageRenderView>(editOperationView->targetView()))
        editOperationView->setTargetView(target, makeOperationButtons(target), false);
    else
        editOperationView->updateTransform();
}

// ---- document -------------------------------------------------------------------------------------

void EditViewController::record(EditRecordType type, const EditHistory::IDs& ids) {
    m_document.record(type, ids);
}

void EditViewController::removeElement(const EditRenderModel& model) {
    const std::string id = model.id;
    m_document.remove(id);
    reloadSortView(m_document.layersTopFirst());
}

void EditViewController::logSaveEvents() {
    SaveReport::send(m_document.model(), backgroundView ? backgroundView->imageView()->image() : nullptr,
                     dispatchEditEvents);
}

void EditViewController::logAppearanceEvent() {
    SaveReport::sendAppearance();
}

void EditViewController::updateUndoButtons() {
    undoButton->setEnabled(m_document.history().canUndo());
    redoButton->setEnabled(m_document.history().canRedo());
    undoStepLabel->setHidden(true);
    redoStepLabel->setHidden(true);
    undoStepLabel->setText(m_document.history().undoLabel());
    redoStepLabel->setText(m_document.history().redoLabel());
}

// ---- top bar --------------------------------------------------------------------------------------

void EditViewController::dismissVC() {
    std::weak_ptr<EditViewController> weak = weakAs<EditViewController>();
    present(discardConfirmation([weak] {
                if (auto self = weak.lock())
                    self->dismiss(true);
            }),
            true);
}

void EditViewController::showResolutionMenu(ui::Button& sender) {
    updateSortView(true);
    auto& route = EditorRoutes::shared().resolutionMenu;
    if (!route) {
        EditorRoutes::reportEmpty("export-size menu");
        return;
    }
    std::weak_ptr<EditViewController> weak = weakAs<EditViewController>();
    route(sender.sharedAs<ui::View>(), sharedAs<EditViewController>(), [weak](double height) {
        if (auto self = weak.lock())
            self->m_document.model().resolution = height;
    });
}

bool EditViewController::showResolutionHintIfNeeded(const std::shared_ptr<ui::View>& anchor) {
    auto& defaults = core::UserDefaults::standard();
    if (defaults.boolForKey(kHasShowResolution).value_or(false))
        return false;
    defaults.setBool(kHasShowResolution, true);
    if (auto* button = dynamic_cast<ui::Button*>(anchor.get()))
        showResolutionMenu(*button);
    return true;
}

gfx::Rect EditViewController::backgroundCropRect(gfx::Size size, double scale, double aspect) {
    const double w = size.width;
    const double h = size.height;
    if (aspect < w / h) {
        const double width = aspect * h * scale;
        return {(w * scale - width) * 0.5, 0, width, h * scale};
    }
    const double height = (w / aspect) * scale;
    return {0, (h * scale - height) * 0.5, w * scale, height};
}

std::shared_ptr<gfx::Image> EditViewController::croppedBackground(const std::shared_ptr<gfx::Image>& image,
                                                                  double aspect) {
    if (!image || !(aspect > 0) || image->size().height <= 0)
        return image;
    auto cropped = image->cropped(backgroundCropRect(image->size(), image->scale(), aspect));
    if (!cropped)
        return image;
    return cropped->withScale(image->scale(), image->orientation());
}

void EditViewController::saveContent(ui::Button&) {
    using namespace foundation;
    updateSortView(true);
    switch (from.value_or(OperationEntry::create)) {
    case OperationEntry::create:
        EventAnalytics::track(SaveClick{"Create_Save"});
        break;
    case OperationEntry::canvas:
        EventAnalytics::track(SaveClick{"Canvas_Save"});
        break;
    case OperationEntry::template_:
        if (const auto* item = std::get_if<materials::TemplateListItemModel>(&defaultData);
            item && item->name)
            EventAnalytics::track(SaveFeatureTemplate{*item->name});
        EventAnalytics::track(SaveClick{isCartoonTemplate(defaultData) ? "Cartoon_Save" : "Template_Save"});
        break;
    default:
        break;
    }
    if (showResolutionHintIfNeeded(resolutionMenuView))
        return;
    if (m_isExporting)
        return;

    // The picture is drawn on another thread from a snapshot of the document, so the screen goes on
    // answering meanwhile; a spinner shows until the save page opens.
    m_isExporting = true;
    auto loading = ui::make<help::CircleLoadingView>(gfx::Rect{0, 0, kExportSpinnerSide, kExportSpinnerSide});
    loading->setCenter(view()->bounds().center());
    view()->addSubview(loading);
    loading->startAnimation();
    m_exportSpinner = loading;
    auto snapshot = CompositionSnapshot::of(m_document.model(), centerView->bounds().size);
    std::weak_ptr<EditViewController> weak = weakAs<EditViewController>();
    exportQueue().async([weak, snapshot = std::move(snapshot)] {
        auto image =
            renderComposition(snapshot, croppedBackground(snapshot.backgroundImage, snapshot.aspect));
        core::DispatchQueue::main().async([weak, image = std::move(image)]() mutable {
            if (auto self = weak.lock())
                self->exportFinished(std::move(image));
        });
    });
}

core::DispatchQueue EditViewController::exportQueue() {
    return core::DispatchQueue::global();
}

void EditViewController::exportFinished(std::shared_ptr<gfx::Image> image) {
    using namespace foundation;
    m_isExporting = false;
    if (auto spinner = m_exportSpinner.lock())
        spinner->removeFromSuperview();
    if (!image) {
        core::Logger::error("editor: the composition could not be rendered; nothing is saved");
        return;
    }
    auto& route = EditorRoutes::shared().savePage;
    if (!route) {
        EditorRoutes::reportEmpty("save page");
        return;
    }
    route(sharedAs<EditViewController>(),
          EditorRoutes::SaveRequest{std::move(image), from, isCartoonTemplate(defaultData),
                                    toAny(defaultData)});
    m_document.markSaved();
    logSaveEvents();
    EventAnalytics::track(NewUser{"Save"});
}

// ---- panel mode and ads ---------------------------------------------------------------------------

void EditViewController::enterPanelMode() {
    topBarTopConstraint->setConstant(kTopBarPanelOffset);
    bottomViewHeight->setConstant(kBottomPanelHeight);
    updateBannerLayout();
    std::weak_ptr<EditViewController> weak = weakAs<EditViewController>();
    ui::View::animate(kPanelModeDuration, [weak] {
        if (auto self = weak.lock()) {
            self->view()->layoutIfNeeded();
            self->topBar->setAlpha(0);
        }
    });
}

void EditViewController::exitPanelMode() {
    topBarTopConstraint->setConstant(0);
    bottomViewHeight->setConstant(kBottomHeight);
    updateBannerLayout();
    std::weak_ptr<EditViewController> weak = weakAs<EditViewController>();
    ui::View::animate(kPanelModeDuration, [weak] {
        if (auto self = weak.lock()) {
            self->view()->layoutIfNeeded();
            self->topBar->setAlpha(1);
        }
    });
}

void EditViewController::loadBannerAd() {
    foundation::GADManager::addBanner(adBannerView, sharedAs<EditViewController>());
}

void EditViewController::updateBannerLayout() {
    adBannerView->setHidden(false);
    bottomConstraint->setConstant(kBannerHeight);
}

void EditViewController::showOpeningInterstitial() {
    if (!shouldShowAd)
        return;
    foundation::GADManager::shared().show(foundation::UnitID::pickerInterstitial(),
                                          sharedAs<EditViewController>(), true, {}, {}, {});
}

void EditViewController::updateAddPhotoItem() {
    if (!editBarView || editBarView->editBarItems.empty())
        return;
    std::set<std::string> photos;
    for (const auto& layerView : renderViews())
        if (auto cutoutView = std::dynamic_pointer_cast<CutoutImageRenderView>(layerView))
            if (auto model = std::dynamic_pointer_cast<CutoutEditRenderModel>(cutoutView->editRenderModel()))
                if (model->cutoutModel)
                    photos.insert(model->cutoutModel->id);
    editBarView->editBarItems.back()->setUserInteractionEnabled(photos.size() < kMaxPhotos);
}

} // namespace editor
