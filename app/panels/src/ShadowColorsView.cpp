/*
 * Shows a horizontal strip with a "none" item, a separator, an eyedropper item and a palette read
 * from a bundled JSON file. The selection lives in two fields: selectedColor for a palette entry
 * and m_colorFromPicker for a free colour; with both empty, "none" wears the ring. Taps and
 * setDefaultColor change these fields and then reload the collection view, and cellForItem derives
 * each cell's look from them.
 */
#include <panels/ShadowColorsView.h>

#include <panels/RgbHexString.h>
#include <panels/ShadowColorCell.h>
#include <panels/SwatchFlowLayout.h>

#include <foundation/ColorUtilities.h>

#include <ui/CollectionView.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/Transaction.h>

#include <core/Bundle.h>
#include <core/FileManager.h>
#include <core/Json.h>
#include <core/Logger.h>

#include <gfx/Image.h>

#include <algorithm>

namespace panels {

namespace {

constexpr const char* kCellIdentifier = "cell";
constexpr gfx::Size kSwatchSize{36, 36};
constexpr gfx::Size kSeparatorSize{1, 10};
constexpr double kInteritemSpacing = 4;
constexpr gfx::EdgeInsets kContentInset{4, 16, 4, 16};
// Icons on swatches brighter than this are drawn dark.
constexpr double kBrightSwatch = 0.6;

gfx::Color idleSwatchColor() {
    return gfx::Color::grey(0.96);
}

// An entry without the flag counts as an ordinary colour.
bool isPlaceholder(const ColorModel& entry) {
    return entry.isPlaceholder.value_or(false);
}

// Brightness in the hue-saturation-brightness model.
double brightness(const gfx::Color& color) {
    const auto c = color.components();
    // The largest component decides, so pure blue scores 1 and gets a dark icon.
    return std::max({c.red, c.green, c.blue});
}

} // namespace

void ShadowColorsView::initialize() {
    ui::View::initialize();
    setup();
}

void ShadowColorsView::setup() {
    // Loaded before the collection view exists, so its first item count already includes the
    // palette.
    loadData();
    setBackgroundColor(gfx::Color::clear());
    auto layout = ui::make<SwatchFlowLayout>();
    layout->setScrollDirection(ui::CollectionViewFlowLayout::ScrollDirection::Horizontal);
    layout->setMinimumInteritemSpacing(kInteritemSpacing);
    // Placeholders keep their slot but show nothing.
    layout->isHiddenItem = [weak = weakAs<ShadowColorsView>()](const ui::IndexPath& indexPath) {
        // Captured weakly because this view holds the collection view, which uses the layout; a
        // strong capture would close a cycle. Fixed items have no entry and are therefore not
        // hidden.
        auto self = weak.lock();
        const ColorModel* entry = self ? self->entryForItem(indexPath.item) : nullptr;
        return entry && isPlaceholder(*entry);
    };
    m_collectionView = ui::make<ui::CollectionView>(bounds(), layout);
    m_collectionView->setContentInset(kContentInset);
    // Starts scrolled back by the inset, so the first item sits 16 points from the left edge
    // rather than against it.
    m_collectionView->setContentOffset({-kContentInset.left, -kContentInset.top});
    m_collectionView->registerCellClass<ShadowColorCell>(kCellIdentifier);
    m_collectionView->setDataSource(weakAs<ShadowColorsView>());
    m_collectionView->setDelegate(weakAs<ShadowColorsView>());
    m_collectionView->setShowsHorizontalScrollIndicator(false);
    m_collectionView->setBackgroundColor(gfx::Color::clear());
    addSubview(m_collectionView);
}

// When the file is missing, unreadable or fails to decode, colors keeps its previous value; with
// an empty palette the strip still offers its fixed items.
void ShadowColorsView::loadData() {
    const auto file = core::Bundle::main().path("shadow_color", "json");
    if (!file)
        return;
    const auto data = core::FileManager::readFile(*file);
    if (!data)
        return;
    try {
        colors = core::json::decode<std::vector<ColorModel>>(core::json::parseDocument(*data));
    } catch (const core::json::DecodeError& error) {
        core::Logger::log(core::LogLevel::Debug, error.what(), __FILE__, "loadData()", __LINE__);
    }
}

// Maps an item number to its palette entry: kFirstColorItem gives colors[0], while fixed items and
// numbers past the end give null. The pointer leads into colors and is valid only until that
// vector changes.
const ColorModel* ShadowColorsView::entryForItem(int item) const {
    const int index = item - kFirstColorItem;
    if (index < 0 || index >= static_cast<int>(colors.size()))
        return nullptr;
    return &colors[static_cast<size_t>(index)];
}

void ShadowColorsView::scrollToCenter(int item) {
    if (item < m_collectionView->numberOfItems(0))
        m_collectionView->scrollToItem({0, item}, ui::CollectionView::CenteredHorizontally, false);
}

// Leaves selectedColor alone, since tapping the eyedropper item has already cleared it.
void ShadowColorsView::setColorFromPicker(std::optional<gfx::Color> color) {
    m_colorFromPicker = std::move(color);
    refreshPickerCell();
}

void ShadowColorsView::refreshPickerCell() {
    // "None" loses its ring too once the eyedropper has a colour, so every swatch is drawn again.
    if (m_collectionView)
        m_collectionView->reloadData();
}

// Selects the swatch for a given colour and scrolls to it. Without a colour it only stores the
// empty value and keeps the current selection.
void ShadowColorsView::setDefaultColor(std::optional<gfx::Color> color) {
    m_defaultColor = std::move(color);
    if (!m_defaultColor)
        return;
    int item = kNoneItem;
    // The clear colour stands for "none", so both selection fields are emptied.
    if (*m_defaultColor == gfx::Color::clear()) {
        selectedColor.reset();
        m_colorFromPicker.reset();
    } else {
        // Exact text: only entries written as "#" and six upper-case digits can match.
        const std::string hex = rgbHexString(*m_defaultColor);
        // With duplicate entries the first match wins, and only the first hex of an entry is
        // compared.
        const auto found = std::find_if(colors.begin(), colors.end(), [&](const ColorModel& entry) {
            return entry.hexs && !entry.hexs->empty() && entry.hexs->front() == hex;
        });
        if (found != colors.end()) {
            selectedColor = *found;
            m_colorFromPicker.reset();
            item = kFirstColorItem + static_cast<int>(found - colors.begin());
        } else {
            // A colour outside the palette is shown as if the eyedropper had delivered it.
            selectedColor.reset();
            m_colorFromPicker = m_defaultColor;
            item = kPickerItem;
        }
    }
    m_collectionView->reloadData();
    // Brings the item positions up to date after the reload, before one of them is scrolled to.
    m_collectionView->layoutIfNeeded();
    scrollToCenter(item);
}

void ShadowColorsView::layoutSubviews() {
    ui::View::layoutSubviews();
    m_collectionView->setFrame(bounds());
    // Each layout pass centres the selected palette swatch again. With "none" or an eyedropper
    // colour the scroll position is left as it is.
    if (!selectedColor)
        return;
    for (size_t i = 0; i < colors.size(); ++i) {
        if (colors[i].isSameColor(*selectedColor)) {
            m_collectionView->layoutIfNeeded();
            scrollToCenter(kFirstColorItem + static_cast<int>(i));
            return;
        }
    }
}

int ShadowColorsView::numberOfItemsInSection(ui::CollectionView&, int) {
    return static_cast<int>(colors.size()) + kFirstColorItem;
}

std::shared_ptr<ui::CollectionViewCell> ShadowColorsView::cellForItem(ui::CollectionView& collectionView,
                                                                      const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<ShadowColorCell>(
        collectionView.dequeueReusableCell(kCellIdentifier, indexPath));
    if (!cell)
        return cell;
    auto& image = *cell->imageView();
    auto& swatch = *cell->colorLayer();
    // A reused cell may have shown a different kind of item, so every case sets the image, the
    // fill and hasSelected. Hidden state and tint are reset up front because only some cases
    // change them.
    ui::Transaction::withoutActions([&] {
        cell->setHidden(false);
        image.setTintColor(std::nullopt);
        switch (indexPath.item) {
        case kNoneItem:
            image.setImage(ui::ImageAssets::named("edit_text_color_none"));
            swatch.setBackgroundColor(idleSwatchColor());
            cell->hasSelected = !selectedColor && !m_colorFromPicker;
            break;
        case kSeparatorItem:
            image.setImage(nullptr);
            swatch.setBackgroundColor(idleSwatchColor());
            cell->hasSelected = false;
            break;
        case kPickerItem: {
            auto icon = ui::ImageAssets::named("edit_bg_absorption");
            image.setImage(icon ? icon->withRenderingMode(gfx::Image::RenderingMode::AlwaysTemplate)
                                : nullptr);
            // With no colour picked the fill is the 0.96 grey, which is above 0.6, so the icon is
            // dark.
            const gfx::Color fill = m_colorFromPicker.value_or(idleSwatchColor());
            swatch.setBackgroundColor(fill);
            image.setTintColor(brightness(fill) > kBrightSwatch ? foundation::ColorUtilities::black1()
                                                                : gfx::Color::white());
            // The eyedropper never shows the ring.
            cell->hasSelected = false;
            break;
        }
        default: {
            const ColorModel* entry = entryForItem(indexPath.item);
            cell->setHidden(entry && isPlaceholder(*entry));
            image.setImage(nullptr);
            const bool hasHex = entry && entry->hexs && !entry->hexs->empty();
            swatch.setBackgroundColor(hasHex ? foundation::ColorUtilities::fromHex(entry->hexs->front())
                                             : gfx::Color::clear());
            cell->hasSelected = entry && selectedColor && entry->isSameColor(*selectedColor);
            break;
        }
        }
        // The cases above only set the flag; this call turns it into the ring and gap colours.
        cell->updateSelectionBorder();
    });
    return cell;
}

std::optional<gfx::Size> ShadowColorsView::sizeForItem(ui::CollectionView&, ui::CollectionViewLayout&,
                                                       const ui::IndexPath& indexPath) {
    return indexPath.item == kSeparatorItem ? kSeparatorSize : kSwatchSize;
}

bool ShadowColorsView::shouldSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    return indexPath.item != kSeparatorItem;
}

