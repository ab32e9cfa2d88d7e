/*
 * Shows a picker of stickers as horizontal pages: section 0 is an overview with one cover per
 * pack, and section n shows the stickers of pack n. The list comes from a local copy, or from the
 * bundled one when that does not decode, and a download refreshes the copy on disk. The menu strip
 * and the pages keep each other in step through a shared index. A tap hands over a sticker that is
 * already stored, or starts a download whose callbacks find the cell again through m_indexPathMap,
 * keyed by URL, and m_progressMap, keyed by index path.
 */
#include <panels/LocalizedTitle.h>
#include <panels/StickerCollectionCell.h>
#include <panels/StickerItemCell.h>
#include <panels/StickerMenuView.h>
#include <panels/StickerViewController.h>

#include <materials/ListLimits.h>
#include <materials/Managers/MaterialDownloader.h>

#include <foundation/AppConfig.h>
#include <foundation/ColorUtilities.h>
#include <foundation/FilePath.h>
#include <foundation/ImageUtilities.h>
#include <foundation/LanguageUtil.h>
#include <foundation/NetworkImageView.h>
#include <foundation/ToastUtil.h>
#include <foundation/ads/GADManager.h>

#include <ui/CollectionView.h>
#include <ui/CollectionViewCompositionalLayout.h>
#include <ui/Label.h>

#include <core/Bundle.h>
#include <core/DispatchQueue.h>
#include <core/FileManager.h>
#include <core/Json.h>
#include <core/Logger.h>

#include <gfx/Color.h>
#include <gfx/Image.h>

#include <algorithm>
#include <cstdint>
#include <span>

