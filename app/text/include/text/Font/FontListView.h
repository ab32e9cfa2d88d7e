#pragma once

#include <materials/Font/FontModel.h>
#include <materials/Managers/MaterialDownloaderDelegate.h>

#include <ui/CollectionViewDataSource.h>
#include <ui/CollectionViewDelegateFlowLayout.h>
#include <ui/IndexPath.h>
#include <ui/View.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace materials {
class MaterialDownloading;
}

namespace ui {
class CollectionView;
}

namespace text {

class FontListCell;

// The font page of the text editor: a three-column grid of font previews, the fonts of the user's
// language first. Picking a font that is not on the device downloads its file from the resource host,
// with a ring around the cell showing the fraction; the file is then registered and the font's
// PostScript name reported. Only the last font that needed a download is selected when its file arrives.
//
// Creation starts a refresh of the list file (read by the next list made), reads the list and builds
// the grid. Main thread only; reports run on the main thread.
class FontListView : public ui::View,
                     public ui::CollectionViewDataSource,
                     public ui::CollectionViewDelegateFlowLayout,
                     public materials::MaterialDownloaderDelegate {
public:
    FontListView();
    explicit FontListView(const gfx::Rect& frame);
    // With the caller's download queue instead of a MaterialDownloader of its own.
    FontListView(const gfx::Rect& frame, std::shared_ptr<materials::MaterialDownloading> downloader);
    ~FontListView() override;

    // Asked before a font may be chosen; unset allows.
    std::function<bool()> canSelected;
    // The chosen font's PostScript name (for a built-in font its packageID).
    std::function<void(const std::string&)> hasSelectedFont;
    // The font name of the text being edited, for selectDefaultFont().
    std::optional<std::string> defaultFontName;

    // Shows the font of defaultFontName as chosen, scrolled to the vertical centre, without reporting:
    // the first font whose fontName contains it, or whose file was registered under that name in this
    // run. Any other name selects nothing.
    void selectDefaultFont();

    const std::vector<materials::FontModel>& fonts() const { return m_fonts; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }
    // The item whose download the user waits for.
    const std::optional<ui::IndexPath>& shouldSelectIndexPath() const { return m_shouldSelectIndexPath; }
    const std::optional<ui::IndexPath>& selectedIndexPath() const { return m_selectedIndexPath; }
    // The item of each running download, by the absolute string of its address.
    const std::map<std::string, ui::IndexPath>& indexPathMap() const { return m_indexPathMap; }
    // The last fraction of each item whose download runs.
    const std::map<ui::IndexPath, double>& progressMap() const { return m_progressMap; }
    // Created on first use unless given.
    materials::MaterialDownloading& downloader();

    // The list: the configuration folder's "font.json", else (missing, empty or undecodable) the main
    // bundle's "ios_font_packs.json", else nothing (logged); ordered for the display language.
    static std::vector<materials::FontModel> loadFonts();
    // Fonts of `language` first; for Chinese languages then the other Chinese fonts; then the rest, each
    // group in list order.
    static std::vector<materials::FontModel> orderFonts(const std::vector<materials::FontModel>& fonts,
                                                        const std::optional<std::string>& language);
    // True when `body` is a non-empty JSON array of font entries: only such a body replaces "font.json".
    static bool isFontList(std::string_view body);

    // Registers the downloaded file of a package path (relative to the resource host, or a full address)
    // and returns its PostScript name; nothing without a path, or when the file is missing or refused.
    static std::optional<std::string> registerFont(const std::optional<std::string>& packageURL);
    // PostScript name → package path of every file registered in this run.
    static const std::map<std::string, std::string>& registeredFonts();

    static constexpr const char* kCellIdentifier = "cell";
    static constexpr const char* kListFileName = "font.json";
    static constexpr double kLineSpacing = 12;
    static constexpr double kInteritemSpacing = 12;
    static constexpr gfx::EdgeInsets kContentInset{16, 22, 16, 22};
    static constexpr int kColumns = 3;
    // Preview pictures are 190 × 74.
    static constexpr double kPreviewAspect = 74.0 / 190.0;

    // Data source and flow-layout delegate of the grid.
    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, const ui::IndexPath&) override;
    std::optional<gfx::Size> sizeForItem(ui::CollectionView&, ui::CollectionViewLayout&,
                                         const ui::IndexPath&) override;
    bool shouldSelectItem(ui::CollectionView&, const ui::IndexPath&) override;
    void didSelectItem(ui::CollectionView&, const ui::IndexPath&) override;

    // Reports of the download queue.
    void didAddDownload(const core::URL& url) override;
    void didFailDownload(const core::URL& url) override;
    void didFinishDownload(const core::URL& url, const std::filesystem::path& file,
                           std::size_t remaining) override;
    void didUpdateDownloadProgress(const core::URL& url, const net::HttpProgress& progress,
                                   std::size_t taskCount) override;

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    void loadData();
    void setupCollectionView();
    std::optional<ui::IndexPath> itemOf(const core::URL& url) const;
    const materials::FontModel* fontAt(const ui::IndexPath& indexPath) const;
    FontListCell* visibleCell(const ui::IndexPath& indexPath) const;
    void select(const ui::IndexPath& indexPath);
    void reload(std::vector<ui::IndexPath> indexPaths);
    // Registers the font's file; a file that does not register reports nothing. One the check refuses is
    // removed, so that the next tap fetches it again.
    std::optional<std::string> registerDownloadedFont(const ui::IndexPath& indexPath);

    std::shared_ptr<materials::MaterialDownloading> m_downloader;
    std::vector<materials::FontModel> m_fonts;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::optional<ui::IndexPath> m_shouldSelectIndexPath;
    std::optional<ui::IndexPath> m_selectedIndexPath;
    std::map<std::string, ui::IndexPath> m_indexPathMap;
    std::map<ui::IndexPath, double> m_progressMap;
};

} // namespace text
