#pragma once

#include <panels/ColorModel.h>
#include <panels/ColorPickerUserProtocol.h>

#include <materials/Background/CutoutBGModel.h>
#include <materials/Managers/MaterialDownloaderDelegate.h>

#include <components/XibView.h>

#include <foundation/CanvasSetting.h>

#include <ui/CollectionViewCompositionalLayout.h>
#include <ui/CollectionViewDataSource.h>
#include <ui/CollectionViewDelegate.h>
#include <ui/IndexPath.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {
class Image;
}
namespace materials {
class MaterialDownloading;
}
namespace ui {
class Button;
class CollectionView;
class Label;
class PanGestureRecognizer;
} // namespace ui

namespace panels {

class BackgroundSettingsCell;
class BackgroundSettingsNetworkCell;

// The background sheet: a vertical list of sideways-scrolling rows. Its first row holds the photo entry,
// the eyedropper, a divider, then the swatches of the colour list ("colors.json"); below it one row per
// category of the downloadable background list, each picture fetched on its first tap and applied when it
// arrives. The list is read once per sheet from "background.json" in the configure folder (else the app's
// own "cutoutbg.json") while a fresh copy is fetched for the next sheet. The sheet keeps only its
// own selection and reports every choice through its callbacks; the editor previews the choice, keeps it
// on confirm and puts the old background back on cancel. It opens minHeight tall and a drag on it
// stretches it up to two thirds of the screen. Its views come from the interface
// "BackgroundSettingsView". Main thread; create with ui::make<BackgroundSettingsView>().
class BackgroundSettingsView : public XibView,
                               public ColorPickerUserProtocol,
                               public ui::CollectionViewDataSource,
                               public ui::CollectionViewDelegate,
                               public materials::MaterialDownloaderDelegate {
public:
    using XibView::XibView;

    // Callbacks, set by the editor; an unset one is skipped.
    std::function<void(BackgroundSettingsView& panel)> cancel;
    // The choice to keep: selectedImage, selectedColor and the selection.
    std::function<void(BackgroundSettingsView& panel, std::shared_ptr<gfx::Image> image,
                       std::optional<ColorModel> color, std::optional<ui::IndexPath> indexPath)>
        confirm;
    // The photo entry was tapped.
    std::function<void(BackgroundSettingsView& panel)> selectPhoto;
    // The eyedropper was tapped; removeColorPicker when the selection leaves it.
    std::function<void(BackgroundSettingsView& panel)> showColorPicker;
    std::function<void(BackgroundSettingsView& panel)> removeColorPicker;
    // A swatch (no image) or a downloaded picture (no colour) to preview.
    std::function<void(BackgroundSettingsView& panel, std::shared_ptr<gfx::Image> image,
                       std::optional<ColorModel> color)>
        backgroundChanged;
    // The applied downloaded picture was tapped again: the editor crops it.
    std::function<void(BackgroundSettingsView& panel, std::shared_ptr<gfx::Image> image)> shouldEditImage;

    // The current choice: a photo or downloaded picture, or a swatch or eyedropper colour.
    std::shared_ptr<gfx::Image> selectedImage;
    std::optional<ColorModel> selectedColor;
    // Download progress per item, 0 to 1.
    std::map<ui::IndexPath, double> progressMap;
    // Download URL (absolute string) → its item.
    std::map<std::string, ui::IndexPath> indexPathMap;
    // Items drawn with the try-again mark: their download failed or their package did not give a
    // picture. Starting the item's download again clears its mark.
    std::vector<ui::IndexPath> downloadFailedIndexPath;
    // The downloadable background list; none when neither copy decodes.
    std::optional<materials::CutoutBGModel> cutoutBGData;
    // The entries of the first row.
    std::vector<ColorModel> colors;
    // Collapsed height of the sheet.
    double minHeight{kMinimumHeight};
    // Bottom edge of the sheet when the current drag began.
    double maxY{0};
    // The canvas aspect chosen while cropping a photo during this opening; the editor's alone.
    std::optional<foundation::CanvasSetting> imageCropAspect;

    // Outlets, connected by the interface.
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::CollectionView> collectionView;

    // The item shown as selected.
    const std::optional<ui::IndexPath>& selectedIndexPath() const { return m_selectedIndexPath; }

    // The selection to show on opening: selects it and, unless it is none or the eyedropper, brings it
    // into view one main-queue turn later and draws the list again the turn after.
    const std::optional<ui::IndexPath>& defaultSelectedIndexPath() const {
        return m_defaultSelectedIndexPath;
    }
    void setDefaultSelectedIndexPath(std::optional<ui::IndexPath> indexPath);
    // The eyedropper colour to show on opening; taken only when the opening selection is the eyedropper.
    const std::optional<gfx::Color>& defaultPickerColor() const { return m_defaultPickerColor; }
    void setDefaultPickerColor(std::optional<gfx::Color> color);

    // The eyedropper's colour; setting it redraws the eyedropper entry, which makes it the chosen colour.
    std::optional<gfx::Color> colorFromPicker() const override { return m_colorFromPicker; }
    void setColorFromPicker(std::optional<gfx::Color> color) override;

    // The picture downloads, made on first use (MaterialDownloader) unless set before.
    materials::MaterialDownloading& downloader();
    void setDownloader(std::shared_ptr<materials::MaterialDownloading> downloader);

    // Two thirds of the main screen's height, read on first use.
    double maxHeight();

    // The photo (cropped) came back: it becomes the choice, the photo entry the selection. No callback.
    virtual void markPhotoSelected(const std::shared_ptr<gfx::Image>& image);
    // Starts the fetch of a fresh background list for the next sheet, reads the list for this one into
    // cutoutBGData and the colour list into `colors`.
    virtual void loadData();
    // Drags stretch the sheet upwards from its bottom edge; a release snaps it to either height.
    virtual void handlePanGestureRecognizer(ui::PanGestureRecognizer& recognizer);
    // An expanded sheet folds back to minHeight (0.1 s), then scrolls to `indexPath` and redraws the list;
    // at or below the midpoint nothing happens.
    virtual void collapse(std::optional<ui::IndexPath> scrollTo);
    // Actions of the interface's buttons.
    virtual void handleCancelButtonClick(ui::Button& sender);
    virtual void handleConfirmButtonClick(ui::Button& sender);

    // The cell of the old selection shows itself unselected (leaving the eyedropper also ends the
    // picking and clears its colour) and the cell of `target` selected. The caller then stores `target`
    // as the selection.
    void updateSelection(std::optional<ui::IndexPath> target);

    // The list's section `section`: the first row's hand-placed tiles, or a row of download tiles.
    ui::LayoutSection layoutSection(int section) const;
    // The first row's tile frames for `entries`, walking from x = 4; `width` receives the final x.
    static std::vector<gfx::Rect> firstRowFrames(const std::vector<ColorModel>& entries, double* width);

    // A touch outside the sheet folds it back first.
    ui::View* hitTest(gfx::Point point, const ui::Event* event) override;

    int numberOfSections(ui::CollectionView&) override;
    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, const ui::IndexPath&) override;
    std::shared_ptr<ui::CollectionReusableView>
    viewForSupplementaryElement(ui::CollectionView&, std::string_view kind, const ui::IndexPath&) override;
    void didSelectItem(ui::CollectionView&, const ui::IndexPath&) override;

