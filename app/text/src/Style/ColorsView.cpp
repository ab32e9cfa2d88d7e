/*
 * Shows a horizontal strip of colour swatches read from a bundled JSON file, optionally led by a
 * "none" item and a separator. Setup loads the colours first and then builds the collection view,
 * which asks back for counts, cells and sizes. Items are numbered with the leading ones included,
 * so entryForItem translates an item into a colour. The choice lives in m_selectedColor, apart
 * from the collection view's own selection, and layout passes apply it again. A tap is first
 * vetted by shouldSelectItem, then stored and reported by didSelectItem.
 */
#include <text/Style/ColorsView.h>

#include <text/Style/TextColorCell.h>

#include <panels/SwatchFlowLayout.h>

#include <foundation/ColorUtilities.h>

#include <ui/CollectionView.h>
#include <ui/GradientLayer.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Transaction.h>

#include <core/Bundle.h>
#include <core/FileManager.h>
#include <core/Json.h>
#include <core/Logger.h>

#include <algorithm>
#include <cctype>

namespace text {

namespace {

constexpr const char* kCellIdentifier = "cell";
constexpr const char* kCellInterface = "TextColorCell";
constexpr const char* kNoneColorImage = "edit_text_color_none";
constexpr double kInteritemSpacing = 6;
constexpr gfx::EdgeInsets kContentInset{4, 16, 4, 16};
constexpr int kNoneColorItem = 0;
constexpr int kSeparatorItem = 1;

// The lambda takes an unsigned char because toupper is undefined for negative values, which a
// plain char can hold.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Ignores letter case, so "#ffcc00" equals "#FFCC00". Lists of different lengths are unequal, as
// both ends are passed to std::equal.
bool sameHexs(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const std::string& x, const std::string& y) { return upper(x) == upper(y); });
}

// A solid swatch stands for its colour whatever direction a caller gives it; a gradient only in the
// same direction.
bool matches(const panels::ColorModel& entry, const panels::ColorModel& color) {
    if (entry.hexs && entry.hexs->size() == 1)
        return color.hexs && sameHexs(*entry.hexs, *color.hexs);
    return entry.isSameColor(color);
}

bool isPlaceholder(const panels::ColorModel& entry) {
    return entry.isPlaceholder.value_or(false);
}

} // namespace

ColorsView::ColorsView() = default;

ColorsView::ColorsView(const gfx::Rect& frame) : ui::View(frame) {}

ColorsView::ColorsView(std::optional<panels::ColorModel> selectedColor, bool showNoneColor,
                       std::optional<std::string> configFileName)
    : m_selectedColor(std::move(selectedColor)), m_showNoneColor(showNoneColor) {
    if (configFileName)
        m_configFileName = std::move(*configFileName);
}

void ColorsView::initialize() {
    ui::View::initialize();
    setupUI();
}

void ColorsView::setupUI() {
    loadData();
    setBackgroundColor(gfx::Color::clear());

    auto layout = ui::make<panels::SwatchFlowLayout>();
    layout->setScrollDirection(ui::CollectionViewFlowLayout::ScrollDirection::Horizontal);
    layout->setMinimumInteritemSpacing(kInteritemSpacing);
    // Rows are measured against the full height: keep them to the room between the insets, one swatch
    // each.
    layout->setSectionInset({0, 0, kContentInset.vertical(), 0});
    // The view holds the collection view built on this layout, so a strong capture would tie them
    // in a cycle. The "none" item and the separator have no entry and count as shown.
    layout->isHiddenItem = [weak = weakAs<ColorsView>()](const ui::IndexPath& indexPath) {
        auto self = weak.lock();
        const panels::ColorModel* entry = self ? self->entryForItem(indexPath.item) : nullptr;
        return entry && isPlaceholder(*entry);
    };

    m_collectionView = ui::make<ui::CollectionView>(bounds(), layout);
    m_collectionView->setBackgroundColor(gfx::Color::clear());
    m_collectionView->setShowsHorizontalScrollIndicator(false);
    m_collectionView->setContentInset(kContentInset);
    // Starts at -16, -4, so that the first item rests inside the insets rather than against the
    // edge.
    m_collectionView->setContentOffset({-kContentInset.left, -kContentInset.top});
    m_collectionView->registerCellInterface(kCellInterface, kCellIdentifier);
    m_collectionView->setDataSource(weakAs<ColorsView>());
    m_collectionView->setDelegate(weakAs<ColorsView>());
    addSubview(m_collectionView);
}

