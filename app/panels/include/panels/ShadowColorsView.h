#pragma once

#include <panels/ColorModel.h>

#include <ui/CollectionViewDataSource.h>
#include <ui/CollectionViewDelegateFlowLayout.h>
#include <ui/View.h>

#include <gfx/Color.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {
class CollectionView;
}

namespace panels {

// The shadow panel's colour strip: "none", a thin separator, the eyedropper swatch showing the picked
// colour, then the built-in shadow colours ("shadow_color.json" of the main bundle). It marks the chosen
// entry and reports choices through its callbacks; it never touches a layer. Main thread only.
class ShadowColorsView : public ui::View,
                         public ui::CollectionViewDataSource,
                         public ui::CollectionViewDelegateFlowLayout {
public:
    using ui::View::View;

    // The eyedropper entry was tapped.
    std::function<void()> shouldShowColorPicker;
    // "None" or a colour was tapped: a running eyedropper must end.
    std::function<void()> removeColorPicker;
    // "None" (nothing) or a colour entry was chosen.
    std::function<void(const std::optional<ColorModel>&)> hasSelectedColor;

    // The colour the eyedropper swatch shows; setting it refreshes that swatch.
    const std::optional<gfx::Color>& colorFromPicker() const { return m_colorFromPicker; }
    void setColorFromPicker(std::optional<gfx::Color> color);
    // The layer's colour: setting one selects the entry with its hex ("none" for clear), or shows it in
    // the eyedropper swatch when no entry has it. Nothing happens for none.
    const std::optional<gfx::Color>& defaultColor() const { return m_defaultColor; }
    void setDefaultColor(std::optional<gfx::Color> color);

    std::optional<ColorModel> selectedColor;
    std::vector<ColorModel> colors;
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }

    // Reads the colours and builds the strip; once, on creation.
    virtual void setup();
    // The built-in colours; a missing or unreadable file leaves them as they are, one that does not
    // decode too (logged).
    virtual void loadData();

    // Items: "none", the separator, the eyedropper, then the colours.
    static constexpr int kNoneItem = 0;
    static constexpr int kSeparatorItem = 1;
    static constexpr int kPickerItem = 2;
    static constexpr int kFirstColorItem = 3;

    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, const ui::IndexPath&) override;
    std::optional<gfx::Size> sizeForItem(ui::CollectionView&, ui::CollectionViewLayout&,
                                         const ui::IndexPath&) override;
    bool shouldSelectItem(ui::CollectionView&, const ui::IndexPath&) override;
    void didSelectItem(ui::CollectionView&, const ui::IndexPath&) override;

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    const ColorModel* entryForItem(int item) const;
    void scrollToCenter(int item);
    void refreshPickerCell();

    std::optional<gfx::Color> m_colorFromPicker;
    std::optional<gfx::Color> m_defaultColor;
    std::shared_ptr<ui::CollectionView> m_collectionView;
};

} // namespace panels
