/*
 * Runs the photo picking screen: a four-column grid with a camera tile, optional sample pictures
 * and the library's photos in reverse fetch order. Loading fills m_builtInImages and m_allPhotos,
 * and item numbers are translated through these two, so both must match what the grid last
 * reloaded. A tap or the context menu leads through selectItem to handlePickedImage, which checks
 * the picture and hands it to the first destination that is set. m_hasSendImage and m_sendPending
 * guard against delivering a second pick. Library changes are moved to the main queue before they
 * touch the screen.
 */
#include <photos/ImagePreviewViewController.h>
#include <photos/PhotoAlbumView.h>
#include <photos/PhotoManager.h>
#include <photos/PhotoPickerViewCell.h>
#include <photos/PhotoPickerViewController.h>
#include <photos/PhotosAccessTipView.h>

#include <cutout/CoreMLManager.h>

#include <help/CutoutDoneLoadingView.h>

#include <foundation/AlertViewController.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/ExitMark.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ScreenMetrics.h>

#include <components/ScrollIndicatorView.h>

#include <media/Camera.h>
#include <media/ImageManager.h>
#include <media/PhotoChange.h>
#include <media/PhotoLibrary.h>

#include <ui/Application.h>
#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/CollectionViewFlowLayout.h>
#include <ui/Constraint.h>
#include <ui/ContextMenuConfiguration.h>
#include <ui/ContextMenuInteraction.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/Menu.h>
#include <ui/MenuAction.h>
#include <ui/NavigationController.h>
#include <ui/ProgressHUD.h>
#include <ui/TableView.h>

#include <core/DispatchQueue.h>
#include <core/IsBlank.h>
#include <core/Logger.h>
#include <core/UserDefaults.h>

#include <gfx/AffineTransform.h>
#include <gfx/Image.h>

#include <numbers>
#include <utility>

