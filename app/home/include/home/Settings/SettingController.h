#pragma once

#include <home/Settings/SettingModel.h>

#include <foundation/BaseController.h>

#include <ui/CollectionViewDataSource.h>
#include <ui/CollectionViewDelegateFlowLayout.h>

#include <core/NotificationCenter.h>

#include <memory>
#include <vector>

namespace core {
class UserDefaults;
}
namespace foundation {
class AppConfig;
class BaseButton;
class BaseLabel;
} // namespace foundation
namespace ui {
class CollectionView;
}

namespace home {

// The settings screen: eight rows on three cards (language, export resolution, appearance; feedback,
// sharing the app; privacy policy, terms of use, the version). The language and resolution rows push
// their lists, the appearance row cycles system → light → dark in place, feedback writes the feedback
// mail, sharing hands the app's name and store link to the share service and the policy rows open the web
// page. Rows are rebuilt at each appearance; "LanguageChanged" re-titles the screen. Main thread only.
class SettingController : public foundation::BaseController,
                          public ui::CollectionViewDataSource,
                          public ui::CollectionViewDelegateFlowLayout {
public:
    // What the screen reads besides its views. Null members mean the program's own.
    struct Dependencies {
        foundation::AppConfig* config{nullptr};
        core::UserDefaults* defaults{nullptr};
    };

    static constexpr const char* kDefaultResolutionKey = "kDefaultResolutionKey";
    static constexpr int kFallbackResolution = 1920;
    static constexpr int kAppearanceSound = 1519;

    SettingController();
    explicit SettingController(Dependencies dependencies);
    ~SettingController() override;

    virtual foundation::BaseButton& backButton();
    virtual foundation::BaseLabel& titleLabel();
    virtual ui::CollectionView& collectionView();
    const std::vector<std::vector<SettingModel>>& dataSource() const { return m_dataSource; }
    int defaultResolution() const { return m_defaultResolution; }
    // Rebuilds the rows and the resolution shown, and reloads the list.
    virtual void loadData();

    // ui::CollectionViewDataSource
    int numberOfSections(ui::CollectionView&) override;
    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, const ui::IndexPath&) override;
    std::shared_ptr<ui::CollectionReusableView>
    viewForSupplementaryElement(ui::CollectionView&, std::string_view kind, const ui::IndexPath&) override;
    // ui::CollectionViewDelegateFlowLayout
    std::optional<gfx::EdgeInsets> insetForSection(ui::CollectionView&, ui::CollectionViewLayout&,
                                                   int section) override;
    bool shouldHighlightItem(ui::CollectionView&, const ui::IndexPath&) override;
    void didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) override;

    // The export height stored under "kDefaultResolutionKey": 1920 when unset or below 1.
    static int storedResolution(const core::UserDefaults& defaults);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;
    virtual void setupUI();

private:
    const SettingModel* model(const ui::IndexPath& indexPath) const;
    void backAction();
    void switchAppearance();
    void shareApp();
    foundation::AppConfig& config() const;
    core::UserDefaults& defaults() const;

    Dependencies m_dependencies;
    std::shared_ptr<foundation::BaseButton> m_backButton;
    std::shared_ptr<foundation::BaseLabel> m_titleLabel;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::vector<std::vector<SettingModel>> m_dataSource;
    int m_defaultResolution{kFallbackResolution};
    std::vector<core::NotificationCenter::Token> m_observers;
};

} // namespace home
