#pragma once

#include <panels/BorderColorItemModel.h>
#include <panels/BorderColorModel.h>
#include <panels/BorderSettingStyle.h>
#include <panels/BorderStyle.h>
#include <panels/ColorPickerUserProtocol.h>
#include <panels/LayerSettingPanel.h>

#include <components/XibView.h>

#include <ui/CollectionViewDataSource.h>
#include <ui/CollectionViewDelegate.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Button;
class CollectionView;
class Label;
class Slider;
} // namespace ui

namespace panels {

class BorderColorCell;
class BorderSettingDelegate;

// The outline sheet: a width slider, a row of colour swatches (the eyedropper first) and the row of the
// seven outline entries. It shows the layer's outline on opening without changing it; every later choice
// goes to the layer at once through its delegate, and the sheet remembers each entry's last colours and
// width while it is open. It never closes itself: both buttons only call dismissSetting. Its views come
// from the interface "BorderSettingView". Main thread; create with ui::make<BorderSettingView>().
class BorderSettingView : public XibView,
                          public LayerSettingPanel,
                          public ColorPickerUserProtocol,
                          public ui::CollectionViewDataSource,
                          public ui::CollectionViewDelegate {
public:
    using XibView::XibView;

    // Outlets, connected by the interface.
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::Slider> sliderView;
    std::shared_ptr<ui::CollectionView> collectionView;
    std::shared_ptr<ui::Label> valueLabel;
    std::shared_ptr<ui::View> sliderContainerView;

    // A colour of the eyedropper: it becomes the selected entry's only colour and goes to the layer.
    std::optional<gfx::Color> colorFromPicker() const override { return m_colorFromPicker; }
    void setColorFromPicker(std::optional<gfx::Color> color) override;

    // Set by the editor: the panel and whether it was confirmed.
    std::function<void(BorderSettingView& panel, bool confirmed)> dismissSetting;
    // The layer being changed, held weakly.
    std::weak_ptr<BorderSettingDelegate> delegate;
    // Set by the editor: start and stop the canvas eyedropper.
    std::function<void(BorderSettingView& panel)> shouldShowColorPicker;
    std::function<void()> removeColorPicker;

    // What the layer had when the sheet read it.
    std::optional<double> defaultOutlineWidth;
    std::optional<BorderStyle> defaultOutlineType;
    std::optional<std::vector<gfx::Color>> defaultOutlineColor;

    // The swatches of the selected entry's colour list, and the lists read from "border_color.json".
    std::vector<BorderColorItemModel> colors;
    std::optional<BorderColorModel> dataSource;
    // This sheet's copy of the seven entries.
    std::vector<BorderSettingStyle> outlineStyles{BorderSettingStyle::makeDefaultStyles()};
    // The selected entry (a copy); the slider hides for entries without colours.
    const std::optional<BorderSettingStyle>& selectedStyle() const { return m_selectedStyle; }
    void setSelectedStyle(std::optional<BorderSettingStyle> style);

    // Reads the layer's outline and selects its entry and swatch; the layer is left as it is.
    void loadDefaultSetting() override;
    // The delegate becomes `layerView` when that view takes outline changes.
    bool setDelegateView(const std::shared_ptr<ui::View>& layerView) override;

    virtual void loadData();
    virtual void sliderValueChanged(ui::Slider& sender);
    // The selected entry, in the sheet's copy and the selection alike, takes these colours, width or
    // picked colour.
    virtual void updateSelectedColors(const std::optional<std::vector<std::string>>& hexes);
    virtual void updateSelectedLineWidth(double width);
    virtual void updatePickerColor(const std::optional<gfx::Color>& color);
    // Draws both rows again and brings the selected swatch and entry into view.
    virtual void reloadAndSelect();

    // Actions of the interface's buttons.
    virtual void handleCancelButtonClick(ui::Button& sender);
    virtual void handleConfirmButtonClick(ui::Button& sender);

    // A touch within 10 points of the slider moves it.
    ui::View* hitTest(gfx::Point point, const ui::Event* event) override;

    int numberOfSections(ui::CollectionView&) override { return 2; }
    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, const ui::IndexPath&) override;
    void didSelectItem(ui::CollectionView&, const ui::IndexPath&) override;

    static constexpr int kSwatchSection = 0;
    static constexpr int kStyleSection = 1;
    // The style row's separator entry.
    static constexpr int kSeparatorRow = 1;

protected:
    void setupUI() override;
    void layoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    // The picked colour goes into the selected entry; with `apply` also to the layer, and the eyedropper
    // swatch shows it.
    void pickedColorStep(bool apply);
    void updatePickerCell(BorderColorCell& cell);
    void updateValueLabel();
    void buildLayout();
    // The swatches of `style`'s colour type (none for an entry without one or without lists).
    std::vector<BorderColorItemModel> colorsFor(const std::optional<BorderSettingStyle>& style) const;
    // The entry of outlineStyles that stands for the selection.
    BorderSettingStyle* locateSelectedEntry();
    void chooseStyle(int row);
    void chooseSwatch(int row);
    // Scrolls the swatch of m_centredSwatch and the selected style to the middle of their rows, as far as
    // each row scrolls.
    void centreSelection();

    std::optional<gfx::Color> m_colorFromPicker;
    std::optional<BorderSettingStyle> m_selectedStyle;
    // The swatch centred last, and the list's width then: a list that had no width yet (the sheet is
    // filled before it is placed) centres its selection again once it has one.
    std::optional<int> m_centredSwatch;
    std::optional<double> m_centredWidth;
};

} // namespace panels