// When the file is missing or unreadable, or decoding fails, m_colors stays as it was: the
// assignment runs only after a complete decode. The strip then still offers its leading items.
void ColorsView::loadData() {
    const auto file = core::Bundle::main().path(m_configFileName, "json");
    if (!file)
        return;
    const auto data = core::FileManager::readFile(*file);
    if (!data)
        return;
    try {
        m_colors = core::json::decode<std::vector<panels::ColorModel>>(core::json::parseDocument(*data));
    } catch (const core::json::DecodeError& error) {
        core::Logger::log(core::LogLevel::Error, error.what(), __FILE__, "loadData()", __LINE__);
    }
}

// With two leading items, item 5 is m_colors[3], while items 0 and 1 give a negative index and so
// null, as does an item past the end. The pointer goes into m_colors and holds only while that
// vector is unchanged.
const panels::ColorModel* ColorsView::entryForItem(int item) const {
    const int index = item - firstColorItem();
    if (index < 0 || index >= static_cast<int>(m_colors.size()))
        return nullptr;
    return &m_colors[static_cast<size_t>(index)];
}

// Needs the collection view, so it can run only after setupUI. The first matching entry wins when
// the list holds duplicates. A colour without a match is still remembered, but the collection
// view's selection is left alone.
void ColorsView::selectColor(std::optional<panels::ColorModel> color) {
    m_selectedColor = std::move(color);
    if (!m_selectedColor) {
        const auto selected = m_collectionView->indexPathsForSelectedItems();
        if (!selected.empty())
            m_collectionView->deselectItem(selected.front(), false);
        return;
    }
    for (size_t i = 0; i < m_colors.size(); ++i) {
        // A placeholder is a gap, never a colour on show.
        if (isPlaceholder(m_colors[i]) || !matches(m_colors[i], *m_selectedColor))
            continue;
        m_collectionView->selectItem(ui::IndexPath{0, static_cast<int>(i) + firstColorItem()}, true,
                                     ui::CollectionView::CenteredHorizontally);
        return;
    }
}

void ColorsView::layoutSubviews() {
    ui::View::layoutSubviews();
    m_collectionView->setFrame(bounds());
    // The parameter is taken by value, so the member is copied before it is assigned back to
    // itself. A pass with a matching colour also asks for its swatch to be centred again.
    selectColor(m_selectedColor);
}

void ColorsView::traitCollectionDidChange(const ui::TraitCollection& previous) {
    ui::View::traitCollectionDidChange(previous);
    if (previous.userInterfaceStyle == traitCollection().userInterfaceStyle)
        return;
    // White swatches get or lose their border; reloading drops the selection, which the next layout
    // pass puts back.
    m_collectionView->reloadData();
    setNeedsLayout();
}

int ColorsView::numberOfItemsInSection(ui::CollectionView&, int) {
    return static_cast<int>(m_colors.size()) + firstColorItem();
}