namespace photos {

namespace {

constexpr const char* kHasShowAIAvatarGuide = "kHasShowAIAvatarGuide";
constexpr double kAvatarTargetSide = 1080;
constexpr double kItemSpacing = 4;
const gfx::Color kCellGrey = gfx::Color::grey(0.92);

// A picture still on its way to `cell` comes no more: it shows another asset, or none on screen.
void cancelPictureRequest(PhotoPickerViewCell& cell) {
    // The exchange empties the field before the cancel, so the same request is not cancelled a
    // second time when the cell is both taken off screen and reused.
    if (auto request = std::exchange(cell.pictureRequest, std::nullopt))
        PhotoManager::cancelThumbnail(*request);
}

PhotoPickerViewController::Image editable(std::shared_ptr<const gfx::Image> image) {
    // Images are immutable; the views take them through non-const pointers.
    return std::const_pointer_cast<gfx::Image>(std::move(image));
}

// A short info text on the shared HUD.
void showInfo(std::string_view key) {
    // These settings belong to the shared HUD, not to one message, so they are set again before
    // each text.
    ui::ProgressHUD::setImagesTinted(true);
    ui::ProgressHUD::setDefaultStyle(ui::ProgressHUD::Style::Dark);
    ui::ProgressHUD::setDefaultMaskType(ui::ProgressHUD::MaskType::None);
    ui::ProgressHUD::setMaximumDismissTimeInterval(0.5);
    ui::ProgressHUD::showInfo(foundation::LanguageUtil::stringWithKey(key));
}

// Cuts at the last dot only: "a.b.png" gives "a.b", and a name without a dot comes back unchanged.
std::string stem(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

// The library tells its observers on its own threads and may hold an observer while it does; this
// small object takes the notice instead of the screen, so the screen is only ever touched (and
// released) on the main thread.
class PhotoPickerViewController::ChangeForwarder final : public media::PhotoLibraryChangeObserver {
public:
    explicit ChangeForwarder(std::weak_ptr<PhotoPickerViewController> picker) : m_picker(std::move(picker)) {}

    void photoLibraryDidChange(const media::PhotoChange& change) override {
        // The change is copied into the closure because the reference may not outlive this call.
        // The weak pointer is locked on the main queue, so a picker that has gone by then is
        // simply skipped.
        core::DispatchQueue::main().async([picker = m_picker, change] {
            if (auto self = picker.lock())
                self->photoLibraryDidChange(change);
        });
    }

private:
    // Weak, because the picker holds the forwarder: a strong pointer back would keep both alive
    // and the destructor that unregisters would not run.
    std::weak_ptr<PhotoPickerViewController> m_picker;
};

// One set of hooks serves all pickers. It is created at the first call, and a hook left empty
// switches its feature off or drops the pick, as each caller decides.
PhotoPickerViewController::Hooks& PhotoPickerViewController::hooks() {
    static Hooks hooks;
    return hooks;
}

PhotoPickerViewController::Environment PhotoPickerViewController::Environment::standard() {
    return {PhotoManager::create(), media::Camera::shared(), &core::UserDefaults::standard()};
}

PhotoPickerViewController::PhotoPickerViewController() : PhotoPickerViewController(Environment::standard()) {}

PhotoPickerViewController::PhotoPickerViewController(Environment environment)
    : BaseController("PhotoPickerViewController"), m_environment(std::move(environment)) {
    // Each empty member gets its standard value on its own, so a caller can supply just one of
    // them, and the rest of the class can use all three without a null check.
    if (!m_environment.photoManager)
        m_environment.photoManager = PhotoManager::create();
    if (!m_environment.camera)
        m_environment.camera = media::Camera::shared();
    if (!m_environment.defaults)
        m_environment.defaults = &core::UserDefaults::standard();
}

PhotoPickerViewController::~PhotoPickerViewController() {
    // The forwarder exists only once a load has ended without a denial, so a picker that never got
    // access has nothing to unregister.
    if (m_changeForwarder)
        photoManager()->library()->unregisterChangeObserver(m_changeForwarder);
    // A download that is still running would otherwise go on for a screen that no longer exists.
    if (auto request = photoManager()->downloadRequestID())
        photoManager()->imageManager()->cancelImageRequest(*request);
}

// ---- Set-up and appearance ----------------------------------------------------------------------------

void PhotoPickerViewController::viewDidLoad() {
    BaseController::viewDidLoad();
    // For this entry the full picture is requested at 1080 by 1080; other entries keep the target
    // size that m_targetSize already has. selectItem passes it on to the photo manager.
    if (from && foundation::rawValue(*from) == "ai_avatar")
        m_targetSize = {kAvatarTargetSide, kAvatarTargetSide};

    styleAccessButtons();
    if (albumButton)
        albumButton->setTitle(foundation::LanguageUtil::stringWithKey("all_photos"),
                              ui::ControlState::Normal);

    if (collectionView) {
        collectionView->setContentInset({kGridInset, kGridInset, kGridInset, kGridInset});
        // At rest the content starts inside the inset.
        collectionView->setContentOffset({-kGridInset, -kGridInset});
        if (auto flow = std::dynamic_pointer_cast<ui::CollectionViewFlowLayout>(
                collectionView->collectionViewLayout())) {
            flow->setMinimumLineSpacing(kItemSpacing);
            flow->setMinimumInteritemSpacing(kItemSpacing);
        }
        // The interface must be registered under cellIdentifier before the first reload, since
        // cellForItem dequeues by that identifier.
        collectionView->registerCellInterface("PhotoPickerViewCell", cellIdentifier);
        collectionView->setDataSource(weakAs<PhotoPickerViewController>());
        collectionView->setDelegate(weakAs<PhotoPickerViewController>());
        collectionView->setShowsVerticalScrollIndicator(false);
        // The thumb would cover the corner of the top-right photo: it shows only while the grid scrolls.
        scrollIndicatorView()->hide(true);
    }

    // Both fetches answer through callbacks. Until the one for the assets has set
    // m_isFinishedLoad, the grid reports no items, not even the camera tile.
    loadAssets();
    fetchAlbums();

    if (collectionView) {
        scrollIndicatorView()->setTargetScrollView(collectionView);
        // The top bar can serve as the reference for the insertion only while it is a direct child
        // of this view; otherwise the indicator is added as the last subview.
        if (topBarView && topBarView->superview() == view().get())
            view()->insertSubview(scrollIndicatorView(), *topBarView, false);
        else
            view()->addSubview(scrollIndicatorView());
    }

    // At most one guide is offered per load: the cartoon guide goes first, and the avatar guide
    // gets its turn only if that one was not shown.
    bool guideShown = false;
    if (!core::isBlank(cartoon.value_or("")) && hooks().offerCartoonGuide)
        guideShown = hooks().offerCartoonGuide(*this, *cartoon);
    if (!guideShown)
        showAIAvatarGuideIfNeeded();

    // Drawn in the button's tint (the text colour), so the arrow reads in the dark appearance too.
    if (backButton)
        backButton->setImage(
            foundation::ExitMark::image(m_canPopByGestureRecognizer ? "photo_arr_left" : "edit_close"),
            ui::ControlState::Normal);
}

void PhotoPickerViewController::viewWillAppear(bool animated) {
    BaseController::viewWillAppear(animated);
    // Coming back to this screen allows a new pick, even if one was delivered before it was left.
    m_hasSendImage = false;
    trackPageViews();
}

void PhotoPickerViewController::viewIsAppearing(bool animated) {
    BaseController::viewIsAppearing(animated);
    refreshAdBanner();
}

void PhotoPickerViewController::viewDidLayoutSubviews() {
    BaseController::viewDidLayoutSubviews();
    if (!collectionView)
        return;
    const gfx::Rect grid = collectionView->frame();
    // Layout reads the fields and not the lazy getters, so that a pass does not create a view
    // nobody has asked for.
    if (m_photosAccessTipView)
        m_photosAccessTipView->setFrame(grid);
    // A strip of buttonWidth along the grid's right edge: with a grid ending at x = 390 and a
    // width of 40, say, it starts at 350.
    if (m_scrollIndicatorView)
        m_scrollIndicatorView->setFrame({grid.maxX() - ScrollIndicatorView::buttonWidth, grid.minY(),
                                         ScrollIndicatorView::buttonWidth,
                                         collectionView->bounds().size.height});
}

void PhotoPickerViewController::traitCollectionDidChange(const ui::TraitCollection& previous) {
    BaseController::traitCollectionDidChange(previous);
    // The border colour is chosen by hand for the current style, so it has to be chosen again when
    // the style changes.
    applyAccessButtonBorders();
}

void PhotoPickerViewController::styleAccessButtons() {
    for (const auto& button : {accessSettingButton, editSelectedPhotoButton}) {
        // Either button may be missing from the interface; the other one is still styled.
        if (!button)
            continue;
        const auto& layer = button->layer();
        layer->setCornerRadius(8);
        layer->setShadowOffset({0, 1});
        layer->setShadowRadius(2);
        layer->setShadowOpacity(1);
        layer->setShadowColor(gfx::Color::rgb(0.58, 0.58, 0.58, 0.1));
        layer->setBorderWidth(0.5);
    }
    applyAccessButtonBorders();
    if (accessSettingButton)
        accessSettingButton->setTitle(foundation::LanguageUtil::stringWithKey("photo_access_setting"),
                                      ui::ControlState::Normal);
    if (editSelectedPhotoButton) {
        editSelectedPhotoButton->setTitle(foundation::LanguageUtil::stringWithKey("select_more_photo"),
                                          ui::ControlState::Normal);
        editSelectedPhotoButton->setBackgroundColor(gfx::Color::dynamic(gfx::Color::white(), kCellGrey));
    }
}

void PhotoPickerViewController::applyAccessButtonBorders() {
    // Any style that is not Dark counts as light, an unspecified one included. In the dark style
    // the border is made invisible by its colour while its width stays.
    const bool light = traitCollection().userInterfaceStyle != gfx::UserInterfaceStyle::Dark;
    for (const auto& button : {accessSettingButton, editSelectedPhotoButton})
        if (button)
            button->layer()->setBorderColor(light ? kCellGrey : gfx::Color::clear());
}

// Presents the avatar guide once per set of user defaults and tells whether it did. It needs
// isAIAvatar and a hook that makes the guide.
bool PhotoPickerViewController::showAIAvatarGuideIfNeeded() {
    auto& defaults = *m_environment.defaults;
    if (defaults.boolForKey(kHasShowAIAvatarGuide).value_or(false) || !isAIAvatar ||
        !hooks().makeAIAvatarGuide)
        return false;
    auto guide = hooks().makeAIAvatarGuide();
    if (!guide)
        return false;
    // The presentation style has to be set before the guide is presented, as it decides how that
    // happens.
    guide->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    present(guide, false);
    // Stored only after a guide was really presented: if the hook is missing or returns null, the
    // next picker tries again.
    defaults.setBool(kHasShowAIAvatarGuide, true);
    return true;
}

// Sends a general page view at each appearance, then one for the entry the user came from. A
// template entry with a cartoon name therefore sends three events: PV, TemplatePV and CartoonPV.
// An entry without a case below, or no entry, sends just the first.
void PhotoPickerViewController::trackPageViews() {
    using namespace foundation;
    const std::string content = "SelectPage";
    EventAnalytics::track(PV{content});
    if (!from)
        return;
    switch (*from) {
    case OperationEntry::template_:
        EventAnalytics::track(TemplatePV{content});
        if (!core::isBlank(cartoon.value_or("")))
            EventAnalytics::track(CartoonPV{content});
        break;
    case OperationEntry::create:
        EventAnalytics::track(CreatePV{content});
        break;
    case OperationEntry::remove:
        EventAnalytics::track(RemovePV{content});
        break;
    case OperationEntry::avatar:
        EventAnalytics::track(AvatarPV{content});
        break;
    case OperationEntry::hairstyle:
        EventAnalytics::track(HairPV{content});
        break;
    case OperationEntry::aiBackground:
        EventAnalytics::track(AIBGPV{"AI_BGPV", content});
        break;
    case OperationEntry::aiBackgroundExpand:
    case OperationEntry::aiExpand:
        EventAnalytics::track(AIExpandPV{content});
        break;
    case OperationEntry::enhance:
    case OperationEntry::canvas:
        EventAnalytics::track(EnhancePV{content});
        break;
    }
}

// ---- Lazy companions ----------------------------------------------------------------------------------

const std::shared_ptr<ScrollIndicatorView>& PhotoPickerViewController::scrollIndicatorView() {
    // Created at the first call and then kept, so callers can set it up or place it in any order
    // and get the same view each time.
    if (!m_scrollIndicatorView)
        m_scrollIndicatorView = ui::make<ScrollIndicatorView>();
    return m_scrollIndicatorView;
}

const std::shared_ptr<PhotosAccessTipView>& PhotoPickerViewController::photosAccessTipView() {
    if (!m_photosAccessTipView) {
        m_photosAccessTipView = ui::make<PhotosAccessTipView>();
        // The picker owns the tip view and with it this closure; capturing the picker strongly
        // would make a cycle that keeps both alive.
        m_photosAccessTipView->buttonClick = [weak = weakAs<PhotoPickerViewController>()] {
            if (auto self = weak.lock())
                self->openAppSetting();
        };
    }
    return m_photosAccessTipView;
}

const std::shared_ptr<PhotoAlbumView>& PhotoPickerViewController::albumView() {
    if (!m_albumView) {
        m_albumView = ui::make<PhotoAlbumView>();
        // The list gets the photo manager's own library, the same one this screen observes for
        // changes.
        m_albumView->library = photoManager()->library();
        m_albumView->complete = [weak = weakAs<PhotoPickerViewController>()](const Album& album) {
            if (auto self = weak.lock())
                self->selectAlbum(album);
        };
    }
    return m_albumView;
}

// ---- Library --------------------------------------------------------------------------------------------

void PhotoPickerViewController::fetchAlbums() {
    // A weak pointer, so that a slow answer does not keep a closed screen alive; the callback then
    // returns without touching anything.
    std::weak_ptr<PhotoPickerViewController> weak = sharedAs<PhotoPickerViewController>();
    photoManager()->fetchAlbums([weak](AuthorizationStatus, std::optional<std::vector<Album>> albums) {
        auto self = weak.lock();
        if (!self)
            return;
        // No albums are treated as an empty list, which clears rows from an earlier fetch. Calling
        // albumView() here creates the list even if the user has not opened it yet.
        self->albumView()->dataArray = albums.value_or(std::vector<Album>{});
        self->albumView()->tableView()->reloadData();
    });
}

void PhotoPickerViewController::loadAssets() {
    // The samples are rebuilt for each album. They appear with no album chosen or with the one
    // marked isRecently; any other album shows just the camera tile and its own photos.
    m_builtInImages.clear();
    if (!m_selectedAlbum || m_selectedAlbum->isRecently)
        for (auto name : sampleImages(sampleType))
            m_builtInImages.emplace_back(name);

    std::weak_ptr<PhotoPickerViewController> weak = sharedAs<PhotoPickerViewController>();
    photoManager()->fetchAssets(m_selectedAlbum, [weak](AuthorizationStatus status, auto assets) {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_allPhotos = std::move(assets);
        self->m_lastStatus = status;
        // Without access the tip covers the grid's area and the title is hidden. It takes the
        // grid's current frame here, and viewDidLayoutSubviews keeps it in step later.
        if (status == AuthorizationStatus::denied) {
            if (self->titleView)
                self->titleView->setHidden(true);
            self->view()->addSubview(self->photosAccessTipView());
            if (self->collectionView)
                self->photosAccessTipView()->setFrame(self->collectionView->frame());
        } else {
            // Reached after each load that was not denied, album changes included, so
            // registerChangeObserver has to tolerate repeated calls.
            self->registerChangeObserver();
            if (self->titleView)
                self->titleView->setHidden(false);
            // Tests the field, because the getter would create the tip only to remove it.
            if (self->m_photosAccessTipView)
                self->m_photosAccessTipView->removeFromSuperview();
            // Limited access has its own distance above the grid, and it is set on every load
            // because the status may differ from the last one.
            if (self->collectionTopConstraint)
                self->collectionTopConstraint->setConstant(
                    status == AuthorizationStatus::limit ? kLimitedGridTop : kGridTop);
        }
        // Must be set before the reload: numberOfItemsInSection answers 0 while it is false, and
        // the grid would stay empty.
        self->m_isFinishedLoad = true;
        if (self->collectionView)
            self->collectionView->reloadData();
    });
}

void PhotoPickerViewController::registerChangeObserver() {
    // Registered once; the library keeps it until the screen goes.
    if (m_changeForwarder)
        return;
    // The picker keeps its own pointer to the forwarder as well, both as the mark that it is
    // registered and to name it when unregistering.
    m_changeForwarder = std::make_shared<ChangeForwarder>(weakAs<PhotoPickerViewController>());
    photoManager()->library()->registerChangeObserver(m_changeForwarder);
}

void PhotoPickerViewController::photoLibraryDidChange(const media::PhotoChange& change) {
    // The albums are fetched again for every change, even one that leaves the shown photos alone,
    // as their list may be affected separately.
    fetchAlbums();
    if (!m_allPhotos)
        return;
    // The details compare the change with the result now on screen; none means that these photos
    // are not affected and the grid can stay as it is.
    auto details = change.changeDetails(*m_allPhotos);
    if (!details)
        return;
    // The new result has to be in place before the reload, because the item count and assetForItem
    // both read it.
    m_allPhotos = std::move(details->fetchResultAfterChanges);
    if (collectionView) {
        // An open menu remembers an item number, and after the change that number may stand for
        // another photo.
        if (auto* menu = collectionView->contextMenuInteraction())
            menu->dismissMenu();
        collectionView->reloadData();
    }
}

// ---- Grid -----------------------------------------------------------------------------------------------

int PhotoPickerViewController::numberOfItemsInSection(ui::CollectionView&, int) {
    if (!m_isFinishedLoad)
        return 0;
    // The camera tile, then the samples, then the photos: 3 samples and 100 photos give 104 items,
    // numbered 0 to 103.
    return 1 + int(m_builtInImages.size()) + (m_allPhotos ? int(m_allPhotos->count()) : 0);
}

std::optional<gfx::Size> PhotoPickerViewController::sizeForItem(ui::CollectionView& grid,
                                                                ui::CollectionViewLayout&,
                                                                const ui::IndexPath&) {
    const gfx::EdgeInsets inset = grid.contentInset();
    // Four square cells share the width that is left after the insets and three gaps of 4. A grid
    // 390 wide with insets of 4 gives (390 - 8 - 12) * 0.25 = 92.5. The 12 has to follow
    // kItemSpacing if that changes.
    const double side = (grid.bounds().size.width - inset.left - inset.right - 12) * 0.25;
    return gfx::Size{side, side};
}

std::optional<media::PhotoAsset> PhotoPickerViewController::assetForItem(int item) const {
    if (!m_allPhotos)
        return std::nullopt;
    // Signed on purpose: the subtraction below may go under zero, which an unsigned count would
    // turn into a huge index.
    const long p = long(m_allPhotos->count());
    // Counts backwards, so the last photo of the fetch comes first. With 3 samples and 100 photos,
    // item 4 gives index 99 and item 103 gives 0; item 3, a sample, gives 100 and item 104 gives
    // -1, and both are refused.
    const long index = p + long(m_builtInImages.size()) - item;
    if (index < 0 || index >= p)
        return std::nullopt;
    return m_allPhotos->object(std::size_t(index));
}

PhotoPickerViewController::Image PhotoPickerViewController::sampleImage(int index) const {
    // Takes a sample's index, not an item number, so callers subtract 1 for the camera tile. An
    // index out of range gives a null image, which handlePickedImage reports as a failure.
    if (index < 0 || std::size_t(index) >= m_builtInImages.size())
        return nullptr;
    return ui::ImageAssets::named(stem(m_builtInImages[std::size_t(index)]));
}

void PhotoPickerViewController::didEndDisplayingCell(ui::CollectionView&, ui::CollectionViewCell& cell,
                                                     const ui::IndexPath&) {
    // A cell that has left the screen needs no thumbnail; if it is reused, cellForItem starts a
    // new request.
    if (auto* picker = dynamic_cast<PhotoPickerViewCell*>(&cell))
        cancelPictureRequest(*picker);
}

std::shared_ptr<ui::CollectionViewCell>
PhotoPickerViewController::cellForItem(ui::CollectionView& grid, const ui::IndexPath& indexPath) {
    auto cell =
        std::dynamic_pointer_cast<PhotoPickerViewCell>(grid.dequeueReusableCell(cellIdentifier, indexPath));
    if (!cell || !cell->imageView)
        return cell;
    const int item = indexPath.item;
    const int n = int(m_builtInImages.size());
    const int p = m_allPhotos ? int(m_allPhotos->count()) : 0;
    auto& imageView = *cell->imageView;
    // A dequeued cell may still carry the state of its last item. Its request, identifier and tag
    // are cleared here, before the branches, so that a branch sets only what it needs.
    cancelPictureRequest(*cell);
    cell->localIdentifier.reset();
    if (cell->tagView)
        cell->tagView->setHidden(true);

    if (item == 0) {
        imageView.setImage(ui::ImageAssets::named("photo_camera"));
        imageView.setContentMode(ui::ContentMode::Center);
        imageView.setBackgroundColor(kCellGrey);
    } else if (item <= n) {
        imageView.setImage(sampleImage(item - 1));
        imageView.setContentMode(ui::ContentMode::ScaleAspectFill);
        imageView.setBackgroundColor(gfx::Color::clear());
        if (cell->tagView)
            cell->tagView->setHidden(false);
    } else if (auto asset = item <= n + p ? assetForItem(item) : std::nullopt) {
        imageView.setImage(nullptr);
        imageView.setContentMode(ui::ContentMode::ScaleAspectFill);
        imageView.setBackgroundColor(gfx::Color::rgb(1, 0, 0));
        // Set before the request, because the callback compares against it and may already run
        // inside requestThumbnail.
        cell->localIdentifier = asset->localIdentifier;
        // The thumbnail is asked for in pixels: a cell of 92.5 points on a screen of scale 3
        // requests 277.5 per side.
        const double side =
            sizeForItem(grid, *grid.collectionViewLayout(), indexPath)->width * foundation::screenScale();
        std::weak_ptr<PhotoPickerViewCell> weakCell = cell;
        // A final picture may come within the request (from the cache): then none is left on its way.
        const auto settled = std::make_shared<bool>(false);
        const auto request = PhotoManager::requestThumbnail(
            *asset, {side, side},
            [weakCell, identifier = asset->localIdentifier, settled](auto image, bool final) {
                *settled = *settled || final;
                // By now the cell may be gone or show another photo. Comparing the identifier
                // keeps a late picture out of a reused cell.
                auto cell = weakCell.lock();
                if (!cell || !cell->imageView || cell->localIdentifier != identifier)
                    return;
                // A finished request must not stay in the cell, or a later reuse would cancel an
                // identifier that is no longer in use.
                if (final)
                    cell->pictureRequest.reset();
                // The red only marks a thumbnail still on its way: a
                // transparent picture shows on the grid, not on red.
                if (image)
                    cell->imageView->setBackgroundColor(gfx::Color::clear());
                // An answer without an image empties the view and leaves the background as it was.
                cell->imageView->setImage(editable(std::move(image)));
            });
        // If the final picture came during the call, the callback has already cleared the field,
        // and storing the request now would bring back a finished one.
        if (!*settled)
            cell->pictureRequest = request;
    } else {
        // Covers an item with no asset behind it: the cell stays plain grey, and its identifier
        // remains empty.
        imageView.setImage(nullptr);
        imageView.setBackgroundColor(kCellGrey);
    }
    return cell;
}

void PhotoPickerViewController::didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    // A tap starts a new pick, unless a completion is still on its way (a second tap in the same turn).
    if (!m_sendPending)
        m_hasSendImage = false;
    // The camera tile has no picture of its own, so it leaves before selectItem, which expects
    // item numbers from 1.
    if (indexPath.item == 0) {
        openCamera();
        return;
    }
    selectItem(indexPath.item);
}

void PhotoPickerViewController::removeLoadingView() {
    // The pointer is weak because the view tree owns the loading view; if it has already been
    // removed and released, nothing happens.
    if (auto loading = m_loadingView.lock())
        loading->removeFromSuperview();
}

// Fetches the picture behind an item and passes it to handlePickedImage, with the loading view
// shown meanwhile. Both a tap and the context menu end here, and each way out removes the loading
// view again.
void PhotoPickerViewController::selectItem(int item) {
    auto loading = ui::make<help::CutoutDoneLoadingView>(view()->bounds());
    view()->addSubview(loading);
    m_loadingView = loading;

    const int n = int(m_builtInImages.size());
    // Samples come straight from the image assets, so they are handled within this call. With 3
    // samples this covers items 1 to 3.
    if (item - 1 < n) {
        handlePickedImage(sampleImage(item - 1), true);
        loading->removeFromSuperview();
        return;
    }
    if (!m_allPhotos) {
        loading->removeFromSuperview();
        return;
    }
    auto asset = assetForItem(item);
    if (!asset) {
        loading->removeFromSuperview();
        return;
    }
    // The picture now in the cell, perhaps only a thumbnail, is kept as a substitute in case the
    // full one cannot be had. It stays null when the item has no cell at the moment.
    Image kept;
    if (collectionView)
        if (auto* cell = dynamic_cast<PhotoPickerViewCell*>(
                collectionView->cellForItem(ui::IndexPath::forItem(item, 0))))
            kept = cell->imageView ? cell->imageView->image() : nullptr;
    std::weak_ptr<PhotoPickerViewController> weak = sharedAs<PhotoPickerViewController>();
    std::weak_ptr<help::CutoutDoneLoadingView> weakLoading = loading;
    photoManager()->requestImage(*asset, m_targetSize, [weak, weakLoading, kept](auto image) {
        auto self = weak.lock();
        if (!self)
            return;
        if (auto loading = weakLoading.lock())
            loading->removeFromSuperview();
        // If neither the full image nor the kept one exists, a null goes on and the user sees the
        // failure text.
        self->handlePickedImage(image ? editable(std::move(image)) : kept, false);
    });
}

std::shared_ptr<ui::ContextMenuConfiguration>
PhotoPickerViewController::contextMenuConfigurationForItem(ui::CollectionView&,
                                                           const ui::IndexPath& indexPath, gfx::Point) {
    const int item = indexPath.item;
    // The camera tile has nothing to preview, and a null configuration means no menu.
    if (item == 0)
        return nullptr;
    auto preview = ui::make<ImagePreviewViewController>();
    // The same split as in selectItem: a sample gives the preview a ready image, a library photo
    // gives it the asset. An item that is neither gets no menu.
    if (item - 1 < int(m_builtInImages.size())) {
        preview->image = sampleImage(item - 1);
    } else if (auto asset = assetForItem(item)) {
        preview->asset = *asset;
    } else {
        return nullptr;
    }
    std::weak_ptr<PhotoPickerViewController> weak = sharedAs<PhotoPickerViewController>();
    return ui::ContextMenuConfiguration::make(
        std::nullopt, [preview] { return std::static_pointer_cast<ui::ViewController>(preview); },
        [weak, item] {
            // The action runs the same path as a tap, by item number, and does nothing if the
            // picker has gone in the meantime.
            auto select =
                ui::MenuAction::make(foundation::LanguageUtil::stringWithKey("text_select"),
                                     ui::ImageAssets::named("photo_plus"), [weak, item](ui::MenuAction&) {
                                         if (auto self = weak.lock())
                                             self->selectItem(item);
                                     });
            return ui::Menu{"", {select}};
        });
}

void PhotoPickerViewController::scrollViewWillBeginDragging(ui::ScrollView&) {
    scrollIndicatorView()->show();
}

void PhotoPickerViewController::scrollViewDidEndDecelerating(ui::ScrollView&) {
    scrollIndicatorView()->hide(false);
}

void PhotoPickerViewController::scrollViewDidEndDragging(ui::ScrollView&, bool decelerate) {
    // A drag that still has speed goes on scrolling, and scrollViewDidEndDecelerating hides the
    // thumb later; one that stops dead has no such second notice.
    if (!decelerate)
        scrollIndicatorView()->hide(false);
}

// ---- The common end -----------------------------------------------------------------------------------

void PhotoPickerViewController::handlePickedImage(Image image, bool isSample) {
    // The checks run in a fixed order: already delivered, no image, wrong ratio. Then the first
    // destination that is set takes the picture: cartoon, cut-out, pickerComplete,
    // avatarPickerComplete. If none is set, the pick ends without effect.
    if (m_hasSendImage)
        return;
    if (!image) {
        showInfo("open_image_failed_hint");
        return;
    }
    const gfx::Size size = image->size();
    // Limits the longer side against the shorter one in either direction. With a maximum of 2,
    // 3000 x 1000 is refused because 3 exceeds 2, while 1000 x 1500 passes with 1.5, and so does
    // exactly 2. A zero side skips the test, which would divide by it.
    if (maxRatio && size.width != 0 && size.height != 0 &&
        (*maxRatio < size.width / size.height || *maxRatio < size.height / size.width)) {
        showInfo("tip_ratio");
        return;
    }
    if (!core::isBlank(cartoon.value_or(""))) {
        if (hooks().showCartoonProgress)
            hooks().showCartoonProgress(*this, std::move(image), *cartoon);
        else
            core::Logger::error("Photo picker: no cartoon progress screen; the pick is dropped");
        return;
    }
    if (aiCutout) {
        runAICutout(std::move(image), isSample);
        return;
    }
    if (pickerComplete) {
        sendImage(std::move(image), std::nullopt, isSample);
        return;
    }
    if (avatarPickerComplete) {
        // The detection runs synchronously, so the caller waits for it. Without needFace a missing
        // face is no obstacle, and the callback receives an empty value.
        auto face = cutout::CoreMLManager::detectFaceSync(image);
        if (needFace && !face) {
            foundation::AlertViewController::showNoFace(*this, [] {});
            return;
        }
        // Set before the callback, so that a pick triggered from inside it is refused.
        m_hasSendImage = true;
        avatarPickerComplete(*this, std::move(image), face);
    }
}

void PhotoPickerViewController::sendImage(Image image, std::optional<CutoutPair> cutout, bool isSample) {
    // Set at once, so that a second pick in this turn is refused; the caller hears of it next turn.
    m_hasSendImage = true;
    // While this is set, didSelectItem leaves m_hasSendImage alone; a second tap before the
    // delivery would otherwise reopen the way for another pick.
    m_sendPending = true;
    std::weak_ptr<PhotoPickerViewController> weak = sharedAs<PhotoPickerViewController>();
    core::DispatchQueue::main().async(
        [weak, image = std::move(image), cutout = std::move(cutout), isSample]() mutable {
            // The picker may close before the next turn, and the picture is then dropped.
            // Otherwise the pending mark is cleared first, before the receiver runs, and even when
            // no receiver is set.
            auto self = weak.lock();
            if (self)
                self->m_sendPending = false;
            if (self && self->pickerComplete)
                self->pickerComplete(*self, std::move(image), std::move(cutout), isSample);
        });
}

// Opens the cut-out sheet over the picker. The picture is not delivered here: the sheet's callback
// brings the cut image and its mask, and sendImage passes them on as a pair with the original.
void PhotoPickerViewController::runAICutout(Image image, bool isSample) {
    if (!hooks().makeQuickCutout) {
        // Static, so the error is logged once per run of the program, though every such pick is
        // dropped.
        static bool logged = false;
        if (!logged)
            core::Logger::error("Photo picker: no quick cut-out sheet; the pick is dropped");
        logged = true;
        return;
    }
    std::weak_ptr<PhotoPickerViewController> weak = sharedAs<PhotoPickerViewController>();
    auto sheet = hooks().makeQuickCutout(image, [weak, image, isSample](Image cutImage, Image mask) {
        auto self = weak.lock();
        // Checked when the sheet answers and not when it opens, since the picker or its receiver
        // may have gone by then.
        if (!self || !self->pickerComplete)
            return;
        self->sendImage(image, CutoutPair{std::move(cutImage), std::move(mask)}, isSample);
    });
    if (!sheet)
        return;
    // The sheet takes the picker's full bounds, and its view and controller are both attached, so
    // that it lives as a child of this screen.
    sheet->view()->setFrame(view()->bounds());
    view()->addSubview(sheet->view());
    addChild(sheet);
    sheet->didMove(this);
}

// ---- Actions -------------------------------------------------------------------------------------------

void PhotoPickerViewController::backButtonClick() {
    // Without a navigation controller nothing is popped, and the callback below is the only
    // effect.
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
    // A null image tells the receiver that the user left without a pick. Unlike in sendImage the
    // call is made at once, and pickerComplete again goes before avatarPickerComplete.
    if (pickerComplete) {
        m_hasSendImage = true;
        pickerComplete(*this, nullptr, std::nullopt, false);
    } else if (avatarPickerComplete) {
        m_hasSendImage = true;
        avatarPickerComplete(*this, nullptr, std::nullopt);
    }
}

void PhotoPickerViewController::updateAlbumTitle() {
    if (albumButton)
        albumButton->setTitle(m_selectedAlbum ? m_selectedAlbum->title
                                              : foundation::LanguageUtil::stringWithKey("all_photos"),
                              ui::ControlState::Normal);
}

// Opens or closes the album list with a slide. Whether it is open is read from its superview and
// not from a flag, so it still counts as open until the closing animation has removed it.
void PhotoPickerViewController::toggleAlbumViewStatus() {
    auto& list = albumView();
    const gfx::EdgeInsets safe = view()->safeAreaInsets();
    const double width = view()->bounds().size.width;
    const double height =
        view()->bounds().size.height - safe.top - safe.bottom - kTopBarHeight - kBannerHeight;
    // Just above the top edge: a list 600 high lies from -600 to 0, so it slides in downwards and
    // out upwards.
    const gfx::Rect hidden{0, -height, width, height};
    if (!list->superview()) {
        list->tableView()->reloadData();
        if (topBarView && topBarView->superview() == view().get())
            view()->insertSubview(list, *topBarView, false);
        else
            view()->addSubview(list);
        // The start frame must be set before the animation; the list would otherwise move from
        // wherever it was last.
        list->setFrame(hidden);
        ui::View::animate(kAlbumAnimationDuration, [&] {
            list->setFrame({0, safe.top + kTopBarHeight, width, height});
            if (triangleImageView)
                triangleImageView->setTransform(gfx::AffineTransform::rotation(std::numbers::pi));
        });
        return;
    }
    std::weak_ptr<PhotoAlbumView> weakList = list;
    ui::View::animate(
        kAlbumAnimationDuration,
        [&] {
            list->setFrame(hidden);
            if (triangleImageView)
                triangleImageView->setTransform(gfx::AffineTransform::identity());
        },
        [weakList](bool) {
            // The list is removed only after the slide, or it would vanish at once. Whether the
            // animation finished is ignored, so an interrupted one also ends with the list closed.
            if (auto list = weakList.lock())
                list->removeFromSuperview();
        });
}

void PhotoPickerViewController::selectAlbum(const Album& album) {
    // Stored first, because loadAssets and the title update below both read it.
    m_selectedAlbum = album;
    // The title is set in the next turn from m_selectedAlbum as it is then, so two quick choices
    // both end with the later name.
    core::DispatchQueue::main().async([weak = weakAs<PhotoPickerViewController>()] {
        if (auto self = weak.lock())
            self->updateAlbumTitle();
    });
    loadAssets();
    // The choice comes from the open list, so this toggle closes it.
    toggleAlbumViewStatus();
}

void PhotoPickerViewController::openAppSetting() {
    ui::Application::shared().openURL(ui::Application::openSettingsURLString);
}

void PhotoPickerViewController::selectMoreImage() {
    // Nothing is returned here: if the user changes the selection, the grid follows when the
    // library reports a change to photoLibraryDidChange.
    photoManager()->library()->presentLimitedLibraryPicker();
}

} // namespace photos
