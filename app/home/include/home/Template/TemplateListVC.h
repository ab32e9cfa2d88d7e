#pragma once

#include <foundation/BaseController.h>
#include <foundation/ads/BottomAdBanner.h>

#include <materials/Template/TemplateListHandler.h>

#include <ui/CollectionViewDataSource.h>
#include <ui/CollectionViewDelegate.h>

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
} // namespace ui

namespace foundation {
class AppConfig;
class NetworkImageView;
} // namespace foundation

namespace panels {
class TemplateMenuView;
}

namespace home {

// The template gallery: one page per template category, paged sideways, each page a two-column masonry
// of covers that scrolls up and down on its own; the category strip above follows the pages and a tap on
// it jumps to its page; a banner sits below. A tap on a cover goes the home screen's way: the version
// gate, then a feature, else the editor with the template. The opener sets dataArray (and selectedID)
// before the screen loads; it loads nothing itself. Its views come from the interface "TemplateListVC".
// Main thread only.
class TemplateListVC : public foundation::BaseController,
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

    TemplateListVC();
    explicit TemplateListVC(Dependencies dependencies);
    ~TemplateListVC() override;

    // The category shown first (by id); none or an unknown id: the first.
    std::optional<std::string> selectedID;
    // The categories, one page each; those without templates are dropped when the screen loads.
    const std::vector<materials::TemplateListModel>& dataArray() const { return m_dataArray; }
    void setDataArray(std::vector<materials::TemplateListModel> categories) {
        m_dataArray = std::move(categories);
    }
    // The clock time the screen was made at: every cover animation counts from it, so all run in step.
    double referenceTime() const { return m_referenceTime; }
    // The page shown first.
    int defaultSelectIndex() const { return m_defaultSelectIndex; }

    // Outlets.
    std::shared_ptr<ui::CollectionView> collectionView;
    std::shared_ptr<panels::TemplateMenuView> menuView;
    std::shared_ptr<ui::Button> backButton;
    void setAdBannerView(std::shared_ptr<ui::View> view) { m_adBannerView = std::move(view); }
    void setAdBannerBottom(std::shared_ptr<ui::Constraint> bottom) { m_adBannerBottom = std::move(bottom); }
    // foundation::BottomAdBanner
    std::shared_ptr<ui::View> adBannerView() const override { return m_adBannerView; }
    std::shared_ptr<ui::Constraint> adBannerBottom() const override { return m_adBannerBottom; }

    // The back button: pops the screen, animated.
    void dismiss();
    using foundation::BaseController::dismiss;
    // The page the strip's title `index` stands for, at once; an index without a page changes nothing.
    void showPage(int index);
    // The pages never jump to the top on their own.
    bool scrollViewShouldScrollToTop(ui::ScrollView&) const { return false; }

    // ui::CollectionViewDataSource
    int numberOfSections(ui::CollectionView&) override;
    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, const ui::IndexPath&) override;
    // ui::CollectionViewDelegate
    void didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) override;
    // ui::ScrollViewDelegate
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

protected:
    void viewDidLoad() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    void setupCollectionView();
    void setupMenuView();
    double pageWidth() const;
    bool wantsDarkThumbnail();
    void loadThumbnail(foundation::NetworkImageView& view, const materials::TemplateListItemModel& item);
    foundation::AppConfig& config() const;
    core::UserDefaults& defaults() const;

    Dependencies m_dependencies;
    std::vector<materials::TemplateListModel> m_dataArray;
    double m_referenceTime{0};
    int m_defaultSelectIndex{0};
    std::shared_ptr<ui::View> m_adBannerView;
    std::shared_ptr<ui::Constraint> m_adBannerBottom;
};

} // namespace home
