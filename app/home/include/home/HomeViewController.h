#pragma once

#include <foundation/BaseController.h>
#include <foundation/ads/BottomAdBanner.h>

#include <materials/Template/TemplateListHandler.h>

#include <ui/CollectionViewDataSource.h>
#include <ui/CollectionViewDelegate.h>

#include <core/NotificationCenter.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace core {
class UserDefaults;
}

namespace ui {
class Button;
class CollectionView;
class Constraint;
class GradientLayer;
class ImageView;
class VisualEffectView;
} // namespace ui

namespace foundation {
class AppConfig;
class NetworkImageView;
} // namespace foundation

namespace home {

class HomeBottomView;

// The home screen, root of the app's navigation stack: a vertically scrolling list whose first section
// holds the six creation kits and whose other sections are the template categories, each a row that
// scrolls sideways. A large create button heads the list, a feedback footer ends it; a blurred top bar,
// an ad banner container and a floating create button sit over it. Its views come from the interface
// "HomeViewController" (also for subclasses).
//
// The lists come from the stored "template.json" (else the built-in list) through TemplateListHandler,
// the first ten categories at once and the rest a main-queue turn later. When the network is reachable
// at load, and whenever it comes back, the list is downloaded again; a changed list is shown, an
// unchanged or failed one changes nothing. Main thread only.
class HomeViewController : public foundation::BaseController,
                           public foundation::BottomAdBanner,
                           public materials::TemplateListHandler,
                           public ui::CollectionViewDataSource,
                           public ui::CollectionViewDelegate {
public:
    // What the screen reads besides its own views. Null members mean the program's own.
    struct Dependencies {
        foundation::AppConfig* config{nullptr};
        core::UserDefaults* defaults{nullptr};
    };

    static constexpr const char* kImageCellIdentifier = "kImageCellIdentifier";
    static constexpr const char* kTitleCellIdentifier = "kTitleCellIdentifier";
    static constexpr const char* kCoverCellIdentifier = "kCoverCellIdentifier";
    static constexpr const char* kCreationKitsCellIdentifier = "kCreationKitsCellIdentifier";
    static constexpr const char* kHeaderIdentifier = "header";
    // The first batch of categories shown before the rest.
    static constexpr int kFirstBatch = 10;
    static constexpr double kBottomInset = 252;
    static constexpr double kGradientHeight = 640;

    HomeViewController();
    explicit HomeViewController(Dependencies dependencies);
    ~HomeViewController() override;

    // Outlets.
    std::shared_ptr<ui::VisualEffectView> effectView;
    std::shared_ptr<ui::ImageView> logoImageView;
    std::shared_ptr<ui::ImageView> topBarImageView;
    std::shared_ptr<ui::CollectionView> collectionView;
    std::shared_ptr<ui::Button> bottomButton;
    std::shared_ptr<ui::Constraint> bottomButtonBottomConstraint;
    std::shared_ptr<ui::Button> settingButton;
    void setAdBannerView(std::shared_ptr<ui::View> view) { m_adBannerView = std::move(view); }
    void setAdBannerBottom(std::shared_ptr<ui::Constraint> bottom) { m_adBannerBottom = std::move(bottom); }
    // foundation::BottomAdBanner
    std::shared_ptr<ui::View> adBannerView() const override { return m_adBannerView; }
    std::shared_ptr<ui::Constraint> adBannerBottom() const override { return m_adBannerBottom; }

    const std::shared_ptr<ui::GradientLayer>& gradientLayer() const { return m_gradientLayer; }
    const std::shared_ptr<ui::Button>& createButton() const { return m_createButton; }
    const std::shared_ptr<HomeBottomView>& bottomView() const { return m_bottomView; }
    const std::vector<materials::TemplateListModel>& originalDataArray() const { return m_originalDataArray; }
    const std::vector<materials::TemplateListModel>& dataArray() const { return m_dataArray; }
    double topInsert() const { return m_topInsert; }

    // Replaces the data with `lists` (the kits section goes in front) and redraws the list.
    void setData(const std::vector<materials::TemplateListModel>& lists);
    // Reads the stored lists: the first batch at once, the rest a main-queue turn later.
    void loadLists();
    // Empties the list, then sets the last loaded lists again.
    void resetCollection();
    // Fetches the template list into the stored copy; a copy whose digest changed is shown (loaded on a
    // later main-queue turn). `finished` runs on the main queue when the download has ended, after that
    // load when there is one; not when the screen is gone by then.
    void downloadTemplateList(std::function<void()> finished = {});
    // Places the create button, the footer and the gradient, and sets the list's insets.
    void updateLayout();

    // The lists handed to the template gallery: every list as loaded, "onlyInHome" ones left out.
    std::vector<materials::TemplateListModel> templateListSections() const;

    // ---- Actions ------------------------------------------------------------------------------------
    // The create buttons: the photo picker, then the cutout screen.
    void selectPhoto();
    // The settings screen, pushed.
    void settingAction();
    // A tap on `item` of the list: the version gate, a feature, the avatar list or a template.
    void selectItem(const materials::TemplateListItemModel& item);
    // True when the app is new enough for `item`; otherwise false, and the new-version page when the
    // item asks for it.
    bool showNewVersionIfNeeded(const materials::TemplateListItemModel& item);
    // True when the item's router is a feature's (whether or not it could open); `fromHomeTap` adds the
    // tap's events.
    bool openFeature(const materials::TemplateListItemModel& item, bool fromHomeTap);
    // The editor on a template item (online only).
    void openTemplate(const materials::TemplateListItemModel& item);
    // The same three from another screen that shows the home's items (the template gallery): `caller`
    // presents the pages and screens they open, `config` answers for the version and the network.
    static bool showNewVersionIfNeeded(const materials::TemplateListItemModel& item,
                                       ui::ViewController& caller, const foundation::AppConfig& config);
    static bool openFeature(const materials::TemplateListItemModel& item, bool fromHomeTap,
                            ui::ViewController& caller, const foundation::AppConfig& config);
    static void openTemplate(const materials::TemplateListItemModel& item, ui::ViewController& caller,
                             const foundation::AppConfig& config);
    // The AI avatar or hairstyle route of an item with a style.
    static void openAvatar(const materials::TemplateListItemModel& item);
    // The template gallery at `selectedID` (online only), pushed.
    void showTemplateList(std::optional<std::string> selectedID);
    // The feedback mail to the support address.
    void sendFeedback();

    // ---- Start-up prompts -----------------------------------------------------------------------------
    // The version check: fetches the version list into "version.json" of the configuration folder, then,
    // whether or not that worked, reads the stored list and on the next main-queue turn announces its
    // version once (NewVersionViewController::showIfNeeded). Nothing is shown once the screen is gone.
    // `finished` runs on the main queue when the check is over, also when the screen has gone.
    void downloadVersionList(std::function<void()> finished = {});
    // The tracking request; whatever it answers, the lift and the banner follow on the main queue.
    void requestTracking();
    // Raises the floating create button above the banner.
    void liftBottomButton();
    static constexpr double kBottomButtonLift = 50;

    // The creation-kits section, made anew (with a new id) at each call.
    static materials::TemplateListModel creationKitsSection();
    // The section a list gives on the home screen; none when no item is left.
    static std::optional<materials::TemplateListModel> makeSection(const materials::TemplateListModel& list);
    static materials::TemplateListItemModel mapCoverItem(const materials::TemplateListItemModel& item);
    // Shows the "new" or the "try" badge of `item` on `tryBadge`; the type badge is always hidden.
    void configureItemBadges(ui::ImageView& typeBadge, ui::ImageView* tryBadge,
                             const materials::TemplateListItemModel& item) const;
    // The same with the click and usage counters of `defaults`.
    static void configureItemBadges(ui::ImageView& typeBadge, ui::ImageView* tryBadge,
                                    const materials::TemplateListItemModel& item,
                                    core::UserDefaults& defaults);

    // ui::CollectionViewDataSource
    int numberOfSections(ui::CollectionView&) override;
    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, const ui::IndexPath&) override;
    std::shared_ptr<ui::CollectionReusableView>
    viewForSupplementaryElement(ui::CollectionView&, std::string_view kind, const ui::IndexPath&) override;
    // ui::CollectionViewDelegate
    void didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) override;
    // ui::ScrollViewDelegate
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

protected:
    void viewDidLoad() override;
    void viewIsAppearing(bool animated) override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    void setupUI();
    void runStartupPrompts();
    void setupCollectionView();
    void addObservers();
    void applyAppearance();
    void setCreateTitle();
    void reloadList();
    bool wantsDarkThumbnail();
    void loadThumbnail(foundation::NetworkImageView& view, const materials::TemplateListItemModel& item);
    foundation::AppConfig& config() const;
    core::UserDefaults& defaults() const;

    Dependencies m_dependencies;
    std::shared_ptr<ui::GradientLayer> m_gradientLayer;
    std::vector<materials::TemplateListModel> m_originalDataArray;
    std::vector<materials::TemplateListModel> m_dataArray;
    std::shared_ptr<ui::Button> m_createButton;
    std::shared_ptr<HomeBottomView> m_bottomView;
    double m_topInsert{128};
    std::vector<core::NotificationCenter::Token> m_observers;
    std::shared_ptr<ui::View> m_adBannerView;
    std::shared_ptr<ui::Constraint> m_adBannerBottom;
};

} // namespace home
