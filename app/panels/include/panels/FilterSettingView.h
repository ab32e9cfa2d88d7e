#pragma once

#include <panels/FilterSettingPanel.h>
#include <panels/LayerSettingPanel.h>

#include <components/XibView.h>

#include <functional>
#include <memory>
#include <optional>

class CornerRadiusView;

namespace foundation {
class AdjustSliderView;
class SliderWithValueView;
} // namespace foundation
namespace ui {
class Button;
class CollectionView;
class Constraint;
class Label;
} // namespace ui

namespace panels {

class AdjustCollectionDelegate;
class FilterCollectionDelegate;
class FilterSettingDelegate;
class FilterSettingModel;
class FilterTintSettingView;

// The filter and adjust sheet of one image layer: a filter tab (the filter strip over an intensity
// slider) and an adjust tab (twelve adjustments over one two-way slider, and the tint sub-panel). Its
// model holds the lists and the selection and drives the sheet; every change goes to the layer at once
// through the delegate. Along the top, `topInsert` points of it lie over the canvas and hold only the
// compare and reset controls. The sheet never closes itself: both buttons only call dismissSetting. Its
// views come from the interface "FilterSettingView". Main thread; create with ui::make<FilterSettingView>().
class FilterSettingView : public XibView, public FilterSettingPanel, public LayerSettingPanel {
public:
    using XibView::XibView;

    // The strip above the body that holds the compare and reset controls.
    static constexpr double topInsert = 62;

    // The layer being changed, held weakly.
    std::weak_ptr<FilterSettingDelegate> delegate;
    // Set by the editor: the panel and whether it was confirmed.
    std::function<void(FilterSettingView& panel, bool confirmed)> dismissSetting;

    // Outlets, connected by the interface.
    std::shared_ptr<ui::Label> resetLabel;
    std::shared_ptr<ui::CollectionView> filterCollectionView;
    std::shared_ptr<ui::Constraint> filterCenterYConstraint;
    std::shared_ptr<foundation::SliderWithValueView> filterSliderView;
    std::shared_ptr<ui::View> filterContainerView;
    std::shared_ptr<ui::CollectionView> adjustCollectionView;
    std::shared_ptr<foundation::AdjustSliderView> adjustSliderView;
    std::shared_ptr<ui::View> adjustContainerView;
    std::shared_ptr<ui::Constraint> adjustCenterConstraint;
    std::shared_ptr<ui::Button> compareButton;
    std::shared_ptr<CornerRadiusView> resetContainer;
    std::shared_ptr<ui::View> buttonContainer;
    std::shared_ptr<ui::Button> adjustButton;
    std::shared_ptr<ui::Button> filterButton;

    // The strips' data sources, made by setupUI.
    std::shared_ptr<FilterCollectionDelegate> filterCollectionViewDelegate;
    std::shared_ptr<AdjustCollectionDelegate> adjustCollectionViewDelegate;
    // The open tint sub-panel; the sheet's view tree owns it.
    std::weak_ptr<FilterTintSettingView> tintSettingView;

    // The tab indicator, made on first use.
    const std::shared_ptr<ui::View>& underLineView();
    // The tab button of the visible tab.
    ui::Button* selectedButton() const { return m_selectedButton; }
    // Made on first use, with this sheet as its view.
    const std::shared_ptr<FilterSettingModel>& filterModel();

    // Shows one tab; the indicator slides under its button (0.25 s) when animated.
    virtual void selectTab(bool isFilter, bool animated);
    // Reads the layer's values through the delegate; the model takes them on the next main-queue turn.
    void loadDefaultSetting() override;
    // The delegate becomes `layerView` when that view takes filter changes; the layer is told and the
    // filter tiles are drawn again from its picture.
    bool setDelegateView(const std::shared_ptr<ui::View>& layerView) override;

    // Actions of the interface's controls.
    virtual void filterButtonClick();
    virtual void adjustButtonClick();
    virtual void clearAdjust();
    virtual void handleCancelButtonClick(ui::Button& sender);
    virtual void handleConfirmButtonClick(ui::Button& sender);
    // While held the layer shows its picture untouched; on release the sheet's settings come back.
    virtual void compareButtonTouchDown();
    virtual void compareButtonTouchFinished();

    // What the model drives.
    std::shared_ptr<FilterSettingDelegate> filterSettingDelegate() const override { return delegate.lock(); }
    ui::View* panelView() override { return this; }
    // The reset control shows only on the adjust tab, and only when not `hidden`.
    void updateResetVisibility(bool hidden) override;
    void setAdjustChanged(ui::IndexPath indexPath, bool changed) override;
    void showAdjustSlider(const AdjustModel& item) override;
    void reloadAdjust(const std::optional<AdjustModel>& selected) override;
    void showTintSetting(const AdjustModel& item, std::optional<ui::IndexPath> previous) override;
    void setFilterStripOffset(double offset) override;
    void setAdjustStripOffset(double offset) override;
    void setFilterSliderHidden(bool hidden) override;
    void setFilterSliderInteractionEnabled(bool enabled) override;
    void setFilterSliderDefaultValue(double value) override;
    void setAdjustSliderHidden(bool hidden) override;
    void setCompareHidden(bool hidden) override;
    void reloadFilterStrip() override;
    void scrollFilterStrip(ui::IndexPath indexPath, bool animated) override;
    void reloadAdjustStrip() override;
    void scrollAdjustStrip(ui::IndexPath indexPath, bool animated) override;
    void layoutNow() override;
    void updateDownload(materials::DownloadStatus status, ui::IndexPath indexPath, double progress) override;

    // In the top strip, outside both controls, touches reach the canvas only while both controls show.
    ui::View* hitTest(gfx::Point point, const ui::Event* event) override;

protected:
    void setupUI() override;
    void layoutSubviews() override;

private:
    // The adjust slider over `item`'s range at its value; an empty range keeps the thumb where it is.
    void configureAdjustSlider(const AdjustModel& item);
    void placeUnderLine(bool animated);

    std::shared_ptr<ui::View> m_underLineView;
    std::shared_ptr<FilterSettingModel> m_filterModel;
    ui::Button* m_selectedButton{nullptr};
};

} // namespace panels
