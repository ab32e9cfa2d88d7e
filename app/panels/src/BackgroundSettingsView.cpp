/*
 * Runs the background sheet: a row of colours on top, then one row of downloadable pictures for
 * each category of the list. A tap goes from didSelectItem to the colour or download branch, which
 * reports the choice through the sheet's callbacks and moves the ring. Download callbacks identify
 * a download by its address, so indexPathMap leads back to the tile, while progressMap and
 * downloadFailedIndexPath keep its state when no cell is on screen. updateSelection compares with
 * the old m_selectedIndexPath, so it has to run before that field is assigned.
 */
#include <panels/BackgroundSettingsView.h>

#include <panels/BackgroundSettingSectionHeader.h>
#include <panels/BackgroundSettingsCell.h>
#include <panels/BackgroundSettingsNetworkCell.h>
#include <panels/LocalizedTitle.h>

#include <materials/ListLimits.h>
#include <materials/Managers/MaterialDownloader.h>

#include <foundation/AppConfig.h>
#include <foundation/ColorUtilities.h>
#include <foundation/FilePath.h>
#include <foundation/ImageNameAssociation.h>
#include <foundation/ImageUtilities.h>
#include <foundation/ImageViewLoading.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ScreenMetrics.h>
#include <foundation/ToastUtil.h>

#include <ui/CollectionView.h>
#include <ui/GradientLayer.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/Transaction.h>

#include <core/Bundle.h>
#include <core/DispatchQueue.h>
#include <core/FileManager.h>
#include <core/Json.h>
#include <core/Logger.h>
#include <core/URL.h>

#include <gfx/Image.h>

#include <net/HttpProgress.h>

#include <algorithm>
#include <cstdint>
#include <span>

