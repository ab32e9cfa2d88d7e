#pragma once

#include <foundation/BaseController.h>

#include <ui/CollectionViewDataSource.h>
#include <ui/CollectionViewDelegate.h>

#include <memory>
#include <string>
#include <vector>

namespace foundation {
class BaseButton;
class BaseLabel;
} // namespace foundation
namespace ui {
class CollectionView;
}

namespace home {

// A choice list of the settings screen: the back button, a title and one rounded section of rows, each a
// title with a check mark on the row in force. A tap chooses a row, the rows and the title are drawn
// again, and the list stays open. A list gives its rows, its title and what a choice does. Main thread
// only.
class ListCheckController : public foundation::BaseController,
                            public ui::CollectionViewDataSource,
                            public ui::CollectionViewDelegate {
public:
    ~ListCheckController() override;

    virtual foundation::BaseButton& backButton();
    virtual foundation::BaseLabel& titleLabel();
    virtual ui::CollectionView& collectionView();
    // The rows' keys in display order.
    const std::vector<std::string>& dataSource() const { return m_dataSource; }

    // ui::CollectionViewDataSource
    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, const ui::IndexPath&) override;
    std::shared_ptr<ui::CollectionReusableView>
    viewForSupplementaryElement(ui::CollectionView&, std::string_view kind, const ui::IndexPath&) override;
    // ui::CollectionViewDelegate
    void didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) override;

protected:
    explicit ListCheckController(std::vector<std::string> rows);

    void viewDidLoad() override;
    virtual void setupUI();

    // The title in the display language.
    virtual std::string titleText() const = 0;
    // The text shown for the row `key`.
    virtual std::string rowTitle(const std::string& key) const = 0;
    // Whether the row `key` is the one in force.
    virtual bool isChecked(const std::string& key) const = 0;
    // Puts the row `key` in force.
    virtual void choose(const std::string& key) = 0;

private:
    void backAction();

    std::shared_ptr<foundation::BaseButton> m_backButton;
    std::shared_ptr<foundation::BaseLabel> m_titleLabel;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::vector<std::string> m_dataSource;
};

} // namespace home