void ShadowColorsView::didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
    // Keeps this view alive to the end of the method, since a callback may drop the last other
    // reference to it.
    auto self = sharedAs<ShadowColorsView>();
    switch (indexPath.item) {
    case kNoneItem:
        // Both fields are cleared before the callbacks run, so code that reads the view from there
        // sees the new state.
        selectedColor.reset();
        m_colorFromPicker.reset();
        if (hasSelectedColor)
            hasSelectedColor(std::nullopt);
        if (removeColorPicker)
            removeColorPicker();
        break;
    case kSeparatorItem:
        return;
    case kPickerItem:
        // The swatch keeps its colour until the eyedropper delivers one.
        selectedColor.reset();
        // Until a colour arrives, and if none was picked before, both fields are empty and the
        // ring sits on "none".
        if (shouldShowColorPicker)
            shouldShowColorPicker();
        break;
    default: {
        const ColorModel* entry = entryForItem(indexPath.item);
        if (!entry)
            return;
        // A copy, because a callback may change colors and leave the entry pointer dangling.
        const ColorModel chosen = *entry;
        // Runs before the reset below, so a colour delivered through setColorFromPicker during
        // this call does not outlast the choice.
        if (removeColorPicker)
            removeColorPicker();
        m_colorFromPicker.reset();
        selectedColor = chosen;
        if (hasSelectedColor)
            hasSelectedColor(chosen);
        break;
    }
    }
    // Moves the ring by redrawing the cells; taps on the separator or on an item without an entry
    // have returned earlier.
    collectionView.reloadData();
}

} // namespace panels
