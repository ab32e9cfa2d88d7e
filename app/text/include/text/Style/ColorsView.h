#pragma once

#include <panels/ColorModel.h>

#include <ui/CollectionViewDataSource.h>
#include <ui/CollectionViewDelegateFlowLayout.h>
#include <ui/View.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class CollectionView;
}

namespace text {

// The one-row, sideways-scrolling list of colour swatches of the text colour, outline, background and
// shadow pages. The colours come from a JSON file of the main bundle (an array of colour records); the
// row may start with a no-colour cell and a thin separator. A tap reports the choice through
// hasSelectedColor; selectColor() shows a colour as selected without reporting. Create with
// ui::make<ColorsView>(...); main thread only.
class ColorsView : public ui::View,
                   public ui::CollectionViewDataSource,
                   public ui::CollectionViewDelegateFlowLayout {
public:
    // No selection, no no-colour cell, the default colour file.
    ColorsView();
    explicit ColorsView(const gfx::Rect& frame);
    // A missing file name keeps the default "TextColors".
    ColorsView(std::optional<panels::ColorModel> selectedColor, bool showNoneColor,
               std::optional<std::string> configFileName = std::nullopt);

    // Asked on every tap before a selection is allowed; unset allows. The no-colour cell is allowed
    // whatever it answers.
    std::function<bool()> canSelected;
    // The user's choice; nothing for the no-colour cell.
    std::function<void(const std::optional<panels::ColorModel>&)> hasSelectedColor;

    const std::optional<panels::ColorModel>& selectedColor() const { return m_selectedColor; }
    bool showNoneColor() const { return m_showNoneColor; }
    // The swatches in file order; empty when the file is missing or does not decode.
    const std::vector<panels::ColorModel>& colors() const { return m_colors; }
    const std::string& configFileName() const { return m_configFileName; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }

    // Reads the colours, then builds the collection view (once, on creation).
    virtual void setupUI();
    // Fills colors() from the colour file; a file that does not decode is logged and leaves them as
    // they are.
    void loadData();
    // Shows `color` as selected (scrolled to the middle) without reporting. A colour that no swatch
    // matches leaves the swatch selected before highlighted; nothing clears the highlight.
    void selectColor(std::optional<panels::ColorModel> color);

    // Data source and flow-layout delegate of the collection view.
    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, const ui::IndexPath&) override;
    std::optional<gfx::Size> sizeForItem(ui::CollectionView&, ui::CollectionViewLayout&,
                                         const ui::IndexPath&) override;
    bool shouldSelectItem(ui::CollectionView&, const ui::IndexPath&) override;
    void didSelectItem(ui::CollectionView&, const ui::IndexPath&) override;

    // The item sizes.
    static constexpr gfx::Size kNoneColorSize{30, 40};
    static constexpr gfx::Size kSeparatorSize{1, 10};
    static constexpr gfx::Size kColorSize{36, 40};
    static constexpr gfx::Size kPlaceholderSize{2, 40};

protected:
    void initialize() override;
    void layoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    // The entry of an item; null for the no-colour cell and the separator.
    const panels::ColorModel* entryForItem(int item) const;
    int firstColorItem() const { return m_showNoneColor ? 2 : 0; }

    std::optional<panels::ColorModel> m_selectedColor;
    bool m_showNoneColor{false};
    std::vector<panels::ColorModel> m_colors;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::string m_configFileName{"TextColors"};
};

} // namespace text
