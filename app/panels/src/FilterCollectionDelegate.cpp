/*
 * Feeds a horizontally scrolling strip of filter tiles from the model's list and passes taps back
 * to the model. The layout and the cells both read filterData() in list order, so the frame at an
 * index belongs to the cell at the same index. cellForItem() fills a whole tile from the model,
 * while updateDownload() touches just the progress and badge of a tile that has a cell. Tiles
 * without an icon get a preview drawn from the layer's own picture.
 */
#include <panels/FilterCollectionDelegate.h>

#include <panels/FilterSettingCell.h>
#include <panels/FilterSettingDelegate.h>
#include <panels/FilterSettingModel.h>
#include <panels/FilterSettingPanel.h>
#include <panels/LocalizedTitle.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ImageUtilities.h>
#include <foundation/ImageViewLoading.h>
#include <foundation/LanguageUtil.h>
#include <foundation/NetworkImageView.h>

#include <materials/Managers/MaterialDownloader.h>

#include <ui/CollectionView.h>
#include <ui/CollectionViewCompositionalLayout.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>

#include <core/DispatchQueue.h>
#include <core/FileManager.h>

#include <gfx/Image.h>

#include <cmath>

namespace panels {

namespace {

using materials::DownloadStatus;

constexpr const char* kCellIdentifier = "cell";
constexpr const char* kPlaceholderIdentifier = "placeholder";
constexpr const char* kOriginalImage = "edit_canvas_original";

// A divider: 2 points before it, 1 wide, 14 high at 26 from the top, 6 after it.
constexpr double kDividerLead = 2;
constexpr double kDividerTop = 26;
constexpr double kDividerWidth = 1;
constexpr double kDividerHeight = 14;
constexpr double kDividerTrail = 6;

// Marks the entry that stands for the unfiltered picture, which gets its own width, image and
// title.
bool isNone(const materials::FilterModel& entry) {
    return entry.packageID == "none";
}

// A missing status counts as not downloaded. Waiting, downloading and downloaded give null,
// meaning no badge. updateDownload() has its own mapping, so a change here may be needed there
// too.
const char* badgeImage(std::optional<DownloadStatus> status) {
    if (!status || *status == DownloadStatus::notDownloaded)
        return "bg_download";
    if (*status == DownloadStatus::downloadFailed)
        return "bg_redownload";
    return nullptr;
}

// Where the downloader stores the entry's package: the documents folder plus the path of its address.
bool isPackageOnDevice(const materials::FilterModel& entry) {
    // Tests for the file itself and ignores the entry's download status. An entry without a
    // package address counts as not on the device.
    auto package = entry.fullPackageURL();
    if (!package)
        return false;
    auto local = materials::MaterialDownloader::localFileURL(*package);
    return local && core::FileManager::fileExists(*local);
}

// The tiles' frames in list order; `finalX` gets the running position after the last one (its
// trailing space included), which is the group's width.
std::vector<gfx::Rect> stripFrames(const std::vector<materials::FilterModel>& filterData, double* finalX) {
    using Delegate = FilterCollectionDelegate;
    std::vector<gfx::Rect> frames;
    frames.reserve(filterData.size());
    // The running left edge. A divider moves it by 9 in all: from 100, the line is drawn at 102,
    // ends at 103, and the next tile starts at 109.
    double x = 0;
    for (const auto& entry : filterData) {
        gfx::Rect frame;
        if (isNone(entry)) {
            frame = {x, 0, Delegate::kNoneWidth, Delegate::kHeight};
            x = frame.maxX() + Delegate::kSpacing;
        } else if (entry.isPlaceholder.value_or(false)) {
            x += kDividerLead;
            frame = {x, kDividerTop, kDividerWidth, kDividerHeight};
            x = frame.maxX() + kDividerTrail;
        } else {
            // Added on top of the spacing that the tile before has already left.
            if (entry.isGroupStart.value_or(false))
                x += Delegate::kGroupGap;
            frame = {x, 0, Delegate::kTileWidth, Delegate::kHeight};
            x = frame.maxX() + Delegate::kSpacing;
        }
        // Dividers get a frame as well, one per entry, so that frame indices and item indices stay
        // equal.
        frames.push_back(frame);
    }
    if (finalX)
        *finalX = x;
    return frames;
}

} // namespace

FilterCollectionDelegate::FilterCollectionDelegate(std::shared_ptr<FilterSettingModel> model,
                                                   std::shared_ptr<ui::CollectionView> collectionView)
    : m_model(std::move(model)), m_collectionView(std::move(collectionView)) {}

void FilterCollectionDelegate::initialize() {
    ui::Object::initialize();
    setupCollectionView();
}

void FilterCollectionDelegate::setupCollectionView() {
    ui::CollectionView& view = *m_collectionView;
    view.setContentInset({});
    view.setBounces(false);
    // Setup needs a shared pointer to this object, which is why it runs from initialize() and not
    // from the constructor.
    auto self = sharedAs<FilterCollectionDelegate>();
    view.setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(self));
    view.setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(self));

    // This object holds the view and the view holds its layout, so a strong pointer in the closure
    // would close the circle and keep all of them alive.
    std::weak_ptr<FilterCollectionDelegate> weak = self;
    view.setCollectionViewLayout(std::make_shared<ui::CollectionViewCompositionalLayout>(
        [weak](int, const ui::LayoutEnvironment& environment) {
            if (auto strong = weak.lock())
                return strong->makeSection(environment);
            // The closure has to return a section even when the delegate is gone, so it returns
            // one of zero size.
            const ui::LayoutSize empty{ui::LayoutDimension::absolute(0), ui::LayoutDimension::absolute(0)};
            ui::LayoutSection gone;
            gone.group = ui::LayoutGroup::horizontal(empty, {ui::LayoutItem{empty, {}}}, 1);
            return gone;
        },
        ui::CollectionViewCompositionalLayout::Configuration{}));

    // Both identifiers must be registered before a cell is dequeued. The plain cell serves
    // dividers and indices outside the list.
    view.registerCellClass<ui::CollectionViewCell>(kPlaceholderIdentifier);
    view.registerCellInterface("FilterSettingCell", kCellIdentifier);

    // Put off to a later turn of the main queue, where the pending layout is finished first so
    // that the selected tile has a position to scroll to. The selection is read at that moment, so
    // a change made in between still counts.
    core::DispatchQueue::main().async([weak] {
        auto strong = weak.lock();
        if (!strong)
            return;
        const ui::IndexPath selected = strong->m_model->filterSelectedIndexPath();
        strong->m_collectionView->layoutIfNeeded();
        strong->m_collectionView->scrollToItem(selected, ui::CollectionView::CenteredHorizontally, false);
    });
}

