/*
 * Runs the editor screen: it opens a cut-out photo or a template, connects the parts that edit it
 * and keeps the undo buttons and panel layout current. The constructor builds the parts around one
 * document and one wiring object, and the document reports back through callbacks that update the
 * canvas and the buttons. viewDidLoad leads to setupUI, which prepares the bars before it loads
 * the input. A cut-out reaches the canvas one turn of the main queue later, in
 * applyInitialDocument, because the canvas needs its laid-out size.
 */
#include <editor/EditViewController.h>

#include "EditViewControllerWiring.h"
#include <editor/BackgroundSheet.h>
#include <editor/CanvasAspectPanel.h>
#include <editor/ColorPicking.h>
#include <editor/CutoutEditRenderModel.h>
#include <editor/EditCanvas.h>
#include <editor/EditRenderView.h>
#include <editor/EditToolBars.h>
#include <editor/LayerActions.h>
#include <editor/LayerOrder.h>
#include <editor/LayerSheets.h>
#include <editor/NewLayers.h>
#include <editor/SaveFlow.h>
#include <editor/SaveReport.h>
#include <editor/TemplateDownloadFlow.h>

#include <materials/Template/TemplateListItemModel.h>

#include <panels/ColorModel.h>

#include <cutout/CutoutStyleModel.h>
#include <foundation/ColorUtilities.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ads/GADManager.h>
#include <foundation/ads/UnitID.h>

#include <core/DispatchQueue.h>
#include <core/Logger.h>
#include <core/UserDefaults.h>
#include <gfx/Font.h>
#include <gfx/FreedMemory.h>
#include <gfx/Image.h>
#include <ui/AlertAction.h>
#include <ui/AlertController.h>
#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ControlState.h>
#include <ui/GradientLayer.h>
#include <ui/ImageAssets.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/Transaction.h>

#include <algorithm>
#include <cctype>

