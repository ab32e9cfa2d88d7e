/*
 * Runs the filter sheet: two tabs, each with a strip of tiles and a slider, plus buttons for
 * reset, compare, cancel and confirm. Taps and slider moves go to the model, which answers through
 * this view's panel methods and sends filters to the edited layer. The model is created on first
 * use and holds this view weakly. setDelegateView attaches the layer and has to come before
 * loadDefaultSetting, which reads the layer's settings. Outlets are tested before use, so a layout
 * may leave some out.
 */
#include <panels/FilterSettingView.h>

#include <panels/AdjustCollectionDelegate.h>
#include <panels/AdjustSettingCell.h>
#include <panels/FilterCollectionDelegate.h>
#include <panels/FilterSettingDelegate.h>
#include <panels/FilterSettingModel.h>
#include <panels/FilterTintSettingView.h>

#include <foundation/AdjustSliderView.h>
#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>
#include <foundation/SliderWithValueView.h>

#include <components/CornerRadiusView.h>

#include <core/Capitalized.h>
#include <core/DispatchQueue.h>
#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/Constraint.h>
#include <ui/ControlState.h>
#include <ui/Layer.h>

#include <algorithm>

namespace panels {

namespace {

constexpr gfx::Size kUnderLineSize{24, 4};
constexpr double kTabAnimationDuration = 0.25;
constexpr double kUnselectedGrey = 0.6;

} // namespace

void FilterSettingView::setupUI() {
    XibView::setupUI();
    if (resetContainer) {
        const auto& layer = resetContainer->layer();
        layer->setShadowOffset({0, 1});
        layer->setShadowRadius(2);
        layer->setShadowColor(gfx::Color::black());
        layer->setShadowOpacity(0.1);
    }
    if (buttonContainer)
        buttonContainer->addSubview(underLineView());
    if (filterButton)
        filterButton->setTitle(core::capitalized(foundation::LanguageUtil::stringWithKey("filter")),
                               ui::ControlState::Normal);
    if (adjustButton)
        adjustButton->setTitle(foundation::LanguageUtil::stringWithKey("adjust"), ui::ControlState::Normal);

    const auto& model = filterModel();
    if (filterCollectionView)
        filterCollectionViewDelegate = ui::make<FilterCollectionDelegate>(model, filterCollectionView);
    if (adjustCollectionView) {
        adjustCollectionViewDelegate = ui::make<AdjustCollectionDelegate>(model, adjustCollectionView);
        adjustCollectionViewDelegate->setupCollectionView();
    }

    // Starts on the filter tab without animation, which also hides the reset button.
    selectTab(true, false);

    // The sliders belong to this view and keep their handlers, so a strong pointer in one would
    // keep the view alive through itself.
    std::weak_ptr<FilterSettingView> weak = weakAs<FilterSettingView>();
    if (filterSliderView) {
        // Set before the handler is attached, so that this start value does not reach the model as
        // if the user had moved the slider.
        filterSliderView->setDefaultValue(1.0);
        filterSliderView->reset();
        filterSliderView->setValueChanged([weak](double value) {
            if (auto self = weak.lock())
                self->filterModel()->filterIntensityChanged(value);
        });
    }
    if (adjustSliderView)
        adjustSliderView->setValueChanged([weak](double value) {
            if (auto self = weak.lock())
                self->filterModel()->adjustValueChanged(value);
        });
}

// Built on first use and then kept. Half the height as corner radius, 4 / 2 = 2, gives the bar
// round ends.
const std::shared_ptr<ui::View>& FilterSettingView::underLineView() {
    if (!m_underLineView) {
        m_underLineView = ui::make<ui::View>(gfx::Rect{{0, 0}, kUnderLineSize});
        m_underLineView->setBackgroundColor(foundation::ColorUtilities::mainColor());
        m_underLineView->layer()->setCornerRadius(kUnderLineSize.height / 2);
    }
    return m_underLineView;
}

// Creation takes a shared pointer to this view, so the first call must come after the view is
// owned by one and cannot be made from its constructor.
const std::shared_ptr<FilterSettingModel>& FilterSettingView::filterModel() {
    if (!m_filterModel)
        m_filterModel =
            FilterSettingModel::create(std::weak_ptr<FilterSettingPanel>(sharedAs<FilterSettingView>()));
    return m_filterModel;
}

// The tab buttons may have moved with the new size, so the bar follows them at once, without
// animation.
void FilterSettingView::layoutSubviews() {
    XibView::layoutSubviews();
    if (m_selectedButton)
        placeUnderLine(false);
}

// Centres the bar under the selected tab and flush with the container's bottom. For a button at x
// 20, 60 wide, in a container 40 high, the centre is (50, 38), and the bar, 4 high, covers 36 to
// 40. The button's frame is used as it is, which fits as long as the buttons lie directly in
// buttonContainer.
void FilterSettingView::placeUnderLine(bool animated) {
    if (!m_selectedButton || !buttonContainer)
        return;
    // The tab buttons are placed by the content's own layout, which runs after this view's.
    if (const auto& content = mainContentView())
        content->layoutIfNeeded();
    const auto buttonFrame = m_selectedButton->frame();
    const gfx::Point centre{buttonFrame.x() + buttonFrame.width() / 2,
                            buttonContainer->bounds().size.height - 2};
    auto line = underLineView();
    ui::View::animate(animated ? kTabAnimationDuration : 0, [line, centre] { line->setCenter(centre); });
}

// The selected button is stored first because placing the bar and showing the reset button both
// read it. On the adjust tab the reset button shows only if some row has changed; on the filter
// tab it stays hidden.
void FilterSettingView::selectTab(bool isFilter, bool animated) {
    m_selectedButton = isFilter ? filterButton.get() : adjustButton.get();
    if (filterContainerView)
        filterContainerView->setHidden(!isFilter);
    if (adjustContainerView)
        adjustContainerView->setHidden(isFilter);
    for (auto* button : {filterButton.get(), adjustButton.get()})
        if (button)
            button->setTitleColor(button == m_selectedButton ? foundation::ColorUtilities::text1()
                                                             : gfx::Color::grey(kUnselectedGrey),
                                  ui::ControlState::Normal);
    placeUnderLine(animated);
    // Through the model's view, as the model would: nothing once the sheet is no longer its view.
    if (auto view = filterModel()->view())
        view->updateResetVisibility(isFilter ? true : !filterModel()->isAdjustChanged());
}

// The layer is asked at once, but its answer is applied in a later turn of the main queue. Without
// a layer both values are empty, which selects "none" and the default adjustments.
void FilterSettingView::loadDefaultSetting() {
    std::optional<FilterSettingDelegate::FilterAndAdjust> pair;
    if (auto layer = delegate.lock())
        pair = layer->filterAndAdjust(this);
    // Weak, so that a sheet closed before the block runs is not kept alive by it.
    std::weak_ptr<FilterSettingModel> weakModel = filterModel();
    core::DispatchQueue::main().async([weakModel, pair] {
        if (auto model = weakModel.lock())
            model->loadSetting(pair ? pair->first : std::nullopt, pair ? pair->second : std::nullopt);
    });
}

// Returns false for a view that is no FilterSettingDelegate, and the earlier delegate then stays
// in place.
bool FilterSettingView::setDelegateView(const std::shared_ptr<ui::View>& layerView) {
    auto* layer = dynamic_cast<FilterSettingDelegate*>(layerView.get());
    if (!layer)
        return false;
    // This pointer shares ownership with layerView but points at its delegate interface. It is
    // stored weakly, so the sheet does not keep the layer alive.
    delegate = std::shared_ptr<FilterSettingDelegate>(layerView, layer);
    layer->beginFilterPreview(this);
    // The filter tiles show this layer's picture.
    if (filterCollectionView)
        filterCollectionView->reloadData();
    return true;
}

void FilterSettingView::filterButtonClick() {
    selectTab(true, true);
}

void FilterSettingView::adjustButtonClick() {
    selectTab(false, true);
}

// Not silent, so the layer drops its adjustments at once and keeps its filter. The selected row
// stays selected.
void FilterSettingView::clearAdjust() {
    filterModel()->resetAdjust(false);
}

void FilterSettingView::handleCancelButtonClick(ui::Button&) {
    // A copy: the owner may drop the panel while closing it.
    if (auto callback = dismissSetting)
        callback(*this, false);
}

// Differs from cancelling only in the flag handed to the callback, which is copied first for the
// same reason.
void FilterSettingView::handleConfirmButtonClick(ui::Button&) {
    if (auto callback = dismissSetting)
        callback(*this, true);
}

// Shows the picture without filter or adjustments while the button is held. The model is bypassed
// and keeps its values, from which compareButtonTouchFinished restores the layer.
void FilterSettingView::compareButtonTouchDown() {
    const auto view = filterModel()->view();
    if (auto layer = view ? view->filterSettingDelegate() : nullptr)
        layer->setFilter(view->panelView(), std::nullopt, std::nullopt);
}

void FilterSettingView::compareButtonTouchFinished() {
    const auto& model = filterModel();
    const auto view = model->view();
    if (auto layer = view ? view->filterSettingDelegate() : nullptr)
        layer->setFilter(view->panelView(), model->currentFilter(), model->currentAdjust());
}

// The model calls this without knowing which tab is open, so a request to show the button is
// overruled unless the adjust tab is selected.
void FilterSettingView::updateResetVisibility(bool hidden) {
    if (resetContainer)
        resetContainer->setHidden(hidden || !m_selectedButton || m_selectedButton == filterButton.get());
}

// Changes the dot on the existing tile instead of reloading the strip. A null cell passes through
// dynamic_cast as null and is skipped.
void FilterSettingView::setAdjustChanged(ui::IndexPath indexPath, bool changed) {
    if (!adjustCollectionView)
        return;
    if (auto* cell = dynamic_cast<AdjustSettingCell*>(adjustCollectionView->cellForItem(indexPath)))
        if (cell->statusView)
            cell->statusView->setHidden(!changed);
}

void FilterSettingView::configureAdjustSlider(const AdjustModel& item) {
    if (adjustSliderView)
        adjustSliderView->configure(item.minValue, item.maxValue, item.defaultValue, item.value);
}

// The offset, the visibility and the range are all set before the one layout pass that applies
// them.
void FilterSettingView::showAdjustSlider(const AdjustModel& item) {
    setAdjustStripOffset(21);
    setAdjustSliderHidden(false);
    configureAdjustSlider(item);
    layoutNow();
}

// Without a selected item the slider keeps its last range and value. An open tint panel is
// refreshed too: it gets false for its tab only when the item's type is shadowsTint, and true for
// another type or for no item.
void FilterSettingView::reloadAdjust(const std::optional<AdjustModel>& selected) {
    reloadAdjustStrip();
    if (selected)
        configureAdjustSlider(*selected);
    if (auto tint = tintSettingView.lock()) {
        tint->adjust = selected;
        tint->defaultAdjust = selected;
        tint->selectTab(!selected || selected->type != AdjustType::shadowsTint, false);
    }
}

// Opens the tint panel or reuses the one already open. The valueChanged handler is set only when
// the panel is made, but finished is replaced on each call because the row to go back to may
// differ.
void FilterSettingView::showTintSetting(const AdjustModel& item, std::optional<ui::IndexPath> previous) {
    auto tint = tintSettingView.lock();
    const bool wasOpen = bool(tint);
    if (!tint) {
        // The panel covers everything below topInsert: at a height of 300 and an inset of 50 it is
        // 250 high. A sheet shorter than the inset gives 0, not a negative height.
        const auto size = bounds().size;
        tint = ui::make<FilterTintSettingView>(
            gfx::Rect{0, topInsert, size.width, std::max(0.0, size.height - topInsert)});
        addSubview(tint);
        // Only a weak reference is kept, as the superview owns the panel. Once it is removed and
        // released, lock() gives null and the next call makes a new one.
        tintSettingView = tint;
        std::weak_ptr<FilterSettingView> weak = weakAs<FilterSettingView>();
        tint->valueChanged = [weak](const std::optional<AdjustModel>& edited) {
            if (auto self = weak.lock())
                self->filterModel()->updateTint(edited);
        };
    }
    std::weak_ptr<FilterSettingView> weak = weakAs<FilterSettingView>();
    // An empty previous row is passed on as well, and selectAdjust then closes the slider.
    tint->finished = [weak, previous] {
        if (auto self = weak.lock())
            self->filterModel()->selectAdjust(previous, false);
    };
    tint->adjust = item;
    tint->defaultAdjust = item;
    // The tab change is animated only in a panel that was already open; a new one starts on its
    // tab.
    tint->selectTab(item.type != AdjustType::shadowsTint, wasOpen);
}

// The new constant shows at the next layout pass, so the model calls layoutNow after changing it.
void FilterSettingView::setFilterStripOffset(double offset) {
    if (filterCenterYConstraint)
        filterCenterYConstraint->setConstant(offset);
}

void FilterSettingView::setAdjustStripOffset(double offset) {
    if (adjustCenterConstraint)
        adjustCenterConstraint->setConstant(offset);
}

void FilterSettingView::setFilterSliderHidden(bool hidden) {
    if (filterSliderView)
        filterSliderView->setHidden(hidden);
}

void FilterSettingView::setFilterSliderInteractionEnabled(bool enabled) {
    if (filterSliderView)
        filterSliderView->setUserInteractionEnabled(enabled);
}

// The default is set before reset, so that the reset works with the new value and not the old one.
void FilterSettingView::setFilterSliderDefaultValue(double value) {
    if (!filterSliderView)
        return;
    filterSliderView->setDefaultValue(value);
    filterSliderView->reset();
}

void FilterSettingView::setAdjustSliderHidden(bool hidden) {
    if (adjustSliderView)
        adjustSliderView->setHidden(hidden);
}

void FilterSettingView::setCompareHidden(bool hidden) {
    if (compareButton)
        compareButton->setHidden(hidden);
}

void FilterSettingView::reloadFilterStrip() {
    if (filterCollectionView)
        filterCollectionView->reloadData();
}

void FilterSettingView::scrollFilterStrip(ui::IndexPath indexPath, bool animated) {
    if (filterCollectionView)
        filterCollectionView->scrollToItem(indexPath, ui::CollectionView::CenteredHorizontally, animated);
}

void FilterSettingView::reloadAdjustStrip() {
    if (adjustCollectionView)
        adjustCollectionView->reloadData();
}

void FilterSettingView::scrollAdjustStrip(ui::IndexPath indexPath, bool animated) {
    if (adjustCollectionView)
        adjustCollectionView->scrollToItem(indexPath, ui::CollectionView::CenteredHorizontally, animated);
}

// The view is marked first, because layoutIfNeeded skips a view that has no layout pending. The
// pass also runs layoutSubviews, which puts the tab bar's underline back in place.
void FilterSettingView::layoutNow() {
    setNeedsLayout();
    layoutIfNeeded();
}

// Goes to the strip's delegate for this one row, without reloading the others. The model has
// stored the status in its entry by then.
void FilterSettingView::updateDownload(materials::DownloadStatus status, ui::IndexPath indexPath,
                                       double progress) {
    if (filterCollectionViewDelegate)
        filterCollectionViewDelegate->updateDownload(status, indexPath, progress);
}

// Returning null gives up the touch, so a view behind the sheet can receive it.
ui::View* FilterSettingView::hitTest(gfx::Point point, const ui::Event* event) {
    // The point is in this view's coordinates, so the control's bounds are converted to them
    // before the test. A control that is absent or hidden gives false.
    const auto visibleAndMissed = [&](const std::shared_ptr<ui::View>& control) {
        return control && !control->isHidden() && !control->convert(control->bounds(), this).contains(point);
    };
    if (point.y < topInsert && visibleAndMissed(resetContainer) && visibleAndMissed(compareButton))
        return nullptr;
    return XibView::hitTest(point, event);
}

} // namespace panels