// Uses the same calculation as makeSection(). The frames start at x = 0 and leave out the
// section's side insets.
std::vector<gfx::Rect>
FilterCollectionDelegate::itemFrames(const std::vector<materials::FilterModel>& filterData) {
    return stripFrames(filterData, nullptr);
}

ui::LayoutSection FilterCollectionDelegate::makeSection(const ui::LayoutEnvironment&) const {
    double width = 0;
    // This call also fills in width, which the group size below needs.
    std::vector<gfx::Rect> frames = stripFrames(m_model->filterData(), &width);
    ui::LayoutSection section;
    section.group = ui::LayoutGroup::custom(
        {ui::LayoutDimension::absolute(width), ui::LayoutDimension::absolute(kHeight)},
        [frames = std::move(frames)](const ui::LayoutEnvironment&) { return frames; });
    section.orthogonalScrollingBehavior = ui::CollectionViewLayout::OrthogonalScrollingBehavior::Continuous;
    section.contentInsets = {0, kSectionInset, 0, kSectionInset};
    return section;
}

int FilterCollectionDelegate::numberOfItemsInSection(ui::CollectionView&, int) {
    return int(m_model->filterData().size());
}

std::shared_ptr<ui::CollectionViewCell>
FilterCollectionDelegate::cellForItem(ui::CollectionView& view, const ui::IndexPath& indexPath) {
    const auto& data = m_model->filterData();
    // An index the list no longer covers gets a plain cell instead of a read past the end.
    if (indexPath.item < 0 || std::size_t(indexPath.item) >= data.size())
        return view.dequeueReusableCell(kPlaceholderIdentifier, indexPath);
    const materials::FilterModel& entry = data[std::size_t(indexPath.item)];
    if (entry.isPlaceholder.value_or(false)) {
        auto cell = view.dequeueReusableCell(kPlaceholderIdentifier, indexPath);
        if (cell)
            cell->setBackgroundColor(foundation::ColorUtilities::gray92());
        return cell;
    }
    auto cell =
        std::dynamic_pointer_cast<FilterSettingCell>(view.dequeueReusableCell(kCellIdentifier, indexPath));
    // A cell of another class becomes null in the cast above. One that lacks a subview is returned
    // as it is, since the steps below use all three without checking.
    if (!cell || !cell->imageView || !cell->titleLabel || !cell->downloadStatus)
        return cell;

    if (isNone(entry)) {
        auto original = ui::ImageAssets::named(kOriginalImage);
        // Ends a preview load the reused tile may still be running.
        foundation::setImage(*cell->imageView, std::string_view{}, original);
        // This rendering mode keeps the picture's own colours, where a template image would take
        // on the view's tint.
        cell->imageView->setImage(
            original ? original->withRenderingMode(gfx::Image::RenderingMode::AlwaysOriginal) : nullptr);
        cell->imageView->setContentMode(ui::ContentMode::Center);
        cell->titleLabel->setText(foundation::LanguageUtil::stringWithKey("fit_original"));
    } else {
        cell->imageView->setImageURL(entry.fullIconURL());
        // A cached icon is in place at once. Until one arrives, and for good without a network, the tile
        // shows the filter on the layer's own picture, or just its background where the filter cannot
        // be drawn here (a package not on the device): never a placeholder that may wait forever.
        if (!cell->imageView->image())
            cell->imageView->setImage(tilePicture(entry));
        cell->imageView->setContentMode(ui::ContentMode::ScaleAspectFill);
        // Tries the current language, then English. If both are missing, the empty text still
        // replaces the title left by the tile's earlier use.
        auto title = localizedTitle(foundation::LanguageUtil::currentLanguage(), entry.titleMap);
        if (!title)
            title = localizedTitle("en", entry.titleMap);
        cell->titleLabel->setText(title.value_or(std::string()));
    }
    // Set for each tile, selected or not, because a reused cell may still show the state of
    // another entry.
    cell->showSelected(entry.isSelected.value_or(false));
    // A reused tile must not keep another tile's ring, and a reload during a download keeps the ring.
    cell->setProgress(entry.downloadStatus == DownloadStatus::downloading ? entry.downloadProgress.value_or(0)
                                                                          : 0);

    const char* badge = badgeImage(entry.downloadStatus);
    cell->downloadStatus->setImage(badge ? ui::ImageAssets::named(badge) : nullptr);
    // The status picks the badge's image, but this decides whether it shows: it is hidden for an
    // entry that needs no package or whose package file is already there.
    const bool hasPackage = entry.packageURL && !entry.packageURL->empty();
    cell->downloadStatus->setHidden(!hasPackage || isPackageOnDevice(entry));
    return cell;
}