namespace editor {

namespace {

constexpr const char* kDefaultResolutionKey = "kDefaultResolutionKey";
constexpr double kDefaultResolution = 1920;
// Compared as text with the palette's entries, so the spelling must match exactly.
constexpr const char* kClearHex = "#00000000";
// Panel mode: the top bar slides out and the bottom area grows.
constexpr double kTopBarPanelOffset = -44;
constexpr double kBottomPanelHeight = 124;
constexpr double kBottomHeight = 80;
constexpr double kBannerHeight = 50;
constexpr double kPanelModeDuration = 0.25;

// The page views of the editor opened from `from` on `data`.
void logPageViews(std::optional<foundation::OperationEntry> from, const EditorInput& data) {
    using namespace foundation;
    const std::string content = "EditPage";
    EventAnalytics::track(PV{content});
    // An absent entry point counts as create. The general page view above is sent in each case;
    // the switch adds the one for the entry point.
    switch (from.value_or(OperationEntry::create)) {
    case OperationEntry::create:
        EventAnalytics::track(CreatePV{content});
        break;
    case OperationEntry::canvas:
        EventAnalytics::track(CanvasPV{content});
        break;
    case OperationEntry::template_:
        EventAnalytics::track(TemplatePV{content});
        // Sent in addition to the template page view, not instead of it.
        if (isCartoonTemplate(data))
            EventAnalytics::track(CartoonPV{content});
        break;
    default:
        break;
    }
}

// The undo and redo icons while they have no step to take.
constexpr double kStepDisabledGrey = 0.6;

std::string upper(std::string text) {
    // Works byte by byte. The unsigned char parameter matters because toupper is undefined for
    // negative values, which bytes of non-ASCII text can be. In the C locale only a to z change,
    // so "café" becomes "CAFé".
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

} // namespace

// The callbacks given to m_document use parts that are created later, in the body. The document
// must therefore not report a change before m_canvas exists; the last callback tests m_saveFlow
// for the same reason. The wiring has to exist before the body, which dereferences it for each
// part.
EditViewController::EditViewController()
    : m_document({
          [this] { return isPanelOpen(); },
          [this](const EditDocumentChange& change) {
              m_canvas->followDocument(change);
              updateUndoButtons();
          },
          [this] {
              updateUndoButtons();
              // Each step may change the export's size; its buffer is made ready before the save.
              if (m_saveFlow)
                  m_saveFlow->prepareExport();
          },
      }),
      m_wiring(std::make_unique<EditViewControllerWiring>(*this)) {
    // The wiring answers every interface a component takes but the document, which is the screen's own.
    auto& w = *m_wiring;
    auto& d = m_document;
    m_canvas = std::make_unique<EditCanvas>(EditCanvas::Uses{d, w, w, w, w, w, w});
    m_layerActions = std::make_shared<LayerActions>(LayerActions::Uses{d, w, w, w, w, w});
    m_newLayers = std::make_unique<NewLayers>(NewLayers::Uses{d, w, w, w, w, w, w});
    m_layerOrder = std::make_shared<LayerOrder>(LayerOrder::Uses{d, w, w, w, w, w});
    m_toolBars = std::make_unique<EditToolBars>(EditToolBars::Uses{w, w, w, w, w});
    m_layerSheets = std::make_unique<LayerSheets>(LayerSheets::Uses{d, w, w, w, w});
    m_backgroundSheet = std::make_unique<BackgroundSheet>(BackgroundSheet::Uses{d, w, w, w, w, w, w});
    m_colorPicking = std::make_unique<ColorPicking>(ColorPicking::Uses{w});
    m_aspectPanel = std::make_unique<CanvasAspectPanel>(CanvasAspectPanel::Uses{d, w, w, w, w, w});
    m_templateFlow = std::make_shared<TemplateDownloadFlow>(TemplateDownloadFlow::Uses{d, w, w, w, w, w});
    m_saveFlow = std::make_unique<SaveFlow>(SaveFlow::Uses{d, w, w, w});
}

EditViewController::~EditViewController() {
    // The layers' photos, the render and the saved picture go with the editor.
    gfx::FreedMemory::releaseSoon();
}

// Created on first use, so a layout pass or a style change can ask for it whichever comes first.
// The points run from top centre to bottom centre, which makes the gradient vertical.
const std::shared_ptr<ui::GradientLayer>& EditViewController::gradientLayer() {
    if (!m_gradientLayer) {
        m_gradientLayer = ui::make<ui::GradientLayer>();
        m_gradientLayer->setColors({gfx::Color::rgb(1.0, 0.95, 0.98), gfx::Color::rgb(0.98, 0.98, 0.98)});
        m_gradientLayer->setStartPoint({0.5, 0});
        m_gradientLayer->setEndPoint({0.5, 1});
    }
    return m_gradientLayer;
}

// Subviews are ordered from back to front, so index 0 is the lowest layer; the move tools rely on
// that. The result is a new vector, so callers can add or remove layers while walking it. Before
// centerView exists it is empty.
std::vector<std::shared_ptr<EditRenderView>> EditViewController::renderViews() const {
    std::vector<std::shared_ptr<EditRenderView>> views;
    if (!centerView)
        return views;
    for (const auto& subview : centerView->subviews())
        if (auto layer = std::dynamic_pointer_cast<EditRenderView>(subview))
            views.push_back(std::move(layer));
    return views;
}

// There is no separate flag: the top bar's alpha is the state, set by enterPanelMode and
// exitPanelMode. Fading the bar to 0 for another purpose would count as an open panel.
bool EditViewController::isPanelOpen() const {
    return topBar && topBar->alpha() == 0;
}

// ---- life cycle -----------------------------------------------------------------------------------

void EditViewController::viewDidLoad() {
    BaseController::viewDidLoad();
    logAppearanceEvent();
    setupUI();
    // The opening interstitial, when the creator asked for one, once the screen is up.
    std::weak_ptr<EditViewController> weak = weakAs<EditViewController>();
    // shouldShowAd is read when the block runs, so a creator can still set it after the view has
    // loaded. The weak capture lets the editor close before then.
    core::DispatchQueue::main().async([weak] {
        auto self = weak.lock();
        if (self && self->shouldShowAd)
            foundation::GADManager::shared().show(foundation::UnitID::pickerInterstitial(), self, true, {},
                                                  {}, {});
    });
    previewThumbnailButton->setHidden(true);
}

// Runs each time the screen comes back, not just once, so the banner call and the page views
// repeat.
void EditViewController::viewWillAppear(bool animated) {
    BaseController::viewWillAppear(animated);
    foundation::GADManager::addBanner(adBannerView, sharedAs<EditViewController>());
    logPageViews(from, defaultData);
}

void EditViewController::viewDidLayoutSubviews() {
    BaseController::viewDidLayoutSubviews();
    // A bare layer has no constraints and would animate a frame change implicitly, so its frame is
    // set here with actions off.
    ui::Transaction::withoutActions([&] { gradientLayer()->setFrame(view()->bounds()); });
    updateBannerLayout();
    m_layerOrder->placeSortView();
}

void EditViewController::traitCollectionDidChange(const ui::TraitCollection& previous) {
    BaseController::traitCollectionDidChange(previous);
    // The same rule as in setupUI: the light gradient is hidden in dark style. Change both
    // together.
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

    // Index 0 puts the gradient behind the view's other sublayers.
    view()->layer()->insertSublayer(gradientLayer(), 0);
    gradientLayer()->setHidden(view()->traitCollection().userInterfaceStyle == gfx::UserInterfaceStyle::Dark);

    saveButton->setTitle(upper(foundation::LanguageUtil::stringWithKey("save")), ui::ControlState::Normal);
    m_layerActions->setupOperationView();
    // Must come before the document is loaded, as applyInitialDocument later updates the Add tile
    // that this creates.
    m_toolBars->setupEditBar();

    const auto stored = core::UserDefaults::standard().integerForKey(kDefaultResolutionKey).value_or(0);
    // A missing, zero or negative setting falls back to 1920.
    m_document.setExportHeight(stored > 0 ? double(stored) : kDefaultResolution);

    // The input is a variant. If it holds neither a cut-out nor a template, no document is loaded
    // and just the surrounding screen is set up.
    if (const auto* model = std::get_if<cutout::CutoutStyleModel>(&defaultData)) {
        // The height test protects the division below; a photo of 3000 by 2000 gives an aspect of
        // 1.5.
        if (model->originalImage && model->originalImage->size().height > 0) {
            const auto size = model->originalImage->size();
            const double aspect = size.width / size.height;
            // Has to precede loadCutoutDocument, which reads the original aspect from the
            // document.
            m_document.setOriginalAspect(aspect);
            m_layerOrder->canShowTapGuideView = true;
            ui::View::performWithoutAnimation([&] { loadCutoutDocument(*model); });
        } else {
            core::Logger::error("editor: the cut-out has no photo; the canvas stays empty");
        }
    } else if (const auto* item = std::get_if<materials::TemplateListItemModel>(&defaultData)) {
        ui::View::performWithoutAnimation([&] { m_templateFlow->loadTemplateDocument(*item); });
    }
    m_layerOrder->setupSortView();
}

void EditViewController::loadCutoutDocument(const cutout::CutoutStyleModel& model) {
    m_canvas->updateCanvasAspect(true, m_document.model().resize.originalAspect);
    // Copied after the aspect update, so that anything it wrote to the document is kept. The copy
    // then gets a single layer and a clear background.
    EditModel first = m_document.model();
    first.renderData = {std::make_shared<CutoutEditRenderModel>(model, false)};

    std::optional<ui::IndexPath> selected;
    const auto colors = panels::ColorModel::loadFromLocal();
    // Looks for the palette entry that consists of the clear colour alone; a gradient containing
    // it does not match. A match at index 2 becomes row 2 of section 0. Without a match the
    // background is still clear, but no palette entry is marked as selected.
    const auto clear = std::find_if(colors.begin(), colors.end(), [](const panels::ColorModel& entry) {
        return entry.hexs == std::vector<std::string>{kClearHex};
    });
    if (clear != colors.end())
        selected = ui::IndexPath::forRow(int(clear - colors.begin()), 0);
    EditBackgroundSetting background;
    background.colors = std::vector<std::string>{kClearHex};
    background.selectedIndexPath = selected;
    first.background = std::move(background);
    m_document.load(std::move(first));

    std::weak_ptr<EditViewController> weak = weakAs<EditViewController>();
    // Waits for the next turn of the main queue, when viewDidLoad has returned. If the editor is
    // gone by then, nothing happens.
    core::DispatchQueue::main().async([weak] {
        if (auto self = weak.lock())
            self->applyInitialDocument();
    });
}

void EditViewController::applyInitialDocument() {
    // The canvas has its size only after the screen's first layout.
    view()->layoutIfNeeded();
    // A copy, so the canvas reads a fixed state even if the document changes during the reload.
    const EditModel document = m_document.model();
    m_canvas->reloadCanvas(document);
    // Recorded once the canvas is filled, so the history begins with the opened document.
    record(EditRecordType::init, std::nullopt);
    // Counts the photos among the canvas views, so it has to follow the reload.
    m_toolBars->updateAddPhotoItem();
}

void EditViewController::record(EditRecordType type, const EditHistory::IDs& ids) {
    m_document.record(type, ids);
}

void EditViewController::logAppearanceEvent() {
    SaveReport::sendAppearance();
}

// Dereferences the buttons and labels, so the view must be loaded before the document reports a
// change or a step.
void EditViewController::updateUndoButtons() {
    // A disabled button draws its icon as it is, so the tint is what shows that a step has no effect.
    const auto show = [](ui::Button& button, const char* image, bool enabled) {
        button.setEnabled(enabled);
        // Template mode lets the tint below colour the icon. If the asset is missing, the button
        // keeps its current image.
        if (auto icon = ui::ImageAssets::named(image))
            button.setImage(icon->withRenderingMode(gfx::Image::RenderingMode::AlwaysTemplate),
                            ui::ControlState::Normal);
        button.setTintColor(enabled ? foundation::ColorUtilities::text1()
                                    : gfx::Color::grey(kStepDisabledGrey));
    };
    show(*undoButton, "edit_undo", m_document.history().canUndo());
    show(*redoButton, "edit_redo", m_document.history().canRedo());
    undoStepLabel->setHidden(true);
    redoStepLabel->setHidden(true);
    undoStepLabel->setText(m_document.history().undoLabel());
    redoStepLabel->setText(m_document.history().redoLabel());
}

// ---- top bar --------------------------------------------------------------------------------------

void EditViewController::dismissVC() {
    std::weak_ptr<EditViewController> weak = weakAs<EditViewController>();
    // Leaving happens only in the alert's exit action. The weak capture keeps the alert from
    // holding the editor.
    present(discardConfirmation([weak] {
                if (auto self = weak.lock())
                    self->dismiss(true);
            }),
            true);
}

// ---- panel mode and ads ---------------------------------------------------------------------------

void EditViewController::enterPanelMode() {
    // Constraint constants do not move views by themselves; layoutIfNeeded inside the animation
    // does. The top bar rises by 44 and the bottom area grows by the same 44, from 80 to 124.
    topBarTopConstraint->setConstant(kTopBarPanelOffset);
    bottomViewHeight->setConstant(kBottomPanelHeight);
    updateBannerLayout();
    std::weak_ptr<EditViewController> weak = weakAs<EditViewController>();
    ui::View::animate(kPanelModeDuration, [weak] {
        if (auto self = weak.lock()) {
            self->view()->layoutIfNeeded();
            // More than a fade: from here on isPanelOpen answers true, and with it hasUnsavedWork.
            self->topBar->setAlpha(0);
        }
    });
}

void EditViewController::exitPanelMode() {
    // Restores the constants that enterPanelMode changed; the two methods must stay mirror images.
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

// Called from each layout pass and both panel changes, so it has to remain cheap and give the same
// result when repeated.
void EditViewController::updateBannerLayout() {
    adBannerView->setHidden(false);
    bottomConstraint->setConstant(kBannerHeight);
}

// ---- undo and unsaved work ----------------------------------------------------------------------

void EditViewController::undo() {
    // Touches no view itself; the canvas and the buttons are updated in the callbacks that the
    // constructor hands to m_document.
    m_document.undo();
}

void EditViewController::redo() {
    m_document.redo();
}

// An open panel counts as unsaved work even if the document has not changed since the last save.
bool EditViewController::hasUnsavedWork() const {
    return isPanelOpen() || m_document.isChangedSinceSave();
}

// Only builds the alert; the caller presents it. Cancel has no handler, so it just closes the
// alert.
std::shared_ptr<ui::AlertController> EditViewController::discardConfirmation(std::function<void()> discard) {
    using foundation::LanguageUtil;
    auto alert = ui::make<ui::AlertController>(LanguageUtil::stringWithKey("discard_title_edit"), "",
                                               ui::AlertController::Style::Alert);
    alert->addAction(
        ui::AlertAction::make(LanguageUtil::stringWithKey("cancel"), ui::AlertAction::Style::Cancel));
    alert->addAction(ui::AlertAction::make(LanguageUtil::stringWithKey("text_exit"),
                                           ui::AlertAction::Style::Destructive,
                                           [discard = std::move(discard)](ui::AlertAction&) {
                                               // Calling an empty std::function throws, so a caller
                                               // may pass none and the exit action then does
                                               // nothing more.
                                               if (discard)
                                                   discard();
                                           }));
    return alert;
}

} // namespace editor