namespace panels {

namespace {

// The sticker list in `text`; nothing when it is not a JSON object of the list's shape.
std::optional<materials::StickerModel> decodeList(std::string_view text) {
    // The element limit bounds what a huge or damaged reply can make the parser build.
    auto value = core::json::parse(text, core::json::Limits{materials::ListLimits::kMaxElements});
    if (!value || !value->is_object())
        return std::nullopt;
    // JSON that parses can still have fields of the wrong type. The decoder reports that by
    // throwing, and it is turned into an empty result here so that callers have one failure case
    // to handle.
    try {
        return materials::StickerModel::fromJson(*value);
    } catch (const core::json::DecodeError& error) {
        core::Logger::error(std::string("sticker list does not decode: ") + error.what());
        return std::nullopt;
    }
}

// An unreadable file and an undecodable one give the same empty result, which is what lets
// loadStickerList fall back to the bundled list in both cases.
std::optional<materials::StickerModel> readList(const std::filesystem::path& file) {
    auto bytes = core::FileManager::readFile(file);
    if (!bytes)
        return std::nullopt;
    return decodeList(*bytes);
}

// A section that takes no space, for the layout provider to return when it has no controller or
// collection view to measure for; the provider must return a section by value.
ui::LayoutSection emptySection() {
    ui::LayoutItem item{{ui::LayoutDimension::absolute(0), ui::LayoutDimension::absolute(0)}, {}};
    ui::LayoutSection section;
    section.group = ui::LayoutGroup::horizontal(item.size, {item});
    return section;
}

} // namespace

StickerViewController::StickerViewController() {
    setInterfaceName("StickerViewController");
}

StickerViewController::~StickerViewController() {
    foundation::GADManager::removeBanners(m_adBannerView);
}

// Created on first use, so a downloader injected through setDownloader before then is the one used
// and no default is built.
materials::MaterialDownloading& StickerViewController::downloader() {
    if (!m_downloader)
        m_downloader = materials::MaterialDownloader::create();
    return *m_downloader;
}

// Before the view is loaded only the pointer is kept, and viewDidLoad sets the delegate. After
// that the delegate has to be set here, or the new downloader would report to nobody. Passing null
// makes the next downloader() call create a default one.
void StickerViewController::setDownloader(std::shared_ptr<materials::MaterialDownloading> downloader) {
    m_downloader = std::move(downloader);
    if (m_downloader && isViewLoaded())
        m_downloader->setDelegate(weakAs<StickerViewController>());
}

void StickerViewController::viewDidLoad() {
    BaseController::viewDidLoad();
    downloader().setDelegate(weakAs<StickerViewController>());
    if (titleLabel)
        titleLabel->setText(foundation::LanguageUtil::stringWithKey("sticker_text"));
    setupLayout();
    loadStickerList();
    // The menu's closure and the queued block hold the controller weakly: the controller holds the
    // menu, so a strong capture would form a cycle.
    std::weak_ptr<StickerViewController> weak = weakAs<StickerViewController>();
    if (menuView) {
        menuView->selectedIndexChanged = [weak](int index) {
            auto self = weak.lock();
            if (!self || !self->collectionView)
                return;
            // The menu's index is a section number, overview included. With pages 390 wide, index
            // 2 scrolls to x = 780. An index outside the current sections is ignored instead of
            // scrolling past the last page.
            if (index >= 0 && index < self->collectionView->numberOfSections())
                self->collectionView->setContentOffset({self->pageWidth() * index, 0}, true);
        };
    }
    // Runs in a later turn of the main queue, after viewDidLoad has returned; by then the screen
    // may be gone, hence the lock.
    core::DispatchQueue::main().async([weak] {
        if (auto self = weak.lock())
            self->refreshAdBanner();
    });
}

void StickerViewController::viewDidAppear(bool animated) {
    BaseController::viewDidAppear(animated);
    if (!foundation::AppConfig::shared().isReachable())
        foundation::ToastUtil::showNetworkUnavailable();
}

// Starts the download, then reads whatever list is on disk at that moment. The completion only
// reports an unreachable host and does not reload, so a list that arrives afterwards is seen by
// the next load.
void StickerViewController::loadStickerList() {
    const std::filesystem::path local = foundation::FilePath::configurePath() + kListFileName;
    // A host that cannot be reached holds the stickers' pictures too: say so once the picker is on show.
    std::weak_ptr<StickerViewController> weak = weakAs<StickerViewController>();
    // Errors other than "unreachable" stay silent here, since the local or bundled list still
    // fills the picker.
    auto unreachable = [weak](const core::Expected<void>& result) {
        auto self = weak.lock();
        if (!self || result || result.error().code != "unreachable")
            return;
        self->whenAppeared([] {
            // Offline, the network toast of the appearance has said it.
            if (foundation::AppConfig::shared().isReachable())
                foundation::ToastUtil::showDownloadFailed();
        });
    };
    // Only a list replaces the local copy: an error page or a damaged reply would hide every pack.
    materials::MaterialDownloader::downloadFile(
        foundation::AppConfig::shared().stickerPacksURL(), local, std::move(unreachable),
        [](const std::string& body) { return decodeList(body).has_value(); });
    m_stickerData = readList(local);
    // Reached when there is no local copy or it does not decode. If the bundled list fails too,
    // m_stickerData stays empty and the picker has no sections.
    if (!m_stickerData) {
        if (auto builtIn = core::Bundle::main().path("sticker", "json"))
            m_stickerData = readList(*builtIn);
    }
}

// Builds a horizontally paged layout and connects this controller as data source and delegate.
// Each section is laid out by the provider, which the layout calls again whenever it needs
// sections, so it must cope with being called at any later time.
void StickerViewController::setupLayout() {
    if (!collectionView)
        return;
    // The collection view keeps the layout and the layout keeps the provider; a strong capture
    // would keep the controller alive through its own view.
    std::weak_ptr<StickerViewController> weak = weakAs<StickerViewController>();
    auto provider = [weak](int section, const ui::LayoutEnvironment& environment) {
        auto self = weak.lock();
        if (!self || !self->collectionView)
            return emptySection();
        auto& pages = *self->collectionView;
        // Opens on the chosen page.
        if (self->selectSection >= 0 && self->selectSection < pages.numberOfSections())
            pages.setContentOffset({self->pageWidth() * self->selectSection, pages.contentOffset().y});
        // Three items and two gaps fill the row inside the insets.
        const double rowWidth = std::max(0.0, environment.containerSize.width - 2 * kInset);
        // For a row of 320 with gaps of 10, the side is (320 - 2 * 10) / 3 = 100. The clamps to
        // zero matter while the container is still narrower than its insets, when the sum would be
        // negative.
        const double side = std::max(0.0, (rowWidth - (kItemsPerRow - 1) * kInterItemSpacing) / kItemsPerRow);
        // Sticker cells are square, while overview cells have a fixed height that leaves room for
        // the title under the cover.
        const double height = section == 0 ? kOverviewItemHeight : side;
        ui::LayoutItem item{{ui::LayoutDimension::absolute(side), ui::LayoutDimension::absolute(height)}, {}};
        ui::LayoutSection result;
        result.group = ui::LayoutGroup::horizontal(
            {ui::LayoutDimension::fractionalWidth(1), ui::LayoutDimension::absolute(height)}, {item},
            kItemsPerRow);
        result.group.interItemSpacing = kInterItemSpacing;
        result.contentInsets = {kInset, kInset, kInset, kInset};
        result.interGroupSpacing = section == 0 ? kOverviewGroupSpacing : kStickerGroupSpacing;
        result.orthogonalScrollingBehavior =
            ui::CollectionViewLayout::OrthogonalScrollingBehavior::Continuous;
        return result;
    };
    auto layout = std::make_shared<ui::CollectionViewCompositionalLayout>(
        provider, ui::CollectionViewCompositionalLayout::Configuration{
                      ui::CollectionViewCompositionalLayout::ScrollDirection::Horizontal, 0});
    collectionView->setCollectionViewLayout(layout);
    collectionView->setPagingEnabled(true);
    collectionView->setShowsHorizontalScrollIndicator(false);
    collectionView->registerCellInterface("StickerCollectionCell", kCollectionCellIdentifier);
    collectionView->registerCellInterface("StickerItemCell", kItemCellIdentifier);
    collectionView->setBackgroundColor(
        foundation::ColorUtilities::dynamic(gfx::Color::grey(0.1), gfx::Color::rgb(0.95, 0.95, 0.96)));
    // Both links are weak because the controller owns the collection view.
    auto self = sharedAs<StickerViewController>();
    collectionView->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(self));
    collectionView->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(self));
}

