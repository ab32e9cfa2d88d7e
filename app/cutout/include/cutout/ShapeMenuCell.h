#pragma once

#include <materials/Shape/CutoutShapeItemModel.h>

#include <ui/CollectionViewCell.h>

#include <core/DispatchQueue.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace gfx {
class Image;
}
namespace ui {
class ImageView;
class View;
} // namespace ui

namespace cutout {

// One shape of the shape menu: its picture drawn white on grey, a download badge until the shape has
// been chosen once with its file present, and a ring while selected. A shape without file has its
// picture fetched from the resource host; the fetched file becomes the shape's file. A fetched picture
// is checked on iconQueue(), a stored one drawn on drawingQueue(); the latest asked is shown when it
// arrives. Main thread only.
class ShapeMenuCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;

    const std::optional<materials::CutoutShapeItemModel>& data() const { return m_data; }
    // Shows the shape (and fetches its picture when it has no file); none changes nothing.
    void setData(std::optional<materials::CutoutShapeItemModel> data);

    ui::ImageView& contenImageView();
    ui::ImageView& downloadImageView();
    ui::View& seletedView();
    ui::View& selectedInnerView();

    void setSelected(bool selected) override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

    // Fetches a shape's picture and, when it is a usable SVG, keeps it as the shape's file. `shown` runs
    // on the main queue with the picture once the file is there. A failure is logged once and leaves no
    // file (and nothing cached, so that a later try fetches again).
    static void fetch(const materials::CutoutShapeItemModel& item,
                      std::function<void(std::shared_ptr<gfx::Image>)> shown);

    // Where shape pictures from the store or the network are checked and documents opened: never the main
    // queue, as a picture may take up to a second. One queue, so that they arrive in the order asked.
    static core::DispatchQueue iconQueue();
    // Where a stored shape's picture is drawn: two queues, taken in turn, so that a menu's icons are drawn
    // two at a time (each drawing process draws one at a time).
    static core::DispatchQueue drawingQueue();

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    void updateBadge();

    std::optional<materials::CutoutShapeItemModel> m_data;
    // Counts the pictures asked for: only the latest one asked is shown.
    std::uint64_t m_picturesAsked{0};
    std::shared_ptr<ui::ImageView> m_contenImageView;
    std::shared_ptr<ui::ImageView> m_downloadImageView;
    std::shared_ptr<ui::View> m_selectedInnerView;
    std::shared_ptr<ui::View> m_seletedView;
};

} // namespace cutout
