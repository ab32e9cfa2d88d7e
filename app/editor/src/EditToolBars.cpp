// The editor's two tool bars: the main bar with the tools for the whole canvas, and the layer bar that
// slides up over it with the selected layer's tools.
#include <editor/EditToolBars.h>

#include <editor/EditorScreen.h>
#include <editor/EditorTools.h>
#include <editor/EditorViews.h>
#include <editor/LayerList.h>
#include <editor/LayerSelection.h>

#include <editor/EditCanvas.h>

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
#include <functional>
#include <set>
#include <string>

namespace editor {

namespace {

// These keys are stored in the user's defaults, so renaming one would bring its first-use hint
// back for people who have already seen it.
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

// A key that was never written reads as false, which is what makes the hints appear on first use.
bool flag(const char* key) {
    return core::UserDefaults::standard().boolForKey(key).value_or(false);
}

std::string text(std::string_view key) {
    return foundation::LanguageUtil::stringWithKey(key);
}

// Returns null when the asset is missing. Template rendering ignores the picture's own colours, so
// one asset can be drawn in whatever tint applies.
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
    using Operation = std::function<void(EditorTools&)>;
    // The actions capture this as a plain pointer, so they first lock this token; the lock also
    // keeps the screen alive while the tool runs.
    auto alive = m_uses.screen.lifetime();
    const auto item = [&](const char* title, const char* image, const char* content, Operation operation) {
        panels::EditBarItem entry;
        entry.title = text(title);
        entry.image = ui::ImageAssets::named(image);
        // content is stored as a bare pointer and read at tap time, so callers must pass string
        // literals or other text that outlives the bar.
        entry.action = [alive, this, content, operation](panels::EditBarItemView&) {
            auto keep = alive.lock();
            if (!keep)
                return;
            EventAnalytics::track(EditClick{content});
            operation(m_uses.tools);
        };
        return entry;
    };
    // Add has to stay last: the lines below style it through items.back(), and updateAddPhotoItem
    // finds its tile through editBarItems.back().
    std::vector<panels::EditBarItem> items{
        item("text_resize", "edit_canvas", "Resize", [](EditorTools& tools) { tools.showCanvasSettings(); }),
        item("background", "edit_background", "Background",
             [](EditorTools& tools) { tools.showBackgroundSettings(); }),
        item("text", "edit_text", "Text", [](EditorTools& tools) { tools.addText(); }),
        item("sticker_text", "edit_sticker", "Sticker", [](EditorTools& tools) { tools.addSticker(); }),
        item("add", "edit_add", "Add", [](EditorTools& tools) { tools.addPhoto(); }),
    };
    auto& add = items.back();
    add.disableImage = ui::ImageAssets::named("edit_add_disable");
    add.normalColor = foundation::ColorUtilities::text1();
    add.disableColor = foundation::ColorUtilities::dynamic(gfx::Color::grey(0.38), gfx::Color::grey(0.6));