// Zero without a collection view or before it has a size, so callers that divide by it must check
// first.
double StickerViewController::pageWidth() const {
    return collectionView ? collectionView->bounds().width() : 0;
}

// Takes the section number, which starts at 1 for packs because section 0 is the overview: pack(1)
// is items[0]. Gives null for 0, for negative numbers, past the end and without a list. The
// pointer goes into m_stickerData and is valid only until that is replaced.
const materials::StickerItemModel* StickerViewController::pack(int number) const {
    if (!m_stickerData || !m_stickerData->items || number < 1 ||
        std::size_t(number) > m_stickerData->items->size())
        return nullptr;
    return &(*m_stickerData->items)[std::size_t(number - 1)];
}

void StickerViewController::reloadStickerData() {
    // Loading the view runs viewDidLoad, which fills m_stickerData; without it the menu below
    // would be given an empty list on first use.
    loadViewIfNeeded();
    if (menuView) {
        menuView->stickerData = m_stickerData;
        menuView->reloadData();
    }
    if (collectionView)
        collectionView->reloadData();
    // The new content is laid out before the selection is set, so that the menu has cells and
    // positions for its index.
    view()->layoutIfNeeded();
    if (menuView) {
        menuView->setSelectedIndex(selectSection);
        menuView->collectionView()->collectionViewLayout()->invalidateLayout();
    }
}

void StickerViewController::close() {
    dismiss(true);
}

// ---- Pages -----------------------------------------------------------------------------------------

int StickerViewController::numberOfSections(ui::CollectionView&) {
    // No list means no pages at all, not even the overview. A list without packs still has the
    // overview page, which is then empty.
    if (!m_stickerData)
        return 0;
    return int(m_stickerData->items ? m_stickerData->items->size() : 0) + 1;
}

