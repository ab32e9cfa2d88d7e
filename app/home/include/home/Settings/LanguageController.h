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

// The language list of the settings screen: the sixteen interface languages by their own names, the one
// in force checked. A choice applies at once (LanguageUtil), is kept for later launches, and is announced
// with "LanguageChanged" (user info "object": the new language's name); the list stays open. Main thread
// only.
class LanguageController : public foundation::BaseController,
                           public ui::CollectionViewDataSource,
                           public ui::CollectionViewDelegate {
public:
    LanguageController();
    ~LanguageController() override;

    virtual foundation::BaseButton& backButton();
    virtual foundation::BaseLabel& titleLabel();
    virtual ui::CollectionView& collectionView();
    // The language codes in display order.
    const std::vector<std::string>& dataSource() const { return m_dataSource; }

    // ui::CollectionViewDataSource
    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, const ui::IndexPath&) override;
    std::shared_ptr<ui::CollectionReusableView>
    viewForSupplementaryElement(ui::CollectionView&, std::string_view kind, const ui::IndexPath&) override;
    // ui::CollectionViewDelegate
    void didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) override;

    // The display name of `code` in the language list; empty when the list, the entry or its text is
    // missing.
    static std::string displayName(const std::string& code);

protected:
    void viewDidLoad() override;
    virtual void setupUI();

private:
    void backAction();

    std::shared_ptr<foundation::BaseButton> m_backButton;
    std::shared_ptr<foundation::BaseLabel> m_titleLabel;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::vector<std::string> m_dataSource;
};

} // namespace home
