#pragma once

#include <photos/Album.h>
#include <photos/AuthorizationStatus.h>
#include <photos/SampleType.h>

#include <foundation/BaseController.h>
#include <foundation/LayoutMetrics.h>
#include <foundation/OperationEntry.h>
#include <foundation/PopByGestureRecognizerDelegate.h>
#include <foundation/ads/BottomAdBanner.h>

#include <media/FetchResult.h>
#include <media/PhotoAsset.h>

#include <ui/CollectionViewDataSource.h>
#include <ui/CollectionViewDelegateFlowLayout.h>

#include <gfx/Rect.h>
#include <gfx/Size.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ScrollIndicatorView;

namespace core {
class UserDefaults;
}
namespace gfx {
class Image;
}
namespace help {
class CutoutDoneLoadingView;
}
namespace media {
class Camera;
class PhotoChange;
} // namespace media
namespace ui {
class Button;
class CollectionView;
class Constraint;
class ImageView;
} // namespace ui

namespace photos {

class PhotoAlbumView;
class PhotoManager;
class PhotosAccessTipView;

// The screen through which every feature takes its photo: a camera cell, the feature's sample photos,
// then the library's (or one album's) photos newest first, with an album list, a long-press preview
// and the no-access and limited-access states. Every pick passes handlePickedImage() before one of the
// two completions runs. Callers make it, set the settings and one completion, and push it. Main thread
// only.
class PhotoPickerViewController : public foundation::BaseController,
                                  public foundation::BottomAdBanner,
                                  public foundation::PopByGestureRecognizerDelegate,
                                  public ui::CollectionViewDataSource,
                                  public ui::CollectionViewDelegateFlowLayout {
public:
    using Image = std::shared_ptr<gfx::Image>;
    // A cut-out and its mask.
    using CutoutPair = std::pair<Image, Image>;
    using PickerComplete = std::function<void(PhotoPickerViewController&, Image image,
                                              std::optional<CutoutPair> cutout, bool isSample)>;
    using AvatarPickerComplete =
        std::function<void(PhotoPickerViewController&, Image image, std::optional<gfx::Rect> faceRect)>;

    // What later areas add to the picker, set at their start-up. An empty hook means its feature is
    // absent: no guide shows, a cartoon pick and a quick cut-out are logged and dropped.
    struct Hooks {
        // Offers the cartoon photo guide for `style` (once, as that area decides); true when it showed.
        std::function<bool(PhotoPickerViewController&, const std::string& style)> offerCartoonGuide;
        // Shows the cartoon progress screen for the photo and style; it calls pickerComplete itself.
        std::function<void(PhotoPickerViewController&, Image image, const std::string& style)>
            showCartoonProgress;
        // The AI-avatar photo guide, to be presented once.
        std::function<std::shared_ptr<ui::ViewController>()> makeAIAvatarGuide;
        // The quick cut-out sheet over the picked photo; it calls `complete(cutImage, mask)` once done.
        std::function<std::shared_ptr<ui::ViewController>(
            Image image, std::function<void(Image cutImage, Image mask)> complete)>
            makeQuickCutout;
    };
    // The program's hooks.
    static Hooks& hooks();

    // What the screen works with; standard() is the program's own.
    struct Environment {
        std::shared_ptr<PhotoManager> photoManager;
        std::shared_ptr<media::Camera> camera;
        core::UserDefaults* defaults{nullptr};
        static Environment standard();
    };

    PhotoPickerViewController();
    explicit PhotoPickerViewController(Environment environment);
    ~PhotoPickerViewController() override;

    // ---- Settings (before the screen shows) -------------------------------------------------------
    std::optional<foundation::OperationEntry> from;
    bool needFace{false};
    bool aiCutout{false};
    std::optional<std::string> cartoon;
    SampleType sampleType{SampleType::normal};
    bool isAIAvatar{false};
    std::optional<double> maxRatio;
    PickerComplete pickerComplete;
    AvatarPickerComplete avatarPickerComplete;
    void setCanPopByGestureRecognizer(bool can) { m_canPopByGestureRecognizer = can; }
    bool canPopByGestureRecognizer() const override { return m_canPopByGestureRecognizer; }

    // ---- Outlets, connected by the interface -------------------------------------------------------
    std::shared_ptr<ui::Button> backButton;
    std::shared_ptr<ui::View> topBarView;
    std::shared_ptr<ui::View> titleView;
    std::shared_ptr<ui::Button> albumButton;
    std::shared_ptr<ui::ImageView> triangleImageView;
    std::shared_ptr<ui::CollectionView> collectionView;
    std::shared_ptr<ui::Constraint> collectionTopConstraint;
    std::shared_ptr<ui::Button> accessSettingButton;
    std::shared_ptr<ui::Button> editSelectedPhotoButton;
    void setAdBannerView(std::shared_ptr<ui::View> view) { m_adBannerView = std::move(view); }
    void setAdBannerBottom(std::shared_ptr<ui::Constraint> bottom) { m_adBannerBottom = std::move(bottom); }
    std::shared_ptr<ui::View> adBannerView() const override { return m_adBannerView; }
    std::shared_ptr<ui::Constraint> adBannerBottom() const override { return m_adBannerBottom; }

    // ---- State --------------------------------------------------------------------------------------
    bool hasSendImage() const { return m_hasSendImage; }
    // Set by a flow that hands the picked photo's product back itself (the cartoon progress page).
    void setHasSendImage(bool sent) { m_hasSendImage = sent; }
    const std::shared_ptr<PhotoManager>& photoManager() const { return m_environment.photoManager; }
    gfx::Size targetSize() const { return m_targetSize; }
    const std::optional<media::FetchResult<media::PhotoAsset>>& allPhotos() const { return m_allPhotos; }
    const std::vector<std::string>& builtInImages() const { return m_builtInImages; }
    bool isFinishedLoad() const { return m_isFinishedLoad; }
    std::optional<AuthorizationStatus> lastStatus() const { return m_lastStatus; }
    std::shared_ptr<help::CutoutDoneLoadingView> loadingView() const { return m_loadingView.lock(); }
    const std::optional<Album>& selectedAlbum() const { return m_selectedAlbum; }
    const std::shared_ptr<ScrollIndicatorView>& scrollIndicatorView();
    const std::shared_ptr<PhotosAccessTipView>& photosAccessTipView();
    const std::shared_ptr<PhotoAlbumView>& albumView();

    static constexpr const char* cellIdentifier = "cellIdentifier";
    static constexpr double kTopBarHeight = 44;
    static constexpr double kBannerHeight = foundation::kBannerHeight;
    static constexpr double kLimitedGridTop = 106;
    static constexpr double kGridTop = 6;
    static constexpr double kGridInset = 6;
    static constexpr double kAlbumAnimationDuration = 0.25;

    // ---- Actions -----------------------------------------------------------------------------------
    void backButtonClick();
    void toggleAlbumViewStatus();
    void openAppSetting();
    void selectMoreImage();
    // The album list's choice: loads that album and closes the list.
    void selectAlbum(const Album& album);
    void updateAlbumTitle();
    void loadAssets();
    // The grid item's pick, as a tap makes it (without clearing hasSendImage).
    void selectItem(int item);
    // The common end of every pick.
    void handlePickedImage(Image image, bool isSample);
    // Presents the AI-avatar guide once; true when it presented.
    bool showAIAvatarGuideIfNeeded();

    // ---- Camera --------------------------------------------------------------------------------------
    void openCamera();
    void presentCamera();
    void showCameraPermissionAlert();
    // The capture screen's photo: dismisses it, then picks the photo upright.
    void didFinishCapture(ui::ViewController& capture, Image photo);

    // ---- Grid ----------------------------------------------------------------------------------------
    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, const ui::IndexPath&) override;
    std::optional<gfx::Size> sizeForItem(ui::CollectionView&, ui::CollectionViewLayout&,
                                         const ui::IndexPath&) override;
    void didSelectItem(ui::CollectionView&, const ui::IndexPath&) override;
    void didEndDisplayingCell(ui::CollectionView&, ui::CollectionViewCell&, const ui::IndexPath&) override;
    std::shared_ptr<ui::ContextMenuConfiguration>
    contextMenuConfigurationForItem(ui::CollectionView&, const ui::IndexPath&, gfx::Point point) override;
    void scrollViewWillBeginDragging(ui::ScrollView&) override;
    void scrollViewDidEndDecelerating(ui::ScrollView&) override;
    void scrollViewDidEndDragging(ui::ScrollView&, bool decelerate) override;