int StickerViewController::numberOfItemsInSection(ui::CollectionView&, int section) {
    if (section == 0)
        return m_stickerData && m_stickerData->items ? int(m_stickerData->items->size()) : 0;
    const auto* stickers = pack(section);
    if (!stickers || !stickers->itemCount || *stickers->itemCount <= 0)
        return 0;
    // The count comes from the downloaded list, so it is capped before it is narrowed to int and
    // before the view is asked to lay out that many cells.
    if (*stickers->itemCount > kMaximumStickersPerPack) {
        core::Logger::error("sticker pack " + std::to_string(section) + " claims " +
                            std::to_string(*stickers->itemCount) + " stickers; showing " +
                            std::to_string(kMaximumStickersPerPack));
        return kMaximumStickersPerPack;
    }
    return int(*stickers->itemCount);
}

std::shared_ptr<ui::CollectionViewCell> StickerViewController::cellForItem(ui::CollectionView& view,
                                                                           const ui::IndexPath& indexPath) {
    if (indexPath.section == 0) {
        auto cell = std::dynamic_pointer_cast<StickerCollectionCell>(
            view.dequeueReusableCell(kCollectionCellIdentifier, indexPath));
        if (!cell)
            return nullptr;
        // Overview item i stands for pack i + 1, the section it opens.
        const auto* cover = pack(indexPath.item + 1);
        // Image and title are set even when the pack is missing, so that a reused cell does not
        // keep those of its previous pack.
        if (cell->imageView)
            cell->imageView->setImageURL(cover ? cover->fullCollectionURL() : std::nullopt);
        if (cell->titleLabel)
            cell->titleLabel->setText(
                cover ? localizedTitle(foundation::LanguageUtil::currentLanguage(), cover->titleMap)
                            .value_or("")
                      : std::string());
        return cell;
    }
    auto cell =
        std::dynamic_pointer_cast<StickerItemCell>(view.dequeueReusableCell(kItemCellIdentifier, indexPath));
    if (!cell)
        return nullptr;
    const auto* stickers = pack(indexPath.section);
    if (cell->imageView)
        cell->imageView->setImageURL(stickers ? stickers->iconURL(std::size_t(indexPath.item))
                                              : std::nullopt);
    // Progress is kept by index path and not in the cell, so a cell scrolled away during a
    // download shows the right value when it returns, and a reused cell without a download is
    // reset to 0.
    auto progress = m_progressMap.find(indexPath);
    cell->progress = progress == m_progressMap.end() ? 0 : progress->second;
    cell->updateProgress();
    return cell;
}

void StickerViewController::didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    if (indexPath.section == 0) {
        if (!menuView || !collectionView)
            return;
        // Item 0 of the overview opens section 1. The offset is computed from the index the menu
        // reports after being set, so that strip and page agree.
        menuView->setSelectedIndex(indexPath.item + 1);
        collectionView->setContentOffset({pageWidth() * menuView->selectedIndex(), 0}, true);
        return;
    }
    selectSticker(indexPath);
}

// Tries the stored sticker first and goes to the network only when there is none, which is why a
// sticker downloaded earlier works offline.
void StickerViewController::selectSticker(const ui::IndexPath& indexPath) {
    const auto* stickers = pack(indexPath.section);
    if (!stickers || indexPath.item < 0)
        return;
    if (handOver(indexPath))
        return;
    if (!foundation::AppConfig::shared().isReachable()) {
        foundation::ToastUtil::showNetworkUnavailable();
        return;
    }
    // There is no path when the pack does not describe this item; the tap then has no effect.
    auto path = stickers->itemPath(std::size_t(indexPath.item));
    if (!path)
        return;
    // A stored sticker at an absolute path would never be read back.
    if (path->starts_with('/')) {
        core::Logger::error("sticker pack " + std::to_string(indexPath.section) +
                            " has an absolute resource folder; its stickers cannot be downloaded");
        return;
    }
    auto url = downloader().download(*path);
    if (!url)
        return;
    // The URL is the only thing the download callbacks bring back, so it has to be mapped to the
    // cell first. The direct call after it then records progress 0, since a notice sent from
    // inside download() would have found no entry.
    m_indexPathMap[url->absoluteString()] = indexPath;
    didAddDownload(*url);
}