    const auto& editBarView = m_uses.views.editBarView();
    editBarView->imageHeight = kMainBarImageHeight;
    editBarView->editItems = std::move(items);
    // The reload comes last so that it sees the new items and image height.
    editBarView->reloadItems();
}

// ---- layer bar ------------------------------------------------------------------------------------

std::vector<std::shared_ptr<CutoutImageRenderView>>
EditToolBars::sameSourceCutoutViews(const std::shared_ptr<EditRenderView>& view) const {
    std::vector<std::shared_ptr<CutoutImageRenderView>> same;
    // A layer that is not a photo gives an empty list. For a photo on the canvas the result
    // includes the photo itself, so a photo without copies yields one entry.
    const auto photo = std::dynamic_pointer_cast<CutoutImageRenderView>(view);
    if (!photo)
        return same;
    for (const auto& layer : m_uses.views.renderViews())
        if (auto candidate = std::dynamic_pointer_cast<CutoutImageRenderView>(layer))
            if (candidate->id() == photo->id())
                same.push_back(std::move(candidate));
    return same;
}

// Picks the tools by the layer's kind and its place in the stack; the order of the push_back calls
// is the order of the items. A lone photo gets no move tools and no Delete, but does get Outline,
// Shadow, Opacity, Cutout, Filter, Adjust, Duplicate and Flip, with Replace in front if its model
// allows it.
std::vector<panels::EditBarItem> EditToolBars::layerBarItems(const std::shared_ptr<EditRenderView>& view) {
    using foundation::EventAnalytics;
    using foundation::SelectPhotoClick;
    using Layer = std::shared_ptr<EditRenderView>;
    using Operation = std::function<void(const Layer&)>;
    auto alive = m_uses.screen.lifetime();
    // The bar's actions can outlive the layer, so they hold it weakly rather than keeping a
    // deleted layer in memory.
    std::weak_ptr<EditRenderView> weakView = view;

    // The event first; nothing more once the editor is gone; the view goes on as it is (maybe none).
    const auto item = [&](const char* title, const char* image, const char* content, Operation operation) {
        panels::EditBarItem entry;
        entry.title = text(title);
        entry.image = templateImage(image);
        entry.normalColor = layerToolColor();
        entry.action = [alive, this, weakView, content, operation](panels::EditBarItemView&) {
            // Replace and the text Edit tool pass a null content, which means that no event is
            // sent from here.
            if (content)
                EventAnalytics::track(SelectPhotoClick{content});
            if (auto keep = alive.lock())
                operation(weakView.lock());
        };
        return entry;
    };
    // The filter and adjustment tools lose their badge for good once used.
    const auto filterItem = [&](const char* title, const char* image, const char* content, bool isFilter,
                                const char* usedKey) {
        // The null operation makes an empty std::function that would throw if called, so the
        // action set by item must be replaced before the entry is returned.
        panels::EditBarItem entry = item(title, image, content, nullptr);
        entry.showNewIcon = !flag(usedKey);
        entry.action = [alive, this, weakView, content, isFilter, usedKey](panels::EditBarItemView& tile) {
            EventAnalytics::track(SelectPhotoClick{content});
            auto keep = alive.lock();
            if (!keep)
                return;
            m_uses.tools.showFilterSettingView(weakView.lock(), isFilter);
            // The flag makes later calls of layerBarItems leave the badge out. The tile on screen
            // was built before that, so its badge is hidden by hand below.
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
    const auto views = m_uses.views.renderViews();
    // A null view, or one not among the render views, gives no index. position then falls back to
    // 0, which is also a real place, so it means something only together with onCanvas.
    const auto found = view ? EditCanvas::indexOfRenderView(*view, views) : std::nullopt;
    const bool onCanvas = found.has_value();
    const std::size_t position = found.value_or(0);
    // Counts views, so a photo and its copy make two and either can be deleted. updateAddPhotoItem
    // counts differently, by distinct id.
    const std::size_t photos = std::size_t(std::count_if(views.begin(), views.end(), [](const auto& layer) {
        return bool(std::dynamic_pointer_cast<CutoutImageRenderView>(layer));
    }));

    std::vector<panels::EditBarItem> items;
    if (isPhoto) {
        // The cast gives null for a missing or different model, and the Replace tool is then left
        // out.
        const auto model = std::dynamic_pointer_cast<CutoutEditRenderModel>(view->editRenderModel());
        if (model && model->canReplace)
            items.push_back(item("text_replace", "edit_bar_replace", nullptr,
                                 [this](const Layer& layer) { m_uses.selection.replaceLayer(layer); }));
    }
    // A higher index lies further up. Of three layers, index 2 fails 2 + 1 < 3 and offers only
    // Move Down, while index 0 offers only Move Up. Adding 1 to the position avoids subtracting
    // from an unsigned size.
    if (onCanvas && position + 1 < views.size())
        items.push_back(item("move_up", "edit_bar_move_up", "Move Up",
                             [this](const Layer& layer) { m_uses.layerList.moveLayerUp(layer); }));
    if (onCanvas && position > 0)
        items.push_back(item("move_down", "edit_bar_move_down", "Move Down",
                             [this](const Layer& layer) { m_uses.layerList.moveLayerDown(layer); }));
    if (isImage) {
        items.push_back(item("outline", "edit_bar_outline", "Outline",
                             [this](const Layer& layer) { m_uses.tools.showBorderSetting(layer); }));
        items.push_back(item("shadow", "edit_bar_shadow", "Shadow",
                             [this](const Layer& layer) { m_uses.tools.showShadowSetting(layer); }));
        items.push_back(item("opacity", "edit_bar_opacity", "Opacity",
                             [this](const Layer& layer) { m_uses.tools.showOpacitySettings(layer); }));
    }
    if (isText)
        items.push_back(item("edit", "edit_bar_text_edit", nullptr,
                             [this](const Layer& layer) { m_uses.selection.editTextLayer(layer); }));
    if (isPhoto)
        items.push_back(item("text_cutout", "edit_bar_cutout", "Cutout",
                             [this](const Layer& layer) { m_uses.selection.cutoutLayer(layer); }));
    if (isImage) {
        // The bool is handed on to showFilterSettingView, so both tools share one entry point and
        // differ by it; each has its own key, so their badges disappear separately.
        items.push_back(filterItem("filter", "edit_bar_filter", "Filter", true, kHasUseFilter));
        items.push_back(filterItem("adjust", "edit_bar_adjust", "Adjust", false, kHasUseAdjust));
    }
    if (isPhoto && sameSourceCutoutViews(view).size() > kMaxSameSource) {
        // The greyed item keeps Duplicate's place in the bar. Its action is an empty lambda, so a
        // tap neither runs a tool nor sends an event.
        panels::EditBarItem inert;
        inert.title = text("text_duplicate");
        inert.image = templateImage("edit_bar_copy_disable");
        inert.normalColor = gfx::Color::grey(0.6);
        inert.action = [](panels::EditBarItemView&) {};
        items.push_back(std::move(inert));
    } else {
        items.push_back(item("text_duplicate", "edit_bar_copy", "Duplicate",
                             [this](const Layer& layer) { m_uses.tools.duplicateLayer(layer); }));
    }
    if (isImage)
        items.push_back(item("flip_obj_horizon", "edit_bar_mirror", "Flip",
                             [this](const Layer& layer) { m_uses.selection.flipSelectedLayer(layer); }));
    // The canvas keeps its last photo.
    if (!isPhoto || photos >= 2)
        items.push_back(item("delete", "edit_bar_delete", "Delete",
                             [this](const Layer& layer) { m_uses.selection.deleteRenderView(layer); }));
    return items;
}

// Brings the layer bar in line with the selection. A view without a bar builds one and slides it
// up, a view with a bar gives it new items, and a null view slides the bar down and removes it. A
// null view without a bar does nothing.
void EditToolBars::updateLayerBar(const std::shared_ptr<EditRenderView>& view) {
    using foundation::ColorUtilities::background3;
    using foundation::ColorUtilities::background5;
    const auto& bottomView = m_uses.views.bottomView();
    auto alive = m_uses.screen.lifetime();
    auto bar = weakBarView.lock();
    // A bar taken off the screen is gone, whoever still holds it.
    if (bar && !bar->superview())
        bar.reset();
    if (view) {
        if (!bar) {
            bar = ui::make<panels::DynamicEditBarView>();
            // Read when the bar is built: the hint stays on for new bars until the completion
            // below has saved the flag.
            bar->showLast = !flag(kHasShowEditBar);
            // Closing the bar clears the operation view's target, so the selection is dropped as
            // well and not just the bar.
            bar->hasClosed = [alive, this] {
                if (auto keep = alive.lock())
                    m_uses.views.editOperationView()->setTargetView(nullptr, std::nullopt, true);
            };
            bottomView->addSubview(bar);
            // Must be off, or constraints derived from the bar's frame would conflict with the
            // ones activated below.
            bar->setTranslatesAutoresizingMaskIntoConstraints(false);
            // The bar starts 64 below the top of bottomView; taking this constant to 0 later is
            // what slides it up.
            auto top = bar->topAnchor().constraintEqualTo(bottomView->topAnchor(), kLayerBarHeight);
            ui::Constraint::activate({bar->leadingAnchor().constraintEqualTo(bottomView->leadingAnchor()),
                                      bar->trailingAnchor().constraintEqualTo(bottomView->trailingAnchor()),
                                      bar->heightAnchor().constraintEqualToConstant(kLayerBarHeight), top});
            m_layerBarTop = top;
            // Settles the bar at its lowered position first. Without this pass the animation would
            // start from a bar that has not been laid out.
            bottomView->layoutIfNeeded();
            weakBarView = bar;
        }
        // m_layerBarTop is weak, so the constraint may be gone with an earlier bar. The constant
        // changes before the animation, and layoutIfNeeded inside the block turns it into
        // movement.
        if (auto top = m_layerBarTop.lock())
            top->setConstant(0);
        std::weak_ptr<panels::DynamicEditBarView> weakBar = bar;
        ui::View::animate(
            kLayerBarDuration,
            [alive, this] {
                auto keep = alive.lock();
                if (!keep)
                    return;
                m_uses.views.editBarView()->setAlpha(0);
                m_uses.views.bottomView()->layoutIfNeeded();
                m_uses.views.bottomInsertView()->setBackgroundColor(background5());
            },
            [weakBar](bool) {
                auto bar = weakBar.lock();
                // Bars without the hint stop here, so the scroll back and the saved flag belong to
                // the first showing.
                if (!bar || !bar->showLast)
                    return;
                // The first bar opened at its end; it now scrolls back, showing that more tools follow.
                bar->scrollToStart();
                bar->showLast = false;
                core::UserDefaults::standard().setBool(kHasShowEditBar, true);
            });
        // Filled on every call with a view, also when the bar was already up, because the tools
        // depend on the layer's kind and position.
        bar->editItems = layerBarItems(view);
        bar->reloadItems();
        return;
    }
    // Returning here also keeps the Discard event from being sent when no bar was showing.
    if (!bar)
        return;
    foundation::EventAnalytics::track(foundation::SelectPhotoClick{"Discard"});
    m_uses.views.editBarView()->setHidden(false);
    if (auto top = m_layerBarTop.lock())
        top->setConstant(kLayerBarHeight);
    ui::View::animate(
        kLayerBarDuration,
        [alive, this] {
            auto keep = alive.lock();
            if (!keep)
                return;
            m_uses.views.editBarView()->setAlpha(1);
            m_uses.views.bottomView()->layoutIfNeeded();
            m_uses.views.bottomInsertView()->setBackgroundColor(background3());
        },
        [alive, this](bool) {
            auto keep = alive.lock();
            if (!keep)
                return;
            // Removal waits for the slide to finish, so the bar stays visible on its way down.
            // Resetting weakBarView makes the next selection build a new bar.
            if (auto bar = weakBarView.lock())
                bar->removeFromSuperview();
            weakBarView.reset();
        });
}

// Recomputes the tools of a bar that is up, for instance after a change of order, without
// animation or event. It never creates a bar.
void EditToolBars::refillLayerBar(const std::shared_ptr<EditRenderView>& view) {
    if (auto bar = weakBarView.lock()) {
        bar->editItems = layerBarItems(view);
        bar->reloadItems();
    }
}

void EditToolBars::updateAddPhotoItem() {
    const auto& editBarView = m_uses.views.editBarView();
    // Before setupEditBar has produced tiles there is no last one, and back() on an empty vector
    // is undefined.
    if (!editBarView || editBarView->editBarItems.empty())
        return;
    // A set of ids, so copies count once: layers A, A and B make two photos and leave Add enabled,
    // while six different ids disable it. Photos whose model has no cutoutModel are not counted.
    std::set<std::string> photos;
    for (const auto& layerView : m_uses.views.renderViews())
        if (auto cutoutView = std::dynamic_pointer_cast<CutoutImageRenderView>(layerView))
            if (auto model = std::dynamic_pointer_cast<CutoutEditRenderModel>(cutoutView->editRenderModel()))
                if (model->cutoutModel)
                    photos.insert(model->cutoutModel->id);
    editBarView->editBarItems.back()->setUserInteractionEnabled(photos.size() < kMaxPhotos);
}

} // namespace editor
