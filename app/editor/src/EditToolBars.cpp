// The editor's two tool bars: the main bar with the tools for the whole canvas, and the layer bar that
// slides up over it with the selected layer's tools.
#include <editor/EditToolBars.h>

#include <editor/BackgroundSheet.h>
#include <editor/CanvasAspectPanel.h>
#include <editor/EditCanvas.h>
#include <editor/EditViewController.h>
#include <editor/LayerActions.h>
#include <editor/LayerOrder.h>
#include <editor/LayerSheets.h>
#include <editor/NewLayers.h>

#include <editor/CutoutEditRenderModel.h>
#include <editor/CutoutImageRenderView.h>
#include <editor/EditOperationView.h>
#include <editor/StickerRenderView.h>
#include <editor/TextRenderView.h>

#include <panels/DynamicEditBarView.h>
#include <panels/EditBarItem.h>
#include <panels/EditBarItemView.h>
#include <panels/EditBarView.h>

#include <cutout/CutoutStyleModel.h>
#include <foundation/ColorUtilities.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/LanguageUtil.h>

#include <core/UserDefaults.h>
#include <gfx/Image.h>
#include <ui/AssetImage.h>
#include <ui/Constraint.h>
#include <ui/ImageAssets.h>
#include <ui/ImageRenderingMode.h>
#include <ui/ImageView.h>

#include <algorithm>
#include <set>
#include <string>

namespace editor {

namespace {

constexpr const char* kHasShowEditBar = "KHasShowEditBar";
constexpr const char* kHasUseFilter = "KHasUseFilter";
constexpr const char* kHasUseAdjust = "KHasUseAdjust";
constexpr double kMainBarImageHeight = 44;
constexpr double kLayerBarHeight = 64;
constexpr double kLayerBarDuration = 0.25;
// A photo can stand on the canvas at most this many times (itself and its copies).
constexpr std::size_t kMaxSameSource = 4;
// At most this many different photos on the canvas.
constexpr std::size_t kMaxPhotos = 6;

bool flag(const char* key) {
    return core::UserDefaults::standard().boolForKey(key).value_or(false);
}

std::string text(std::string_view key) {
    return foundation::LanguageUtil::stringWithKey(key);
}

std::shared_ptr<gfx::Image> templateImage(std::string_view name) {
    auto image = ui::ImageAssets::named(name);
    if (!image)
        return nullptr;
    return ui::AssetImage::withRenderingMode(*image, ui::ImageRenderingMode::AlwaysTemplate);
}

gfx::Color layerToolColor() {
    return foundation::ColorUtilities::dynamic(gfx::Color::grey(0.79), gfx::Color::rgb(0.16, 0.18, 0.28));
}

} // namespace

// ---- main bar -------------------------------------------------------------------------------------

void EditToolBars::setupEditBar() {
    using foundation::EditClick;
    using foundation::EventAnalytics;
    using Operation = void (*)(EditViewController&);
    std::weak_ptr<EditViewController> weakSelf = m_editor.weakAs<EditViewController>();
    const auto item = [&](const char* title, const char* image, const char* content, Operation operation) {
        panels::EditBarItem entry;
        entry.title = text(title);
        entry.image = ui::ImageAssets::named(image);
        entry.action = [weakSelf, content, operation](panels::EditBarItemView&) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            EventAnalytics::track(EditClick{content});
            operation(*self);
        };
        return entry;
    };
    std::vector<panels::EditBarItem> items{
        item("text_resize", "edit_canvas", "Resize",
             [](EditViewController& editor) { editor.aspectPanel().showCanvasSettings(); }),
        item("background", "edit_background", "Background",
             [](EditViewController& editor) { editor.backgroundSheet().showBackgroundSettings(); }),
        item("text", "edit_text", "Text", [](EditViewController& editor) { editor.newLayers().addText(); }),
        item("sticker_text", "edit_sticker", "Sticker",
             [](EditViewController& editor) { editor.newLayers().addSticker(); }),
        item("add", "edit_add", "Add", [](EditViewController& editor) { editor.newLayers().addPhoto(); }),
    };
    auto& add = items.back();
    add.disableImage = ui::ImageAssets::named("edit_add_disable");
    add.normalColor = foundation::ColorUtilities::text1();
    add.disableColor = foundation::ColorUtilities::dynamic(gfx::Color::grey(0.38), gfx::Color::grey(0.6));

    const auto& editBarView = m_editor.editBarView;
    editBarView->imageHeight = kMainBarImageHeight;
    editBarView->editItems = std::move(items);
    editBarView->reloadItems();
}

// ---- layer bar ------------------------------------------------------------------------------------

std::vector<std::shared_ptr<CutoutImageRenderView>>
EditToolBars::sameSourceCutoutViews(const std::shared_ptr<EditRenderView>& view) const {
    std::vector<std::shared_ptr<CutoutImageRenderView>> same;
    const auto photo = std::dynamic_pointer_cast<CutoutImageRenderView>(view);
    if (!photo)
        return same;
    for (const auto& layer : m_editor.renderViews())
        if (auto candidate = std::dynamic_pointer_cast<CutoutImageRenderView>(layer))
            if (candidate->id() == photo->id())
                same.push_back(std::move(candidate));
    return same;
}