namespace panels {

namespace {

constexpr const char* kCellIdentifier = "cell";
constexpr const char* kNetworkCellIdentifier = "networkCell";
constexpr const char* kHeaderIdentifier = "header";

// The first row: 40 × 44 tiles 4 apart, dividers 1 × 12 with 2 before and 6 after.
constexpr double kFirstRowStart = 4;
constexpr gfx::Size kTileSize{40, 44};
constexpr double kTileGap = 4;
constexpr double kDividerShift = 2;
// (44 − 12) / 2 = 16 centres the divider in the row's height.
constexpr double kDividerTop = 16;
constexpr gfx::Size kDividerSize{1, 12};
constexpr double kDividerGap = 6;
constexpr double kFirstRowHeight = 44;
// The download rows: square tiles under a title.
constexpr double kDownloadTileSide = 68;
constexpr double kHeaderHeight = 28;
constexpr double kHeaderLeading = 4;
constexpr gfx::EdgeInsets kGroupInsets{2, 4, 6, 4};
constexpr gfx::EdgeInsets kSectionInsets{0, 12, 0, 12};

// Icons on colours brighter than this are drawn dark.
constexpr double kBrightColor = 0.6;

// Takes the strongest channel rather than a perceived average, so pure blue counts as 1 and gets a
// dark icon.
double brightness(const gfx::Color& color) {
    const auto c = color.components();
    return std::max({c.red, c.green, c.blue});
}

bool isPicker(const std::optional<ui::IndexPath>& indexPath) {
    return indexPath ==
           ui::IndexPath{BackgroundSettingsView::kColorSection, BackgroundSettingsView::kPickerItem};
}

// The background list in `text`; none when it is not a JSON object of the list's shape.
std::optional<materials::CutoutBGModel> decodeList(std::string_view text) {
    auto value = core::json::parse(text, core::json::Limits{materials::ListLimits::kMaxElements});
    if (!value || !value->is_object())
        return std::nullopt;
    // A value of the wrong shape is reported by an exception. It is turned into an empty result
    // here so that callers deal with one kind of failure.
    try {
        return materials::CutoutBGModel::fromJson(*value);
    } catch (const core::json::DecodeError& error) {
        core::Logger::error(std::string("background list does not decode: ") + error.what());
        return std::nullopt;
    }
}

// A file that cannot be read and one that does not decode both give an empty result, which is what
// lets loadBackgroundList fall back to the bundled list.
std::optional<materials::CutoutBGModel> readList(const std::filesystem::path& file) {
    auto bytes = core::FileManager::readFile(file);
    if (!bytes)
        return std::nullopt;
    return decodeList(*bytes);
}

// The resource path under which the downloader keeps the package of `packageURL`: a full address is
// stored at its path.
std::string storedPackagePath(const std::string& packageURL) {
    if (packageURL.starts_with("http://") || packageURL.starts_with("https://"))
        if (auto url = core::URL::parse(packageURL))
            return url->encodedPath();
    return packageURL;
}

} // namespace

// Created on first use unless setDownloader supplied one. The delegate is handed over as a weak
// reference, so the downloader does not keep the sheet alive.
materials::MaterialDownloading& BackgroundSettingsView::downloader() {
    if (!m_downloader) {
        m_downloader = materials::MaterialDownloader::create();
        m_downloader->setDelegate(weakAs<BackgroundSettingsView>());
    }
    return *m_downloader;
}

void BackgroundSettingsView::setDownloader(std::shared_ptr<materials::MaterialDownloading> downloader) {
    m_downloader = std::move(downloader);
    if (m_downloader)
        m_downloader->setDelegate(weakAs<BackgroundSettingsView>());
}

void BackgroundSettingsView::setupUI() {
    XibView::setupUI();
    if (titleLabel)
        titleLabel->setText(foundation::LanguageUtil::stringWithKey("background"));
    // Loaded before the layout goes in, because the section layouts and the data source methods
    // read colors and cutoutBGData.
    loadData();
    installLayout();
    downloadFailedIndexPath.clear();
}

void BackgroundSettingsView::loadData() {
    loadBackgroundList();
    colors = ColorModel::loadFromLocal();
}

void BackgroundSettingsView::loadBackgroundList() {
    const std::filesystem::path local = foundation::FilePath::configurePath() + kListFileName;
    // Only a list replaces the local copy: an error page or a damaged reply would hide every row.
    materials::MaterialDownloader::downloadFile(
        foundation::AppConfig::shared().backgroundPacksURL(), local, {},
        [](const std::string& body) { return decodeList(body).has_value(); });
    // The file is read whatever the download did, so an earlier copy still serves when there is no
    // network. If neither it nor the bundled file decodes, cutoutBGData stays empty and only the
    // colour row is shown.
    cutoutBGData = readList(local);
    if (!cutoutBGData)
        if (auto builtIn = core::Bundle::main().path("cutoutbg", "json"))
            cutoutBGData = readList(*builtIn);
}

// Two thirds of the screen height, for example 600 of 900, worked out on first use and kept from
// then on.
double BackgroundSettingsView::maxHeight() {
    if (!m_maxHeight)
        m_maxHeight = foundation::screenHeight() * 2 / 3;
    return *m_maxHeight;
}

// Walks the row from left to right, x being where the next entry starts. Tile, tile, divider, tile
// gives x = 4 and 48 for the first two tiles, 94 for the divider (92 + 2) and 101 for the last
// tile (95 + 6). The width is then 145, which includes the gap after the last tile; an empty list
// gives 4. The width pointer may be null.
std::vector<gfx::Rect> BackgroundSettingsView::firstRowFrames(const std::vector<ColorModel>& entries,
                                                              double* width) {
    std::vector<gfx::Rect> frames;
    frames.reserve(entries.size());
    double x = kFirstRowStart;
    for (const auto& entry : entries) {
        gfx::Rect frame;
        if (entry.isPlaceholder.value_or(false)) {
            frame = {x + kDividerShift, kDividerTop, kDividerSize.width, kDividerSize.height};
            x = frame.maxX() + kDividerGap;
        } else {
            frame = {x, 0, kTileSize.width, kTileSize.height};
            x = frame.maxX() + kTileGap;
        }
        frames.push_back(frame);
    }
    if (width)
        *width = x;
    return frames;
}

ui::LayoutSection BackgroundSettingsView::layoutSection(int section) const {
    ui::LayoutSection result;
    if (section == kColorSection) {
        double width = 0;
        // There is one frame for each colour, in the same order, so a frame's index is the item's
        // index. The closure owns its copy, so a change of colors shows only when the layout is
        // built again.
        auto frames = firstRowFrames(colors, &width);
        result.group = ui::LayoutGroup::custom(
            {ui::LayoutDimension::absolute(width), ui::LayoutDimension::absolute(kFirstRowHeight)},
            [frames = std::move(frames)](const ui::LayoutEnvironment&) { return frames; });
    } else {
        // Each group is a single 68 × 68 tile that its item fills; the row comes from groups laid
        // side by side along the orthogonal scroll direction.
        const ui::LayoutSize tile{ui::LayoutDimension::absolute(kDownloadTileSide),
                                  ui::LayoutDimension::absolute(kDownloadTileSide)};
        ui::LayoutItem item{
            {ui::LayoutDimension::fractionalWidth(1), ui::LayoutDimension::fractionalHeight(1)}, {}};
        result.group = ui::LayoutGroup::horizontal(tile, {item});
        ui::LayoutBoundaryItem header;
        header.size = {ui::LayoutDimension::fractionalWidth(1), ui::LayoutDimension::absolute(kHeaderHeight)};
        header.elementKind = std::string(ui::CollectionView::elementKindSectionHeader);
        header.alignment = ui::LayoutBoundaryItem::Alignment::Start;
        header.contentInsets = {0, kHeaderLeading, 0, 0};
        result.boundarySupplementaryItems.push_back(std::move(header));
    }
    result.group.contentInsets = kGroupInsets;
    result.contentInsets = kSectionInsets;
    result.orthogonalScrollingBehavior = ui::CollectionViewLayout::OrthogonalScrollingBehavior::Continuous;
    return result;
}

void BackgroundSettingsView::installLayout() {
    if (!collectionView)
        return;
    // A strong reference would keep the sheet alive for as long as the layout exists, and the
    // layout belongs to the sheet's own collection view.
    std::weak_ptr<BackgroundSettingsView> weak = weakAs<BackgroundSettingsView>();
    auto provider = [weak](int section, const ui::LayoutEnvironment&) {
        if (auto self = weak.lock())
            return self->layoutSection(section);
        // The layout may still ask for a section after the sheet is gone, and it needs some
        // answer, so it gets one of zero size.
        const ui::LayoutSize none{ui::LayoutDimension::absolute(0), ui::LayoutDimension::absolute(0)};
        ui::LayoutSection empty;
        empty.group = ui::LayoutGroup::horizontal(none, {ui::LayoutItem{none, {}}});
        return empty;
    };
    collectionView->setCollectionViewLayout(ui::make<ui::CollectionViewCompositionalLayout>(provider));
    collectionView->registerCellClass<BackgroundSettingsCell>(kCellIdentifier);
    collectionView->registerCellClass<BackgroundSettingsNetworkCell>(kNetworkCellIdentifier);
    collectionView->registerSupplementaryClass<BackgroundSettingSectionHeader>(
        std::string(ui::CollectionView::elementKindSectionHeader), kHeaderIdentifier);
    collectionView->setDataSource(weakAs<BackgroundSettingsView>());
    collectionView->setDelegate(weakAs<BackgroundSettingsView>());
}

// ---- the list ----------------------------------------------------------------------------------

const materials::CutoutBGCategory* BackgroundSettingsView::category(int section) const {
    if (!cutoutBGData || !cutoutBGData->category)
        return nullptr;
    const auto& categories = *cutoutBGData->category;
    // Section 0 is the colour row, so section 1 is category 0. Section 0 is clamped to category 0
    // as well, so callers have to rule out the colour row themselves.
    const int index = std::max(section - 1, 0);
    if (index >= static_cast<int>(categories.size()))
        return nullptr;
    // Points into cutoutBGData, so it must not be kept once the list is loaded again.
    return &categories[static_cast<std::size_t>(index)];
}

// Gives null when the list, the category or its items are missing or the item number is out of
// range; callers test for that instead of checking bounds.
const materials::CutoutBGItem* BackgroundSettingsView::item(const ui::IndexPath& indexPath) const {
    const auto* entries = category(indexPath.section);
    if (!entries || !entries->items || indexPath.item < 0 ||
        indexPath.item >= static_cast<int>(entries->items->size()))
        return nullptr;
    return &(*entries->items)[static_cast<std::size_t>(indexPath.item)];
}

int BackgroundSettingsView::numberOfSections(ui::CollectionView&) {
    if (!cutoutBGData || !cutoutBGData->category)
        return 1;
    return 1 + static_cast<int>(cutoutBGData->category->size());
}

int BackgroundSettingsView::numberOfItemsInSection(ui::CollectionView&, int section) {
    if (section == kColorSection)
        return static_cast<int>(colors.size());
    const auto* entries = category(section);
    return entries && entries->items ? static_cast<int>(entries->items->size()) : 0;
}

std::shared_ptr<ui::CollectionViewCell> BackgroundSettingsView::cellForItem(ui::CollectionView& view,
                                                                            const ui::IndexPath& indexPath) {
    if (indexPath.section == kColorSection)
        return colorCell(view, indexPath);
    return networkCell(view, indexPath);
}

std::shared_ptr<ui::CollectionReusableView>
BackgroundSettingsView::viewForSupplementaryElement(ui::CollectionView& view, std::string_view kind,
                                                    const ui::IndexPath& indexPath) {
    auto header = std::dynamic_pointer_cast<BackgroundSettingSectionHeader>(
        view.dequeueReusableSupplementaryView(kind, kHeaderIdentifier, indexPath));
    if (!header)
        return header;
    // The colour section is excluded by hand because category(0) would return the first category
    // and give the row its title.
    const auto* entries = indexPath.section == kColorSection ? nullptr : category(indexPath.section);
    header->titleLabel()->setText(
        entries ? localizedTitle(foundation::LanguageUtil::currentLanguage(), entries->titleMap).value_or("")
                : std::string());
    return header;
}

void BackgroundSettingsView::loadThumbnail(BackgroundSettingsNetworkCell& cell,
                                           const materials::CutoutBGItem& entry) const {
    // The host and the path are joined as they are.
    foundation::setImage(*cell.imageView(), foundation::resourceHost() + *entry.iconURL);
}

std::shared_ptr<ui::CollectionViewCell> BackgroundSettingsView::networkCell(ui::CollectionView& view,
                                                                            const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<BackgroundSettingsNetworkCell>(
        view.dequeueReusableCell(kNetworkCellIdentifier, indexPath));
    if (!cell)
        return cell;
    // Cells are reused, so the state comes from the sheet's own records and not from the cell. All
    // of it has to be in place before setSelectedStatus below, which draws the badge from it.
    cell->shouldTryAgain = std::find(downloadFailedIndexPath.begin(), downloadFailedIndexPath.end(),
                                     indexPath) != downloadFailedIndexPath.end();
    auto progress = progressMap.find(indexPath);
    cell->progress = progress == progressMap.end() ? 0 : progress->second;
    cell->updateProgress();
    const auto* entry = item(indexPath);
    if (entry && entry->iconURL) {
        loadThumbnail(*cell, *entry);
        cell->isDownloaded = entry->isDownloaded();
    } else {
        // A load started for the cell's previous item could otherwise finish later and put the
        // wrong picture here.
        foundation::cancelImageLoad(*cell->imageView());
        cell->imageView()->setImage(nullptr);
        cell->isDownloaded = false;
    }
    // Also draws the badge; a reused cell loses the look of its last item.
    cell->setSelectedStatus(indexPath == m_selectedIndexPath);
    return cell;
}

std::shared_ptr<ui::CollectionViewCell> BackgroundSettingsView::colorCell(ui::CollectionView& view,
                                                                          const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<BackgroundSettingsCell>(
        view.dequeueReusableCell(kCellIdentifier, indexPath));
    if (!cell)
        return cell;
    const int row = indexPath.item;
    auto& image = *cell->imageView();
    // A reused cell starts bare: each role sets only what it shows.
    image.setHidden(row == kDividerItem);
    image.setImage(nullptr);
    image.setBackgroundColor(std::nullopt);
    image.setTintColor(std::nullopt);
    image.setContentMode(ui::ContentMode::ScaleAspectFill);
    cell->setBackgroundColor(std::nullopt);
    const auto& gradient = cell->gradientLayer();
    ui::Transaction::withoutActions([&] { gradient->setHidden(true); });

    switch (row) {
    case kPhotoItem:
        image.setContentMode(ui::ContentMode::Center);
        image.setImage(ui::ImageAssets::named("edit_bg_photos"));
        image.setBackgroundColor(foundation::ColorUtilities::gray92());
        cell->shouldShowBorder = true;
        break;
    case kPickerItem:
        drawPicker(*cell);
        cell->shouldShowBorder = false;
        break;
    case kDividerItem:
        cell->setBackgroundColor(foundation::ColorUtilities::gray92());
        cell->shouldShowBorder = false;
        break;
    default: {
        cell->shouldShowBorder = true;
        if (row < 0 || row >= static_cast<int>(colors.size()))
            break;
        const ColorModel& entry = colors[static_cast<std::size_t>(row)];
        const std::size_t stops = entry.hexs ? entry.hexs->size() : 0;
        // One colour fills the image view, two or more drive the gradient, and none leaves the
        // tile to the picture set below.
        if (stops == 1)
            image.setBackgroundColor(foundation::ColorUtilities::fromHex(entry.hexs->front()));
        ui::Transaction::withoutActions([&] {
            if (stops >= 2) {
                std::vector<gfx::Color> gradientColors;
                for (const auto& hex : *entry.hexs)
                    gradientColors.push_back(foundation::ColorUtilities::fromHex(hex));
                gradient->setColors(std::move(gradientColors));
                const auto [start, end] = entry.gradientPoints();
                gradient->setStartPoint(start);
                gradient->setEndPoint(end);
                gradient->setHidden(false);
            }
        });
        image.setImage(entry.image ? ui::ImageAssets::named(*entry.image) : nullptr);
        break;
    }
    }
    // The ring is redrawn from the stored selection, so a tile that was off screen when it was
    // chosen shows it once it appears.
    cell->showBoard = indexPath == m_selectedIndexPath;
    cell->updateBorder();
    return cell;
}

// Besides drawing, this writes selectedColor whenever a picked colour is set, and each redraw of
// the cell repeats that. The picked colour therefore has to be cleared when another tile is
// chosen, as updateSelection does, or it would replace the new choice.
void BackgroundSettingsView::drawPicker(BackgroundSettingsCell& cell) {
    auto& image = *cell.imageView();
    image.setContentMode(ui::ContentMode::Center);
    const gfx::Color shown = m_colorFromPicker.value_or(foundation::ColorUtilities::gray92());
    image.setBackgroundColor(shown);
    if (m_colorFromPicker) {
        ColorModel picked;
        picked.hexs =
            std::vector<std::string>{foundation::ColorUtilities::toHexString(*m_colorFromPicker, true)};
        picked.isPlaceholder = false;
        selectedColor = std::move(picked);
    }
    auto icon = ui::ImageAssets::named("edit_bg_absorption");
    image.setImage(icon ? icon->withRenderingMode(gfx::Image::RenderingMode::AlwaysTemplate) : nullptr);
    image.setTintColor(brightness(shown) > kBrightColor ? foundation::ColorUtilities::black1()
                                                        : gfx::Color::white());
}

void BackgroundSettingsView::didSelectItem(ui::CollectionView& view, const ui::IndexPath& indexPath) {
    // Keeps the sheet alive to the end of the call: a callback may release it, and the branches
    // still use its fields afterwards.
    auto self = sharedAs<BackgroundSettingsView>();
    view.scrollToItem(indexPath, ui::CollectionView::CenteredHorizontally, true);
    if (indexPath.section == kColorSection)
        selectColorItem(indexPath);
    else
        selectNetworkItem(indexPath);
}

// Some rows have fixed roles and the rest are plain choices from colors. The photo row leaves the
// method early, as the choice counts only when a picture comes back through markPhotoSelected; the
// picker is marked selected at once, before a colour has been picked.
void BackgroundSettingsView::selectColorItem(const ui::IndexPath& indexPath) {
    const int row = indexPath.item;
    if (row < 0 || row >= static_cast<int>(colors.size()))
        return;
    switch (row) {
    case kPhotoItem:
        if (selectPhoto)
            selectPhoto(*this);
        if (collectionView)
            collectionView->deselectItem(indexPath, false);
        return;
    case kPickerItem:
        if (showColorPicker)
            showColorPicker(*this);
        break;
    case kDividerItem:
        break;
    default:
        // Image and colour replace each other here, so the image is cleared first. Both change
        // only when somebody listens to backgroundChanged.
        if (backgroundChanged) {
            selectedImage = nullptr;
            selectedColor = colors[static_cast<std::size_t>(row)];
            backgroundChanged(*this, nullptr, selectedColor);
        }
        break;
    }
    collapse(std::nullopt);
    // Must come before the assignment: it finds the old tile through m_selectedIndexPath, and with
    // the new path already there it would return at once.
    updateSelection(indexPath);
    m_selectedIndexPath = indexPath;
}

// Moves the ring from the selected tile to the target but does not store the target; each caller
// assigns m_selectedIndexPath afterwards. A repeated tap on the same tile stops at the first test
// and so keeps a picked colour.
void BackgroundSettingsView::updateSelection(std::optional<ui::IndexPath> target) {
    if (target == m_selectedIndexPath)
        return;
    if (m_selectedIndexPath) {
        if (collectionView)
            if (auto* status = dynamic_cast<BackgroundSettingsCellSelectedStatus*>(
                    collectionView->cellForItem(*m_selectedIndexPath)))
                status->setSelectedStatus(false);
        // Leaving the picker also drops its colour and asks the owner to take the picker down, so
        // that a stale colour cannot come back on the next redraw.
        if (isPicker(m_selectedIndexPath)) {
            setColorFromPicker(std::nullopt);
            if (removeColorPicker)
                removeColorPicker(*this);
        }
    }
    // Only tiles of the colour row are ringed here. Download tiles fail the cast;
    // selectNetworkItem and didFinishDownload mark them through setSelectedStatus.
    if (target && collectionView)
        if (auto* cell = dynamic_cast<BackgroundSettingsCell*>(collectionView->cellForItem(*target))) {
            cell->showBoard = true;
            cell->updateBorder();
        }
}

// ---- downloadable backgrounds -------------------------------------------------------------------

BackgroundSettingsNetworkCell*
BackgroundSettingsView::shownNetworkCell(const ui::IndexPath& indexPath) const {
    // Null when the list has no such cell at the moment or the cell belongs to the colour row. The
    // pointer is not owned, so fetch it when needed rather than keeping it.
    if (!collectionView)
        return nullptr;
    return dynamic_cast<BackgroundSettingsNetworkCell*>(collectionView->cellForItem(indexPath));
}

void BackgroundSettingsView::selectNetworkItem(const ui::IndexPath& indexPath) {
    const auto* entry = item(indexPath);
    if (!entry)
        return;
    auto* cell = shownNetworkCell(indexPath);
    if (cell && entry->iconURL)
        loadThumbnail(*cell, *entry);
    if (!entry->packageURL || !cell)
        return;
    // The first tap on a stored background applies it; a tap on the one already selected opens it
    // for editing. The cell is lit before the package is read, and networkImage takes that back if
    // no picture comes out.
    if (entry->isDownloaded()) {
        cell->setSelectedStatus(true);
        if (indexPath == m_selectedIndexPath)
            editNetworkItem(indexPath);
        else
            applyNetworkItem(indexPath);
        return;
    }
    // A download of it is running.
    if (cell->progress > 0)
        return;
    if (!foundation::AppConfig::shared().isReachable()) {
        foundation::ToastUtil::showNetworkUnavailable();
        return;
    }
    // The downloader refuses (and logs) a package path that would leave the documents folder.
    auto url = downloader().download(*entry->packageURL);
    if (!url)
        return;
    // Without this a cell drawn again during the new attempt would still carry the retry mark.
    std::erase(downloadFailedIndexPath, indexPath);
    cell->shouldTryAgain = false;
    // Recorded before didAddDownload, which looks the tile up by this address and ignores
    // addresses it does not find.
    indexPathMap[url->absoluteString()] = indexPath;
    didAddDownload(*url);
}

void BackgroundSettingsView::markForRetry(const ui::IndexPath& indexPath) {
    if (std::find(downloadFailedIndexPath.begin(), downloadFailedIndexPath.end(), indexPath) ==
        downloadFailedIndexPath.end())
        downloadFailedIndexPath.push_back(indexPath);
    if (auto* cell = shownNetworkCell(indexPath)) {
        cell->shouldTryAgain = true;
        cell->updateStatus();
    }
    // The retry mark alone does not say what happened to the tap.
    foundation::ToastUtil::showDownloadFailed();
}

// Reads the stored package, decrypts and decodes it. Failure is more than a null result: the file
// is removed, the tile is marked for retry and a toast is shown. A missing list entry or
// packageURL gives null without any of that.
std::shared_ptr<gfx::Image> BackgroundSettingsView::networkImage(const ui::IndexPath& indexPath) {
    const auto* entries = category(indexPath.section);
    const auto* entry = item(indexPath);
    if (!entries || !entry || !entry->packageURL)
        return nullptr;
    std::shared_ptr<gfx::Image> image;
    std::string why;
    if (auto data = downloader().decryptPackage(storedPackagePath(*entry->packageURL))) {
        auto decoded = foundation::ImageUtilities::decoded(
            std::span(reinterpret_cast<const std::uint8_t*>(data->data()), data->size()));
        if (decoded)
            image = *decoded;
        else
            why = decoded.error().message;
    } else {
        why = data.error().message;
    }
    if (!image) {
        core::Logger::error("background " + std::to_string(indexPath.item) + " of category " +
                            std::to_string(indexPath.section) + " gives no picture (" + why +
                            "); it may be downloaded again");
        // The damaged package goes, so that the next tap fetches it anew.
        if (auto file = materials::MaterialDownloader::localFileURL(*entry->packageURL))
            core::FileManager::removeItem(*file);
        markForRetry(indexPath);
        if (auto* cell = shownNetworkCell(indexPath)) {
            cell->isDownloaded = false;
            // Callers have lit the cell already; this restores what the unchanged selection says.
            cell->setSelectedStatus(indexPath == m_selectedIndexPath);
        }
        return nullptr;
    }
    // The English title keeps the name the same in any interface language; the number counts from
    // 1, so item 0 of a category titled Sky is named Sky1.
    foundation::imageNameAssociation().set(image, localizedTitle("en", entries->titleMap).value_or("") +
                                                      std::to_string(indexPath.item + 1));
    return image;
}

// The selection moves first, then the choice is reported, and the sheet collapses last. A callback
// may release the sheet, so the caller has to hold a reference, as didSelectItem and
// didFinishDownload do.
void BackgroundSettingsView::applyNetworkItem(const ui::IndexPath& indexPath) {
    auto image = networkImage(indexPath);
    // A package that gives no picture leaves the choice where it was.
    if (!image)
        return;
    updateSelection(indexPath);
    m_selectedIndexPath = indexPath;
    if (backgroundChanged) {
        selectedImage = image;
        selectedColor.reset();
        backgroundChanged(*this, selectedImage, std::nullopt);
    }
    collapse(indexPath);
}

// Decodes the package afresh rather than reusing selectedImage, and leaves the selection as it is.
void BackgroundSettingsView::editNetworkItem(const ui::IndexPath& indexPath) {
    auto image = networkImage(indexPath);
    if (image && shouldEditImage)
        shouldEditImage(*this, std::move(image));
}

void BackgroundSettingsView::showProgress(const ui::IndexPath& indexPath, double progress) {
    if (auto* cell = shownNetworkCell(indexPath)) {
        cell->progress = progress;
        cell->updateProgress();
        // Drawn after progress is set: a value above 0 keeps the badge hidden while the download
        // runs.
        cell->setSelectedStatus(false);
    }
}

void BackgroundSettingsView::didAddDownload(const core::URL& url) {
    auto found = indexPathMap.find(url.absoluteString());
    if (found == indexPathMap.end())
        return;
    // Stored as well as drawn, so that a tile scrolled away and back gets its line again from
    // networkCell.
    progressMap[found->second] = kStartedProgress;
    showProgress(found->second, kStartedProgress);
}

void BackgroundSettingsView::didUpdateDownloadProgress(const core::URL& url,
                                                       const net::HttpProgress& progress, std::size_t) {
    auto found = indexPathMap.find(url.absoluteString());
    if (found == indexPathMap.end())
        return;
    // A running download never reads as "not started" (progress 0), or a tap would fetch it again.
    const double fraction = std::max(progress.fractionCompleted(), kStartedProgress);
    progressMap[found->second] = fraction;
    showProgress(found->second, fraction);
}

void BackgroundSettingsView::didFinishDownload(const core::URL& url, const std::filesystem::path&,
                                               std::size_t) {
    auto found = indexPathMap.find(url.absoluteString());
    if (found == indexPathMap.end())
        return;
    const ui::IndexPath indexPath = found->second;
    // A leftover value would be copied into the next cell for this tile and block taps as if a
    // download were running.
    progressMap.erase(indexPath);
    if (auto* cell = shownNetworkCell(indexPath)) {
        cell->progress = 0;
        cell->updateProgress();
        cell->isDownloaded = true;
        cell->updateStatus();
        cell->setSelectedStatus(true);
    }
    // The callbacks may drop the sheet.
    auto self = sharedAs<BackgroundSettingsView>();
    // A finished background is applied without another tap, so of several downloads running
    // together the last to finish stays selected.
    applyNetworkItem(indexPath);
}

void BackgroundSettingsView::didFailDownload(const core::URL& url) {
    auto found = indexPathMap.find(url.absoluteString());
    if (found == indexPathMap.end())
        return;
    const ui::IndexPath indexPath = found->second;
    progressMap.erase(indexPath);
    if (auto* cell = shownNetworkCell(indexPath)) {
        cell->progress = 0;
        cell->updateProgress();
        cell->isDownloaded = false;
        // With progress at 0 and isDownloaded false this brings the badge back; markForRetry then
        // switches it to the retry picture.
        cell->setSelectedStatus(false);
    }
    markForRetry(indexPath);
}

// ---- opening state -----------------------------------------------------------------------------

void BackgroundSettingsView::setDefaultSelectedIndexPath(std::optional<ui::IndexPath> indexPath) {
    // An empty path clears the selection. For the picker nothing is reloaded or scrolled; its
    // colour arrives through setDefaultPickerColor.
    m_defaultSelectedIndexPath = indexPath;
    updateSelection(indexPath);
    m_selectedIndexPath = indexPath;
    if (!indexPath || isPicker(indexPath) || !collectionView)
        return;
    // The reload makes networkCell and colorCell draw the new selection, and the layout pass puts
    // the tiles in place before the scroll.
    collectionView->reloadData();
    collectionView->layoutIfNeeded();
    scrollToDefaultSelection(*indexPath);
}

// Works in two later turns of the main queue: the first scrolls, the second rebuilds the layout
// and the cells. Either turn may come after the sheet is gone, hence the weak reference in both.
void BackgroundSettingsView::scrollToDefaultSelection(const ui::IndexPath& indexPath) {
    std::weak_ptr<BackgroundSettingsView> weak = weakAs<BackgroundSettingsView>();
    core::DispatchQueue::main().async([weak, indexPath] {
        auto self = weak.lock();
        if (!self || !self->collectionView)
            return;
        auto& list = *self->collectionView;
        // A selection the list does not hold stays selected but is not scrolled to.
        if (indexPath.section >= 0 && indexPath.section < list.numberOfSections() && indexPath.item >= 0 &&
            indexPath.item < list.numberOfItems(indexPath.section))
            list.scrollToItem(indexPath, ui::CollectionView::Top | ui::CollectionView::CenteredHorizontally,
                              false);
        core::DispatchQueue::main().async([weak] {
            auto self = weak.lock();
            if (!self || !self->collectionView)
                return;
            self->collectionView->collectionViewLayout()->invalidateLayout();
            self->collectionView->reloadData();
            self->collectionView->layoutIfNeeded();
        });
    });
}

// The colour reaches the picker tile only when setDefaultSelectedIndexPath has already chosen that
// tile, so the path has to be set first; otherwise the colour is just stored.
void BackgroundSettingsView::setDefaultPickerColor(std::optional<gfx::Color> color) {
    m_defaultPickerColor = color;
    if (isPicker(m_defaultSelectedIndexPath))
        setColorFromPicker(std::move(color));
}

// An empty colour returns the tile to its neutral look. The value is kept even when the tile is
// not shown, and colorCell uses it when the tile is next drawn.
void BackgroundSettingsView::setColorFromPicker(std::optional<gfx::Color> color) {
    m_colorFromPicker = std::move(color);
    if (!collectionView)
        return;
    if (auto* cell =
            dynamic_cast<BackgroundSettingsCell*>(collectionView->cellForItem({kColorSection, kPickerItem})))
        drawPicker(*cell);
}

// Completes a photo choice begun in selectColorItem: only now does the ring move to the photo
// tile. It does not call backgroundChanged, and a null image changes nothing.
void BackgroundSettingsView::markPhotoSelected(const std::shared_ptr<gfx::Image>& image) {
    if (!image)
        return;
    selectedImage = image;
    selectedColor.reset();
    const ui::IndexPath photo{kColorSection, kPhotoItem};
    updateSelection(photo);
    m_selectedIndexPath = photo;
}

// ---- height of the sheet -----------------------------------------------------------------------

void BackgroundSettingsView::handlePanGestureRecognizer(ui::PanGestureRecognizer& recognizer) {
    using State = ui::GestureRecognizer::State;
    const gfx::Rect current = frame();
    switch (recognizer.state()) {
    case State::Began:
        // The bottom edge is fixed for the whole drag; all heights are measured up from it.
        maxY = current.maxY();
        break;
    case State::Changed: {
        // Measured in the superview, because the sheet's own coordinates move with the finger.
        // With maxY 800 and the finger at 500 the height is 300, then held between minHeight and
        // maxHeight.
        const double y = recognizer.location(superview()).y;
        const double height = std::min(maxHeight(), std::max(minHeight, maxY - y));
        setFrame({current.minX(), maxY - height, current.width(), height});
        break;
    }
    case State::Ended:
    case State::Cancelled:
    case State::Failed: {
        // Letting go settles the sheet at one of the two heights. With 600 and 300 the middle is
        // 450: a height of 460 opens fully, exactly 450 goes down.
        const double mid = (maxHeight() + minHeight) / 2;
        std::weak_ptr<BackgroundSettingsView> weak = weakAs<BackgroundSettingsView>();
        if (current.height() > mid) {
            const gfx::Rect expanded{current.minX(), maxY - maxHeight(), current.width(), maxHeight()};
            ui::View::animate(kHeightAnimationDuration, 0, {ui::View::AnimationCurve::EaseOut},
                              [weak, expanded] {
                                  if (auto self = weak.lock())
                                      self->setFrame(expanded);
                              });
            break;
        }
        // The sheet slides down at its present height, so its contents are not squeezed during the
        // animation; the completion step then cuts off the part below maxY.
        const gfx::Rect lowered{current.minX(), maxY - minHeight, current.width(), current.height()};
        ui::View::animate(
            kHeightAnimationDuration, 0, {ui::View::AnimationCurve::EaseOut},
            [weak, lowered] {
                if (auto self = weak.lock())
                    self->setFrame(lowered);
            },
            [weak](bool) {
                if (auto self = weak.lock()) {
                    // The top edge is already at maxY − minHeight, so setting the height to
                    // minHeight puts the bottom back at maxY.
                    gfx::Rect settled = self->frame();
                    settled.size.height = self->minHeight;
                    self->setFrame(settled);
                }
            });
        break;
    }
    case State::Possible:
        break;
    }
}

// Does nothing, neither scroll nor reload, unless the sheet is above the middle height. maxY is
// the value recorded when the last drag began.
void BackgroundSettingsView::collapse(std::optional<ui::IndexPath> scrollTo) {
    const gfx::Rect current = frame();
    if (current.height() <= (maxHeight() + minHeight) / 2)
        return;
    const gfx::Rect collapsed{current.minX(), maxY - minHeight, current.width(), minHeight};
    std::weak_ptr<BackgroundSettingsView> weak = weakAs<BackgroundSettingsView>();
    ui::View::animate(
        kHeightAnimationDuration, 0, {ui::View::AnimationCurve::EaseOut},
        [weak, collapsed] {
            if (auto self = weak.lock())
                self->setFrame(collapsed);
        },
        [weak, scrollTo](bool) {
            auto self = weak.lock();
            if (!self || !self->collectionView)
                return;
            // Done before the reload and only after the animation, when the lower height is in
            // force.
            if (scrollTo)
                self->collectionView->scrollToItem(*scrollTo, ui::CollectionView::Top, false);
            self->collectionView->reloadData();
        });
}

// Hit testing doubles as the way to notice a touch outside the sheet. The answer itself is left to
// the base class, so the touch goes where it would have gone anyway.
ui::View* BackgroundSettingsView::hitTest(gfx::Point point, const ui::Event* event) {
    if (!bounds().contains(point))
        collapse(std::nullopt);
    return XibView::hitTest(point, event);
}

// ---- buttons -----------------------------------------------------------------------------------

void BackgroundSettingsView::handleCancelButtonClick(ui::Button&) {
    // The callback may release the last reference to the sheet, so one is held until the call
    // returns.
    auto self = sharedAs<BackgroundSettingsView>();
    if (cancel)
        cancel(*this);
}

void BackgroundSettingsView::handleConfirmButtonClick(ui::Button&) {
    auto self = sharedAs<BackgroundSettingsView>();
    if (confirm)
        confirm(*this, selectedImage, selectedColor, m_selectedIndexPath);
}

} // namespace panels