    // A change of the library (main thread; the library's notice is moved here).
    void photoLibraryDidChange(const media::PhotoChange& change);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewIsAppearing(bool animated) override;
    void viewDidLayoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    class ChangeForwarder;

    void styleAccessButtons();
    void applyAccessButtonBorders();
    void fetchAlbums();
    void registerChangeObserver();
    void trackPageViews();
    void runAICutout(Image image, bool isSample);
    void sendImage(Image image, std::optional<CutoutPair> cutout, bool isSample);
    std::optional<media::PhotoAsset> assetForItem(int item) const;
    Image sampleImage(int index) const;
    void removeLoadingView();

    Environment m_environment;
    bool m_canPopByGestureRecognizer{true};
    bool m_hasSendImage{false};
    // A completion was queued and has not run yet.
    bool m_sendPending{false};
    gfx::Size m_targetSize{2048, 2048};
    std::optional<media::FetchResult<media::PhotoAsset>> m_allPhotos;
    std::vector<std::string> m_builtInImages;
    bool m_isFinishedLoad{false};
    std::optional<AuthorizationStatus> m_lastStatus;
    std::weak_ptr<help::CutoutDoneLoadingView> m_loadingView;
    std::optional<Album> m_selectedAlbum;
    std::shared_ptr<ScrollIndicatorView> m_scrollIndicatorView;
    std::shared_ptr<PhotosAccessTipView> m_photosAccessTipView;
    std::shared_ptr<PhotoAlbumView> m_albumView;
    std::shared_ptr<ui::View> m_adBannerView;
    std::shared_ptr<ui::Constraint> m_adBannerBottom;
    std::shared_ptr<ChangeForwarder> m_changeForwarder;
    bool m_observing{false};
};

} // namespace photos
