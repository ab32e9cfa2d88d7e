/*
 * Shows a horizontal strip of text looks and reports the one the user picks. The presets are read
 * from a bundled JSON file into m_dataArray. Items 0 and 1 are fixed, a plain choice and a
 * separator, so preset n sits at item n + 2, and the count, the cells and the selection rely on
 * that offset. The collection view asks this view for cells and sizes, and a tap passes
 * shouldSelectItem before didSelectItem hands a style to hasSelectedTextStyle.
 */
#include <text/Style/InnerTextStyleView.h>

#include <text/Style/InnerTextStyleCell.h>

#include <panels/SwatchFlowLayout.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ScreenFonts.h>

#include <ui/CollectionView.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>

#include <core/Bundle.h>
#include <core/FileManager.h>
#include <core/Logger.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

namespace text {

namespace {

constexpr const char* kCellIdentifier = "cell";
constexpr const char* kCellInterface = "InnerTextStyleCell";
constexpr const char* kPlainImage = "edit_text_color_none";
constexpr double kInteritemSpacing = 8;
constexpr gfx::EdgeInsets kContentInset{20, 16, 20, 16};
constexpr gfx::Size kPlainSize{30, 40};
constexpr gfx::Size kSeparatorSize{1, 10};
constexpr gfx::Size kPresetSize{36, 40};
constexpr int kPlainItem = 0;
constexpr int kSeparatorItem = 1;
constexpr int kFirstPresetItem = 2;
// A negative stroke fills and strokes the glyph.
constexpr double kStrokeScale = -10;
constexpr double kShadowOffsetScale = 12;
constexpr double kPreviewFontSize = 26;

} // namespace

void InnerTextStyleView::initialize() {
    ui::View::initialize();
    setBackgroundColor(gfx::Color::clear());
    auto layout = ui::make<panels::SwatchFlowLayout>();
    layout->setScrollDirection(ui::CollectionViewFlowLayout::ScrollDirection::Horizontal);
    layout->setMinimumInteritemSpacing(kInteritemSpacing);
    // Rows are measured against the full height: keep them to the room between the insets, one swatch
    // each.
    layout->setSectionInset({0, 0, kContentInset.vertical(), 0});
    m_collectionView = ui::make<ui::CollectionView>(bounds(), layout);
    m_collectionView->setBackgroundColor(gfx::Color::clear());
    m_collectionView->setShowsHorizontalScrollIndicator(false);
    m_collectionView->setContentInset(kContentInset);
    // Starts at (-16, -20), so that the first swatch shows with its inset instead of touching the
    // edge.
    m_collectionView->setContentOffset({-kContentInset.left, -kContentInset.top});
    m_collectionView->registerCellInterface(kCellInterface, kCellIdentifier);
    // Weak links, as this view already owns the collection view; strong ones back would keep both
    // alive.
    m_collectionView->setDataSource(weakAs<InnerTextStyleView>());
    m_collectionView->setDelegate(weakAs<InnerTextStyleView>());
    addSubview(m_collectionView);
    // Comes last because loadData reloads the collection view, which must exist by then with its
    // cell registered.
    loadData();
}

void InnerTextStyleView::loadData() {
    const auto file = core::Bundle::main().path("InnerTextStyle", "json");
    // On the first load, a missing or unreadable file leaves just the plain item and the
    // separator.
    if (!file)
        return;
    const auto data = core::FileManager::readFile(*file);
    if (!data)
        return;
    // A decoding error is logged and leaves no presets, and the reload below still runs.
    try {
        m_dataArray = core::json::decode<std::vector<InnerTextStyleModel>>(core::json::parseDocument(*data));
    } catch (const core::json::DecodeError& error) {
        core::Logger::error(std::string("InnerTextStyle.json: ") + error.what());
        m_dataArray.clear();
    }
    m_collectionView->reloadData();
}

void InnerTextStyleView::layoutSubviews() {
    ui::View::layoutSubviews();
    m_collectionView->setFrame(bounds());
}

gfx::AttributedString InnerTextStyleView::preview(const InnerTextStyleModel& style, bool withShadow) {
    gfx::TextAttributes attributes;
    if (style.textColor)
        attributes.foregroundColor = foundation::ColorUtilities::fromHex(*style.textColor);
    // An outline needs both its colour and its width. A width of 0.3 becomes a stroke of 0.3 × -10
    // = -3.
    if (style.outlineColor && style.outlineWidth) {
        attributes.strokeWidth = *style.outlineWidth * kStrokeScale;
        attributes.strokeColor = foundation::ColorUtilities::fromHex(*style.outlineColor);
    }
    // A shadow needs all three of its values. The offset is scaled, so 0.25 gives 0.25 × 12 = 3,
    // while the blur is passed on as it is.
    if (withShadow && style.shadowColor && style.shadowOffsetY && style.shadowBlur)
        attributes.shadow =
            gfx::TextShadow{gfx::Size{0, *style.shadowOffsetY * kShadowOffsetScale}, *style.shadowBlur,
                            foundation::ColorUtilities::fromHex(*style.shadowColor)};
    attributes.font = foundation::ScreenFonts::bold(kPreviewFontSize);
    return gfx::AttributedString("T", attributes);
}

int InnerTextStyleView::numberOfItemsInSection(ui::CollectionView&, int) {
    return static_cast<int>(m_dataArray.size()) + kFirstPresetItem;
}

std::shared_ptr<ui::CollectionViewCell> InnerTextStyleView::cellForItem(ui::CollectionView& collectionView,
                                                                        const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<InnerTextStyleCell>(
        collectionView.dequeueReusableCell(kCellIdentifier, indexPath));
    if (!cell)
        return cell;
    // The cell's members are weak, so each can come back null and is checked before use.
    const auto image = cell->imageView.lock();
    const auto text = cell->textLabel.lock();
    const auto shadow = cell->shadowLabel.lock();
    const int item = indexPath.item;
    const int index = item - kFirstPresetItem;
    // Items 0 and 1 give -2 and -1, so the plain item and the separator end up here, as would an
    // item past the data. Cells are reused, so what a preset may have shown is hidden or reset;
    // the separator keeps only the tile's background.
    if (index < 0 || index >= static_cast<int>(m_dataArray.size())) {
        if (image) {
            image->setHidden(item != kPlainItem);
            image->setImage(item == kPlainItem ? ui::ImageAssets::named(kPlainImage) : nullptr);
        }
        if (text) {
            text->setHidden(true);
            text->setBackgroundColor(gfx::Color::clear());
        }
        if (shadow)
            shadow->setHidden(true);
        cell->setShowDefaultBoard(false);
        return cell;
    }
    const InnerTextStyleModel& style = m_dataArray[static_cast<size_t>(index)];
    if (image)
        image->setHidden(true);
    if (text) {
        text->setBackgroundColor(style.backgroundColor
                                     ? foundation::ColorUtilities::fromHex(*style.backgroundColor)
                                     : gfx::Color::clear());
        text->setAttributedText(preview(style, false));
        text->setHidden(false);
    }
    // Only the exact text counts as white.
    cell->setShowDefaultBoard(style.backgroundColor == "#FFFFFF");
    if (shadow) {
        shadow->setAttributedText(preview(style, true));
        shadow->setHidden(false);
    }
    return cell;
}

std::optional<gfx::Size> InnerTextStyleView::sizeForItem(ui::CollectionView&, ui::CollectionViewLayout&,
                                                         const ui::IndexPath& indexPath) {
    if (indexPath.item == kPlainItem)
        return kPlainSize;
    if (indexPath.item == kSeparatorItem)
        return kSeparatorSize;
    return kPresetSize;
}

bool InnerTextStyleView::shouldSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    // Asked for every item, so that the host can explain a refusal, but it decides for presets only.
    auto self = sharedAs<InnerTextStyleView>();
    // With no canSelected set, presets can be chosen freely.
    const bool allowed = !canSelected || canSelected();
    return indexPath.item < kFirstPresetItem || allowed;
}

void InnerTextStyleView::didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
    // Keeps the view alive through the callback, in which the host may let go of it.
    auto self = sharedAs<InnerTextStyleView>();
    // Choosing the same look again reports it again.
    collectionView.deselectItem(indexPath, false);
    // shouldSelectItem lets the separator through with the other items below 2, so a tap on it has
    // to end here.
    if (indexPath.item == kSeparatorItem || !hasSelectedTextStyle)
        return;
    if (indexPath.item == kPlainItem) {
        // The plain look sets white text and nothing else, so its outline, background and shadow
        // fields stay empty.
        InnerTextStyleModel plain;
        plain.textColor = "#FFFFFF";
        hasSelectedTextStyle(plain);
        return;
    }
    // Item 5 is preset 3. The host is given a copy, so it doesn't depend on m_dataArray staying as
    // it is.
    const int index = indexPath.item - kFirstPresetItem;
    if (index < static_cast<int>(m_dataArray.size()))
        hasSelectedTextStyle(InnerTextStyleModel(m_dataArray[static_cast<size_t>(index)]));
}

} // namespace text