// Follows the model to its view, then to the delegate that supplies the layer's picture. If a link
// is missing, or the filter or the preview cannot be made, the result is the blank image, so the
// tile's background shows.
std::shared_ptr<gfx::Image> FilterCollectionDelegate::tilePicture(const materials::FilterModel& entry) {
    std::shared_ptr<gfx::Image> source;
    if (auto sheet = m_model->view())
        if (auto layer = sheet->filterSettingDelegate())
            source = layer->filterInputImage(sheet->panelView());
    // The filter is made at strength 1.0 for the preview, not at a strength set for the layer.
    if (source)
        if (auto filter = m_model->filterFor(entry, 1.0))
            if (auto preview = previews().preview(source, *filter))
                return preview;
    // Created once, on the first fallback, and shared by the tiles that need it.
    static const auto blank = foundation::ImageUtilities::fromColor(gfx::Color::clear(), false, {1, 1}, 1);
    return blank;
}

FilterTilePreviews& FilterCollectionDelegate::previews() {
    if (!m_previews) {
        const double scale = m_collectionView->traitCollection().displayScale;
        // The preview width is in pixels: the tile width times the display scale, rounded up, so
        // 151.5 would become 152. A scale of 0 or less is treated as 1. Creation waits for the
        // first use because the scale comes from the view's traits.
        m_previews.emplace(int(std::ceil(kTileWidth * (scale > 0 ? scale : 1))));
    }
    return *m_previews;
}

void FilterCollectionDelegate::didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    m_model->selectFilter(indexPath, true, true, 1.0);
}

void FilterCollectionDelegate::updateDownload(DownloadStatus status, ui::IndexPath indexPath,
                                              double progress) {
    // A tile with no cell at the moment gives null here and is skipped. It catches up when
    // cellForItem() next fills it from the model, so the model has to hold the new status and
    // progress as well.
    auto* cell = dynamic_cast<FilterSettingCell*>(m_collectionView->cellForItem(indexPath));
    if (!cell)
        return;
    cell->setProgress(progress);
    if (!cell->downloadStatus)
        return;
    // Here any status not listed falls through to the download-again badge, whereas badgeImage()
    // gives such a status no badge. A new status value therefore needs a decision in both places.
    const char* badge = status == DownloadStatus::notDownloaded ? "bg_download"
                        : status == DownloadStatus::wait || status == DownloadStatus::downloading ||
                                status == DownloadStatus::downloaded
                            ? nullptr
                            : "bg_redownload";
    // Changes just the image. Whether the badge is hidden stays as cellForItem() left it.
    cell->downloadStatus->setImage(badge ? ui::ImageAssets::named(badge) : nullptr);
}

} // namespace panels