    // materials::MaterialDownloaderDelegate; a URL the sheet did not start is ignored.
    void didAddDownload(const core::URL& url) override;
    void didFailDownload(const core::URL& url) override;
    void didFinishDownload(const core::URL& url, const std::filesystem::path& file,
                           std::size_t remaining) override;
    void didUpdateDownloadProgress(const core::URL& url, const net::HttpProgress& progress,
                                   std::size_t taskCount) override;

    static constexpr double kMinimumHeight = 269;
    static constexpr double kHeightAnimationDuration = 0.1;
    // Fixed roles of the first row.
    static constexpr int kColorSection = 0;
    static constexpr int kPhotoItem = 0;
    static constexpr int kPickerItem = 1;
    static constexpr int kDividerItem = 2;
    // The progress shown as soon as a download starts.
    static constexpr double kStartedProgress = 0.01;
    static constexpr const char* kListFileName = "background.json";

protected:
    void setupUI() override;

private:
    void installLayout();
    // The first row's cells and taps.
    std::shared_ptr<ui::CollectionViewCell> colorCell(ui::CollectionView& view,
                                                      const ui::IndexPath& indexPath);
    void selectColorItem(const ui::IndexPath& indexPath);
    // The eyedropper entry shows colorFromPicker (grey without one); a picked colour becomes the choice.
    void drawPicker(BackgroundSettingsCell& cell);
    // The download rows' cells, taps and their picture.
    std::shared_ptr<ui::CollectionViewCell> networkCell(ui::CollectionView& view,
                                                        const ui::IndexPath& indexPath);
    const materials::CutoutBGCategory* category(int section) const;
    const materials::CutoutBGItem* item(const ui::IndexPath& indexPath) const;
    BackgroundSettingsNetworkCell* shownNetworkCell(const ui::IndexPath& indexPath) const;
    void loadThumbnail(BackgroundSettingsNetworkCell& cell, const materials::CutoutBGItem& entry) const;
    void selectNetworkItem(const ui::IndexPath& indexPath);
    void applyNetworkItem(const ui::IndexPath& indexPath);
    void editNetworkItem(const ui::IndexPath& indexPath);
    // The item's picture from its package on the device, named; none (the item marked for another
    // download, its damaged package removed) when the package does not give one.
    std::shared_ptr<gfx::Image> networkImage(const ui::IndexPath& indexPath);
    void markForRetry(const ui::IndexPath& indexPath);
    // The item's download started, moved or ended: its progress and cell.
    void showProgress(const ui::IndexPath& indexPath, double progress);
    void loadBackgroundList();
    // The opening selection's scroll, and the redraw after it.
    void scrollToDefaultSelection(const ui::IndexPath& indexPath);

    std::optional<ui::IndexPath> m_selectedIndexPath;
    std::optional<ui::IndexPath> m_defaultSelectedIndexPath;
    std::optional<gfx::Color> m_defaultPickerColor;
    std::optional<gfx::Color> m_colorFromPicker;
    std::optional<double> m_maxHeight;
    std::shared_ptr<materials::MaterialDownloading> m_downloader;
};

} // namespace panels
