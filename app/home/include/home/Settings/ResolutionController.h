#pragma once

#include <foundation/BaseController.h>

#include <ui/CollectionViewDataSource.h>
#include <ui/CollectionViewDelegate.h>

#include <memory>
#include <string>
#include <vector>

namespace core {
class UserDefaults;
}
namespace foundation {
class BaseButton;
class BaseLabel;
} // namespace foundation
namespace ui {
class CollectionView;
}

namespace home {

// The export-resolution list of the settings screen: four heights, the one in force checked; a choice is
// stored at once under "kDefaultResolutionKey" and the list stays open. Main thread only.
class ResolutionController : public foundation::BaseController,
                             public ui::CollectionViewDataSource,
                             public ui::CollectionViewDelegate {
public:
    // Null: the standard defaults.
    explicit ResolutionController(core::UserDefaults* defaults = nullptr);
    ~ResolutionController() override;

    int defaultResolution() const { return m_defaultResolution; }
    virtual foundation::BaseButton& backButton();
    virtual foundation::BaseLabel& titleLabel();
    virtual ui::CollectionView& collectionView();
    // The rows' labels: the heights followed by "P".
    const std::vector<std::string>& dataSource() const { return m_dataSource; }

    // ui::CollectionViewDataSource
    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, const ui::IndexPath&) override;
    std::shared_ptr<ui::CollectionReusableView>
    viewForSupplementaryElement(ui::CollectionView&, std::string_view kind, const ui::IndexPath&) override;
    // ui::CollectionViewDelegate
    void didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    virtual void setupUI();

private:
    void backAction();
    core::UserDefaults& defaults() const;

    core::UserDefaults* m_defaults;
    int m_defaultResolution{1920};
    std::shared_ptr<foundation::BaseButton> m_backButton;
    std::shared_ptr<foundation::BaseLabel> m_titleLabel;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::vector<std::string> m_dataSource;
};

} // namespace home