// Returns whether stored data was found, not whether the sticker was delivered. False tells
// selectSticker to download; true means a download would not help, also when nobody is listening
// or the picture does not decode.
bool StickerViewController::handOver(const ui::IndexPath& indexPath) {
    const auto* stickers = pack(indexPath.section);
    if (!stickers || indexPath.item < 0)
        return false;
    auto data = stickers->decryptedItemData(std::size_t(indexPath.item));
    if (!data)
        return false;
    if (!complete)
        return true;
    auto image = foundation::ImageUtilities::decoded(
        std::span(reinterpret_cast<const std::uint8_t*>(data->data()), data->size()));
    if (!image) {
        core::Logger::error("sticker " + std::to_string(indexPath.item) + " of pack " +
                            std::to_string(indexPath.section) + " does not decode: " + image.error().message);
        return true;
    }
    // The name uses the English title whatever the interface language is, followed by the item's
    // number: a pack titled "Cats" gives "Cats4" for item 4.
    auto name = localizedTitle("en", stickers->titleMap).value_or("") + std::to_string(indexPath.item);
    // The screen may go while the editor takes the sticker.
    auto self = sharedAs<StickerViewController>();
    complete(foundation::ImageUtilities::trimmedToAlpha(*image), std::move(name), indexPath.section);
    dismiss(true);
    return true;
}

void StickerViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    // The delegate also serves scroll views other than the pager, such as rows scrolling sideways
    // inside a section; those must not move the menu.
    if (!collectionView || &scrollView != collectionView.get() || !menuView)
        return;
    const double width = pageWidth();
    if (width <= 0)
        return;
    // At rest the offset is a multiple of the page width: 780 / 390 selects index 2.
    menuView->setSelectedIndex(int(scrollView.contentOffset().x / width));
}

// ---- Downloads -------------------------------------------------------------------------------------

void StickerViewController::showProgress(const ui::IndexPath& indexPath, double progress) {
    if (!collectionView)
        return;
    // Only a cell currently on screen is found. For others the value waits in m_progressMap until
    // cellForItem reads it.
    if (auto* cell = dynamic_cast<StickerItemCell*>(collectionView->cellForItem(indexPath))) {
        cell->progress = progress;
        cell->updateProgress();
    }
}

void StickerViewController::didAddDownload(const core::URL& url) {
    // A URL that this screen did not request, or whose entry is already removed, is ignored here
    // and in the other callbacks.
    auto found = m_indexPathMap.find(url.absoluteString());
    if (found == m_indexPathMap.end())
        return;
    m_progressMap[found->second] = 0;
    showProgress(found->second, 0);
}

void StickerViewController::didUpdateDownloadProgress(const core::URL& url, const net::HttpProgress& progress,
                                                      std::size_t) {
    auto found = m_indexPathMap.find(url.absoluteString());
    if (found == m_indexPathMap.end())
        return;
    const double fraction = progress.fractionCompleted();
    m_progressMap[found->second] = fraction;
    showProgress(found->second, fraction);
}

void StickerViewController::didFinishDownload(const core::URL& url, const std::filesystem::path&,
                                              std::size_t) {
    auto found = m_indexPathMap.find(url.absoluteString());
    if (found == m_indexPathMap.end())
        return;
    // Copied because the entry is erased below and handOver runs outside code in between.
    const ui::IndexPath indexPath = found->second;
    // Erased before the cell is updated, so that neither this cell nor one dequeued later keeps
    // showing a finished download.
    m_progressMap.erase(indexPath);
    showProgress(indexPath, 0);
    // Keeps the screen while it hands the sticker over and closes.
    auto self = sharedAs<StickerViewController>();
    // Goes through the same path as a tap on a stored sticker: the file is now on disk, so it is
    // read, decoded, passed to complete and the screen closes.
    handOver(indexPath);
    m_indexPathMap.erase(url.absoluteString());
}

void StickerViewController::didFailDownload(const core::URL& url) {
    auto found = m_indexPathMap.find(url.absoluteString());
    if (found == m_indexPathMap.end())
        return;
    const ui::IndexPath indexPath = found->second;
    // The same clean-up as after success; with both entries gone, a new tap starts again from 0.
    m_progressMap.erase(indexPath);
    showProgress(indexPath, 0);
    m_indexPathMap.erase(url.absoluteString());
    // A refused transfer can end before any progress shows: without a word the tap would seem lost.
    foundation::ToastUtil::showDownloadFailed();
}

} // namespace panels
