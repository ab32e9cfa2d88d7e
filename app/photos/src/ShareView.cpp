/*
 * Shows the share targets as a horizontally scrolling row of cells, each an icon with a title, and
 * reports a tap through m_selectHandle. initialize fills m_dataSource once from order(), and the
 * item count, the cells and the selection all index that vector, so a tapped position leads to the
 * target drawn there. Titles are read at that moment and kept in the items.
 */
#include <photos/ShareView.h>

#include <foundation/BaseCell.h>
#include <foundation/ColorUtilities.h>
#include <foundation/ScreenFonts.h>
#include <foundation/ScreenMetrics.h>

#include <ui/CollectionView.h>
#include <ui/CollectionViewFlowLayout.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>

#include <gfx/Font.h>

#include <optional>

namespace photos {

namespace {

constexpr const char* kCellIdentifier = "ShareCell";

// One target: its icon, and its title under it, wider than the cell.
class ShareCell final : public foundation::BaseCell {
public:
    using foundation::BaseCell::BaseCell;

    void setData(std::optional<ShareView::Item> data) {
        // Without data the cell keeps what it showed before.
        if (!data)
            return;
        m_data = std::move(data);
        imageView()->setImage(ui::ImageAssets::named(m_data->imageName));
        titleLabel()->setText(m_data->title);
    }
    const std::optional<ShareView::Item>& data() const { return m_data; }

protected:
    void initialize() override {
        foundation::BaseCell::initialize();
        // The title is 80 wide and starts at -16 in a cell 48 wide, so it sticks out by 16 on both
        // sides; clipping in the cell or its content view would cut it off. Downwards it ends at
        // 52 + 26 = 78, the item height set by ShareView.
        setClipsToBounds(false);
        contentView()->setClipsToBounds(false);
        imageView()->setFrame({0, 0, 48, 48});
        titleLabel()->setFrame({-16, 52, 80, 26});
        titleLabel()->setFont(foundation::ScreenFonts::medium(14));
        titleLabel()->setNumberOfLines(2);
        titleLabel()->setAdjustsFontSizeToFitWidth(true);
        titleLabel()->setTextColor(foundation::ColorUtilities::text1());
        titleLabel()->setTextAlignment(gfx::TextAlignment::Center);
    }

private:
    std::optional<ShareView::Item> m_data;
};

} // namespace

// Here print comes before email, the reverse of ShareToolsView. Each item carries its own type, so
// reordering this list cannot send a tap to the wrong target.
const std::vector<SharePlatformType>& ShareView::order() {
    using enum SharePlatformType;
    static const std::vector<SharePlatformType> types{other,     instagram, whatsApp, facebook,
                                                      messenger, twitter,   print,    email};
    return types;
}

void ShareView::initialize() {
    ui::View::initialize();
    auto layout = ui::make<ui::CollectionViewFlowLayout>();
    layout->setScrollDirection(ui::CollectionViewFlowLayout::ScrollDirection::Horizontal);
    layout->setItemSize({48, 78});
    // Four and a half targets across the screen.
    const double spacing = (foundation::screenWidth() - 16 - 192 - 24) * 0.25;
    // The sum takes off the left inset of 16, four cells of 48 and half a cell of 24, and shares
    // the rest among four gaps. For a screen 375 wide that is 143 / 4 = 35.75.
    layout->setMinimumInteritemSpacing(spacing);
    layout->setMinimumLineSpacing(spacing);
    m_collectionView = ui::make<ui::CollectionView>(bounds(), layout);
    m_collectionView->setContentInset({0, 16, 0, 16});
    m_collectionView->setShowsHorizontalScrollIndicator(false);
    m_collectionView->setShowsVerticalScrollIndicator(false);
    m_collectionView->setBackgroundColor(gfx::Color::clear());
    m_collectionView->registerCellClass<ShareCell>(kCellIdentifier);
    for (auto type : order())
        m_dataSource.push_back({shareTitle(type), imageName(type), type});
    // This view holds the collection view, so the references back are weak to avoid an ownership
    // cycle.
    m_collectionView->setDataSource(weakAs<ShareView>());
    m_collectionView->setDelegate(weakAs<ShareView>());
    addSubview(m_collectionView);
}

int ShareView::numberOfItemsInSection(ui::CollectionView&, int) {
    return static_cast<int>(m_dataSource.size());
}

std::shared_ptr<ui::CollectionViewCell> ShareView::cellForItem(ui::CollectionView& view,
                                                               const ui::IndexPath& path) {
    auto cell = view.dequeueReusableCell(kCellIdentifier, path);
    // A cell of another class or a position outside the list is returned as dequeued, with no data
    // set.
    if (auto* share = dynamic_cast<ShareCell*>(cell.get());
        share && path.item >= 0 && path.item < static_cast<int>(m_dataSource.size()))
        share->setData(m_dataSource[path.item]);
    return cell;
}

void ShareView::didSelectItem(ui::CollectionView&, const ui::IndexPath& path) {
    if (path.item < 0 || path.item >= static_cast<int>(m_dataSource.size()) || !m_selectHandle)
        return;
    m_selectHandle(m_dataSource[path.item].type);
}

} // namespace photos