// Cells are reused, so each path sets the colours, background, border, visibility and touch
// handling anew; a property left out would keep the look of the item shown before.
std::shared_ptr<ui::CollectionViewCell> ColorsView::cellForItem(ui::CollectionView& collectionView,
                                                                const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<TextColorCell>(
        collectionView.dequeueReusableCell(kCellIdentifier, indexPath));
    if (!cell)
        return cell;
    const auto selectedItems = collectionView.indexPathsForSelectedItems();
    const bool selected =
        std::find(selectedItems.begin(), selectedItems.end(), indexPath) != selectedItems.end();
    const auto image = cell->imageView.lock();
    const auto& swatch = cell->gradientLayer();

    const int item = indexPath.item;
    if (m_showNoneColor && item <= kSeparatorItem) {
        // The swatch is a layer, whose changes would otherwise animate from the reused cell's old
        // colours.
        ui::Transaction::withoutActions([&] {
            swatch->setColors({});
            swatch->setBackgroundColor(gfx::Color::grey(0.96));
        });
        cell->setShowDefaultBoard(false);
        if (image) {
            // The separator goes through here too: it keeps the grey swatch but gets no image and
            // takes no touches.
            image->setHidden(item != kNoneColorItem);
            image->setImage(item == kNoneColorItem ? ui::ImageAssets::named(kNoneColorImage) : nullptr);
        }
        cell->setHidden(false);
        cell->setUserInteractionEnabled(item == kNoneColorItem);
        cell->setSelected(selected);
        return cell;
    }

    const panels::ColorModel* entry = entryForItem(item);
    if (image)
        image->setHidden(true);
    cell->setHidden(entry && isPlaceholder(*entry));
    cell->setUserInteractionEnabled(true);
    const bool dark = traitCollection().userInterfaceStyle == gfx::UserInterfaceStyle::Dark;
    ui::Transaction::begin();
    ui::Transaction::setDisableActions(true);
    // The conditional yields a new vector in both cases, and the reference keeps it alive to the
    // end of the function. A missing entry and an entry without hexs both give an empty list and
    // end in the clear branch.
    const auto& hexs = entry && entry->hexs ? *entry->hexs : std::vector<std::string>{};
    if (hexs.size() == 1) {
        swatch->setColors({});
        swatch->setBackgroundColor(foundation::ColorUtilities::fromHex(hexs.front()));
        // White needs a border only against the light style. The test is on the text of the hex,
        // so "#ffffff" passes but a shorter spelling would not.
        cell->setShowDefaultBoard(upper(hexs.front()) == "#FFFFFF" && !dark);
    } else if (hexs.size() > 1) {
        std::vector<gfx::Color> stops;
        for (const auto& hex : hexs)
            stops.push_back(foundation::ColorUtilities::fromHex(hex));
        // The entry cannot be null here, since only an existing one yields hexs.
        const auto [start, end] = entry->gradientPoints();
        swatch->setColors(std::move(stops));
        swatch->setStartPoint(start);
        swatch->setEndPoint(end);
        swatch->setBackgroundColor(gfx::Color::clear());
        cell->setShowDefaultBoard(false);
    } else {
        // Nothing to paint: a clear swatch (also on a reused cell).
        swatch->setColors({});
        swatch->setBackgroundColor(gfx::Color::clear());
        cell->setShowDefaultBoard(false);
    }
    cell->setSelected(selected);
    ui::Transaction::commit();
    return cell;
}

std::optional<gfx::Size> ColorsView::sizeForItem(ui::CollectionView&, ui::CollectionViewLayout&,
                                                 const ui::IndexPath& indexPath) {
    if (m_showNoneColor && indexPath.item == kNoneColorItem)
        return kNoneColorSize;
    if (m_showNoneColor && indexPath.item == kSeparatorItem)
        return kSeparatorSize;
    const panels::ColorModel* entry = entryForItem(indexPath.item);
    // An item without an entry gets the ordinary swatch size.
    return entry && isPlaceholder(*entry) ? kPlaceholderSize : kColorSize;
}

bool ColorsView::shouldSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    // The separator and the gaps take no touches.
    if (m_showNoneColor && indexPath.item == kSeparatorItem)
        return false;
    const panels::ColorModel* entry = entryForItem(indexPath.item);
    if (entry && isPlaceholder(*entry))
        return false;
    // Holds the view for the length of the call, since canSelected runs outside code that may drop
    // its last other owner.
    auto self = sharedAs<ColorsView>();
    const bool allowed = canSelected ? canSelected() : true;
    // "None" can be chosen even when canSelected refuses; the callback has still been run by then,
    // so its side effects happen for this item as well.
    if (m_showNoneColor && indexPath.item == kNoneColorItem)
        return true;
    return allowed && entry;
}

void ColorsView::didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
    // The strong reference keeps the view alive through hasSelectedColor, after which the "none"
    // branch still returns to the collection view.
    auto self = sharedAs<ColorsView>();
    if (m_showNoneColor && indexPath.item == kNoneColorItem) {
        // The choice is stored before the callback runs, so the view already holds the new state
        // if the callback comes back to it.
        m_selectedColor.reset();
        if (hasSelectedColor)
            hasSelectedColor(std::nullopt);
        // No cell stays highlighted for "none".
        collectionView.deselectItem(indexPath, false);
        return;
    }
    const panels::ColorModel* entry = entryForItem(indexPath.item);
    if (!entry || isPlaceholder(*entry))
        return;
    // A copy, so that what the callback receives does not depend on m_colors staying unchanged.
    const panels::ColorModel chosen = *entry;
    m_selectedColor = chosen;
    if (hasSelectedColor)
        hasSelectedColor(chosen);
}

} // namespace text
