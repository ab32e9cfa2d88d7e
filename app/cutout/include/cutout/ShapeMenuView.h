#pragma once

#include <cutout/SVGDocument.h>

#include <materials/Shape/CutoutShapeItemModel.h>
#include <materials/Shape/CutoutShapeModel.h>

#include <ui/CollectionViewDataSource.h>
#include <ui/CollectionViewDelegateFlowLayout.h>
#include <ui/View.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {
class BaseButton;
}
namespace ui {
class CollectionView;
}

namespace cutout {

class ShapeTitleView;

// The shape picker of the shape cutout: category tabs over a sideways row of shapes, with a no-shape
// button at its start. It loads the shape list (the downloaded copy, else the built-in one) and starts
// a download of the current list for the next menu; shapes without a file fetch their picture, which
// then becomes their file. Main thread only.
class ShapeMenuView : public ui::View,
                      public ui::CollectionViewDelegateFlowLayout,
                      public ui::CollectionViewDataSource {
public:
    using ui::View::View;

    // Called with the chosen shape's document, or none for the no-shape button (and for a shape whose
    // file does not open). A shape's document is opened off the main queue, so it comes a little after
    // the choice, and only when no other choice came meanwhile.
    std::function<void(std::optional<SVGDocument>)> selectShapeHandle;

    const std::optional<materials::CutoutShapeModel>& data() const { return m_data; }
    const std::optional<materials::CutoutShapeItemModel>& selectShape() const { return m_selectShape; }
    // Counts the choices made (of a shape with a file, or of no shape): the handler's call for a choice
    // comes while this is still its count.
    std::uint64_t choices() const { return m_choices; }
    // Whether the last choice is a shape whose document is still being opened.
    bool opening() const { return m_handed != m_choices; }

    // Chooses the first shape with `packageID` from code; with `notify`, as if the user had tapped it
    // (without asking whether it may be chosen). Nothing happens when no shape has that id.
    void selectItem(std::string_view packageID, bool notify);
    void noneAction();

    ShapeTitleView& titleView();
    ui::CollectionView& collectionView();
    ui::View& leftView();
    foundation::BaseButton& noneButton();
    ui::View& noneSelectView();
    ui::View& noneSelectInnerView();

    // Collection view contract of the grid.
    int numberOfSections(ui::CollectionView&) override;
    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, const ui::IndexPath&) override;
    std::optional<gfx::EdgeInsets> insetForSection(ui::CollectionView&, ui::CollectionViewLayout&,
                                                   int section) override;
    bool shouldSelectItem(ui::CollectionView&, const ui::IndexPath&) override;
    void didSelectItem(ui::CollectionView&, const ui::IndexPath&) override;

    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

protected:
    void initialize() override;

private:
    // Starts the list download and reads the list there is now.
    static std::optional<materials::CutoutShapeModel> loadShapeList();
    const materials::CutoutShapeItemModel& itemAt(const ui::IndexPath& indexPath) const;
    void scrollToCategory(int index);

    std::optional<materials::CutoutShapeModel> m_data;
    std::optional<materials::CutoutShapeItemModel> m_selectShape;
    std::uint64_t m_choices{0};
    // The choice last handed to selectShapeHandle.
    std::uint64_t m_handed{0};
    std::shared_ptr<ShapeTitleView> m_titleView;
    std::shared_ptr<ui::View> m_leftView;
    std::shared_ptr<foundation::BaseButton> m_noneButton;
    std::shared_ptr<ui::View> m_noneSelectInnerView;
    std::shared_ptr<ui::View> m_noneSelectView;
    std::shared_ptr<ui::CollectionView> m_collectionView;
};

} // namespace cutout