std::vector<panels::EditBarItem> EditToolBars::layerBarItems(const std::shared_ptr<EditRenderView>& view) {
    using foundation::EventAnalytics;
    using foundation::SelectPhotoClick;
    using Layer = std::shared_ptr<EditRenderView>;
    using Operation = void (*)(EditViewController&, const Layer&);
    std::weak_ptr<EditViewController> weakSelf = m_editor.weakAs<EditViewController>();
    std::weak_ptr<EditRenderView> weakView = view;

    // The event first; nothing more once the editor is gone; the view goes on as it is (maybe none).
    const auto item = [&](const char* title, const char* image, const char* content, Operation operation) {
        panels::EditBarItem entry;
        entry.title = text(title);
        entry.image = templateImage(image);
        entry.normalColor = layerToolColor();
        entry.action = [weakSelf, weakView, content, operation](panels::EditBarItemView&) {
            if (content)
                EventAnalytics::track(SelectPhotoClick{content});
            if (auto self = weakSelf.lock())
                operation(*self, weakView.lock());
        };
        return entry;
    };
    // The filter and adjustment tools lose their badge for good once used.
    const auto filterItem = [&](const char* title, const char* image, const char* content, bool isFilter,
                                const char* usedKey) {
        panels::EditBarItem entry = item(title, image, content, nullptr);
        entry.showNewIcon = !flag(usedKey);
        entry.action = [weakSelf, weakView, content, isFilter, usedKey](panels::EditBarItemView& tile) {
            EventAnalytics::track(SelectPhotoClick{content});
            auto self = weakSelf.lock();
            if (!self)
                return;
            self->layerSheets().showFilterSettingView(weakView.lock(), isFilter);
            core::UserDefaults::standard().setBool(usedKey, true);
            if (tile.newIconImageView)
                tile.newIconImageView->setHidden(true);
        };
        return entry;
    };

    const bool isPhoto = bool(std::dynamic_pointer_cast<CutoutImageRenderView>(view));
    const bool isSticker = bool(std::dynamic_pointer_cast<StickerRenderView>(view));
    const bool isText = bool(std::dynamic_pointer_cast<TextRenderView>(view));
    const bool isImage = isPhoto || isSticker;
    const auto views = m_editor.renderViews();
    const auto found = view ? EditCanvas::indexOfRenderView(*view, views) : std::nullopt;
    const bool onCanvas = found.has_value();
    const std::size_t position = found.value_or(0);
    const std::size_t photos = std::size_t(std::count_if(views.begin(), views.end(), [](const auto& layer) {
        return bool(std::dynamic_pointer_cast<CutoutImageRenderView>(layer));
    }));

    std::vector<panels::EditBarItem> items;
    if (isPhoto) {
        const auto model = std::dynamic_pointer_cast<CutoutEditRenderModel>(view->editRenderModel());
        if (model && model->canReplace)
            items.push_back(item("text_replace", "edit_bar_replace", nullptr,
                                 [](EditViewController& editor, const Layer& layer) {
                                     editor.layerActions().replaceLayer(layer);
                                 }));
    }
    if (onCanvas && position + 1 < views.size())
        items.push_back(item(
            "move_up", "edit_bar_move_up", "Move Up",
            [](EditViewController& editor, const Layer& layer) { editor.layerOrder().moveLayerUp(layer); }));
    if (onCanvas && position > 0)
        items.push_back(item("move_down", "edit_bar_move_down", "Move Down",
                             [](EditViewController& editor, const Layer& layer) {
                                 editor.layerOrder().moveLayerDown(layer);
                             }));
    if (isImage) {
        items.push_back(item("outline", "edit_bar_outline", "Outline",
                             [](EditViewController& editor, const Layer& layer) {
                                 editor.layerSheets().showBorderSetting(layer);
                             }));
        items.push_back(
            item("shadow", "edit_bar_shadow", "Shadow", [](EditViewController& editor, const Layer& layer) {
                editor.layerSheets().showShadowSetting(layer);
            }));
        items.push_back(item("opacity", "edit_bar_opacity", "Opacity",
                             [](EditViewController& editor, const Layer& layer) {
                                 editor.layerSheets().showOpacitySettings(layer);
                             }));
    }
    if (isText)
        items.push_back(
            item("edit", "edit_bar_text_edit", nullptr, [](EditViewController& editor, const Layer& layer) {
                editor.layerActions().editTextLayer(layer);
            }));
    if (isPhoto)
        items.push_back(item("text_cutout", "edit_bar_cutout", "Cutout",
                             [](EditViewController& editor, const Layer& layer) {
                                 editor.layerActions().cutoutLayer(layer);
                             }));
    if (isImage) {
        items.push_back(filterItem("filter", "edit_bar_filter", "Filter", true, kHasUseFilter));
        items.push_back(filterItem("adjust", "edit_bar_adjust", "Adjust", false, kHasUseAdjust));
    }
    if (isPhoto && sameSourceCutoutViews(view).size() > kMaxSameSource) {
        panels::EditBarItem inert;
        inert.title = text("text_duplicate");
        inert.image = templateImage("edit_bar_copy_disable");
        inert.normalColor = gfx::Color::grey(0.6);
        inert.action = [](panels::EditBarItemView&) {};
        items.push_back(std::move(inert));
    } else {
        items.push_back(item("text_duplicate", "edit_bar_copy", "Duplicate",
                             [](EditViewController& editor, const Layer& layer) {
                                 editor.newLayers().duplicateLayer(layer);
                             }));
    }
    if (isImage)
        items.push_back(item("flip_obj_horizon", "edit_bar_mirror", "Flip",
                             [](EditViewController& editor, const Layer& layer) {
                                 editor.layerActions().flipSelectedLayer(layer);
                             }));
    // The canvas keeps its last photo.
    if (!isPhoto || photos >= 2)
        items.push_back(
            item("delete", "edit_bar_delete", "Delete", [](EditViewController& editor, const Layer& layer) {
                editor.layerActions().deleteRenderView(layer);
            }));
    return items;
}

