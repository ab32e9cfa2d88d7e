#pragma once

#include <materials/Managers/MaterialDownloaderDelegate.h>
#include <materials/Sticker/StickerModel.h>

#include <foundation/BaseController.h>
#include <foundation/ads/BottomAdBanner.h>

#include <ui/CollectionViewDataSource.h>
#include <ui/CollectionViewDelegate.h>
#include <ui/IndexPath.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace gfx {
class Image;
}
namespace materials {
class MaterialDownloading;
}
namespace ui {
class CollectionView;
class Constraint;
class Label;
} // namespace ui

namespace panels {

class StickerMenuView;

// The sticker picker: the packs of the sticker list page by page (page 0 an overview of all packs, page k
// the stickers of pack k) under a tab strip naming them, and a banner at the bottom. A sticker already
// on the device goes to `complete` at once and the picker closes; one that is not is downloaded with a
// ring on its cell and handed over as soon as it arrives; a failed download drops the ring and says so
// in the "download_failed" toast. The list is read from its local copy (else the app's own) when the
// picker opens, while a fresh copy is fetched for the next opening; when that fetch finds the host
// unreachable, the same toast says so once the picker is on show. Its views come from the interface
// "StickerViewController". Main thread only.
class StickerViewController : public foundation::BaseController,
                              public foundation::BottomAdBanner,
                              public ui::CollectionViewDataSource,
                              public ui::CollectionViewDelegate,
                              public materials::MaterialDownloaderDelegate {
public:
    using Image = std::shared_ptr<gfx::Image>;
    // The sticker cropped to its visible pixels, the pack's English title followed by the sticker's
    // index in the pack (from 0), and the page it was on (1 for the first pack).
    using Complete = std::function<void(Image image, std::string name, int section)>;

    static constexpr const char* kCollectionCellIdentifier = "StickerCollectionCell";
    static constexpr const char* kItemCellIdentifier = "StickerItemCell";
    static constexpr const char* kListFileName = "sticker.json";
    static constexpr double kInset = 16;
    static constexpr double kInterItemSpacing = 16;
    static constexpr double kOverviewItemHeight = 200;
    static constexpr double kOverviewGroupSpacing = 10;
    static constexpr double kStickerGroupSpacing = 15;
    static constexpr int kItemsPerRow = 3;
    // A pack claiming more stickers shows this many: the count comes from a downloaded list.
    static constexpr int kMaximumStickersPerPack = 10000;

    StickerViewController();
    ~StickerViewController() override;

    Complete complete;
    // The page to open on; set before reloadStickerData().
    int selectSection{0};
    const std::optional<materials::StickerModel>& stickerData() const { return m_stickerData; }

    // Outlets.
    std::shared_ptr<StickerMenuView> menuView;
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::CollectionView> collectionView;
    void setAdBannerView(std::shared_ptr<ui::View> view) { m_adBannerView = std::move(view); }
    void setAdBannerBottom(std::shared_ptr<ui::Constraint> bottom) { m_adBannerBottom = std::move(bottom); }

    // Download URL (absolute string) → the grid cell that asked for it.
    const std::map<std::string, ui::IndexPath>& indexPathMap() const { return m_indexPathMap; }
    // Download fraction per grid cell.
    const std::map<ui::IndexPath, double>& progressMap() const { return m_progressMap; }

    // The sticker downloads, made on first use (MaterialDownloader) unless set before.
    materials::MaterialDownloading& downloader();
    void setDownloader(std::shared_ptr<materials::MaterialDownloading> downloader);

    // Shows the list in the tabs and pages and selects tab selectSection.
    void reloadStickerData();
    // The close button.
    void close();

    std::shared_ptr<ui::View> adBannerView() const override { return m_adBannerView; }
    std::shared_ptr<ui::Constraint> adBannerBottom() const override { return m_adBannerBottom; }

    // ui::CollectionViewDataSource
    int numberOfSections(ui::CollectionView&) override;
    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, const ui::IndexPath&) override;
    // ui::CollectionViewDelegate
    void didSelectItem(ui::CollectionView&, const ui::IndexPath&) override;
    void scrollViewDidEndDecelerating(ui::ScrollView&) override;
    // materials::MaterialDownloaderDelegate
    void didAddDownload(const core::URL& url) override;
    void didFailDownload(const core::URL& url) override;
    void didFinishDownload(const core::URL& url, const std::filesystem::path& file,
                           std::size_t remaining) override;
    void didUpdateDownloadProgress(const core::URL& url, const net::HttpProgress& progress,
                                   std::size_t taskCount) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // Starts the fetch of a fresh list for the next opening and reads the list for this one.
    virtual void loadStickerList();

private:
    void setupLayout();
    double pageWidth() const;
    const materials::StickerItemModel* pack(int number) const;
    // Hands the sticker at `indexPath` to `complete` and closes, when its file is on the device and
    // decodes; true then.
    bool handOver(const ui::IndexPath& indexPath);
    void selectSticker(const ui::IndexPath& indexPath);
    void showProgress(const ui::IndexPath& indexPath, double progress);

    std::optional<materials::StickerModel> m_stickerData;
    std::shared_ptr<materials::MaterialDownloading> m_downloader;
    std::map<std::string, ui::IndexPath> m_indexPathMap;
    std::map<ui::IndexPath, double> m_progressMap;
    std::shared_ptr<ui::View> m_adBannerView;
    std::shared_ptr<ui::Constraint> m_adBannerBottom;
};

} // namespace panels