void EditToolBars::updateLayerBar(const std::shared_ptr<EditRenderView>& view) {
    using foundation::ColorUtilities::background3;
    using foundation::ColorUtilities::background5;
    const auto& bottomView = m_editor.bottomView;
    std::weak_ptr<EditViewController> weakSelf = m_editor.weakAs<EditViewController>();
    auto bar = weakBarView.lock();
    // A bar taken off the screen is gone, whoever still holds it.
    if (bar && !bar->superview())
        bar.reset();
    if (view) {
        if (!bar) {
            bar = ui::make<panels::DynamicEditBarView>();
            bar->showLast = !flag(kHasShowEditBar);
            bar->hasClosed = [weakSelf] {
                if (auto self = weakSelf.lock())
                    self->editOperationView->setTargetView(nullptr, std::nullopt, true);
            };
            bottomView->addSubview(bar);
            bar->setTranslatesAutoresizingMaskIntoConstraints(false);
            auto top = bar->topAnchor().constraintEqualTo(bottomView->topAnchor(), kLayerBarHeight);
            ui::Constraint::activate({bar->leadingAnchor().constraintEqualTo(bottomView->leadingAnchor()),
                                      bar->trailingAnchor().constraintEqualTo(bottomView->trailingAnchor()),
                                      bar->heightAnchor().constraintEqualToConstant(kLayerBarHeight), top});
            m_layerBarTop = top;
            bottomView->layoutIfNeeded();
            weakBarView = bar;
        }
        if (auto top = m_layerBarTop.lock())
            top->setConstant(0);
        std::weak_ptr<panels::DynamicEditBarView> weakBar = bar;
        ui::View::animate(
            kLayerBarDuration,
            [weakSelf] {
                auto self = weakSelf.lock();
                if (!self)
                    return;
                self->editBarView->setAlpha(0);
                self->bottomView->layoutIfNeeded();
                self->bottomInsertView->setBackgroundColor(background5());
            },
            [weakBar](bool) {
                auto bar = weakBar.lock();
                if (!bar || !bar->showLast)
                    return;
                // The first bar opened at its end; it now scrolls back, showing that more tools follow.
                bar->scrollToStart();
                bar->showLast = false;
                core::UserDefaults::standard().setBool(kHasShowEditBar, true);
            });
        bar->editItems = layerBarItems(view);
        bar->reloadItems();
        return;
    }
    if (!bar)
        return;
    foundation::EventAnalytics::track(foundation::SelectPhotoClick{"Discard"});
    m_editor.editBarView->setHidden(false);
    if (auto top = m_layerBarTop.lock())
        top->setConstant(kLayerBarHeight);
    ui::View::animate(
        kLayerBarDuration,
        [weakSelf] {
            auto self = weakSelf.lock();
            if (!self)
                return;
            self->editBarView->setAlpha(1);
            self->bottomView->layoutIfNeeded();
            self->bottomInsertView->setBackgroundColor(background3());
        },
        [weakSelf](bool) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            auto& bars = self->toolBars();
            if (auto bar = bars.weakBarView.lock())
                bar->removeFromSuperview();
            bars.weakBarView.reset();
        });
}

void EditToolBars::refillLayerBar(const std::shared_ptr<EditRenderView>& view) {
    if (auto bar = weakBarView.lock()) {
        bar->editItems = layerBarItems(view);
        bar->reloadItems();
    }
}

void EditToolBars::updateAddPhotoItem() {
    const auto& editBarView = m_editor.editBarView;
    if (!editBarView || editBarView->editBarItems.empty())
        return;
    std::set<std::string> photos;
    for (const auto& layerView : m_editor.renderViews())
        if (auto cutoutView = std::dynamic_pointer_cast<CutoutImageRenderView>(layerView))
            if (auto model = std::dynamic_pointer_cast<CutoutEditRenderModel>(cutoutView->editRenderModel()))
                if (model->cutoutModel)
                    photos.insert(model->cutoutModel->id);
    editBarView->editBarItems.back()->setUserInteractionEnabled(photos.size() < kMaxPhotos);
}

} // namespace editor
