#pragma once

#include <ui/CollectionViewDataSource.h>
#include <ui/CollectionViewDelegateFlowLayout.h>
#include <ui/View.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {
class CollectionView;
class Label;
} // namespace ui

namespace ai {

class AIAvatarPromptListDelegate;

// A one-line row of prompt suggestions under a prompt field, scrolling sideways. The suggestions come
// from remote configuration for the display language (then its alias, then English), else from a
// built-in list. The row keeps no selection: its delegate says which chips look selected and takes each
// tapped prompt; the page reloads collectionView() when its text changes. Create with
// ui::make<AIAvatarPromptListView>(frame); main thread only.
class AIAvatarPromptListView : public ui::View,
                               public ui::CollectionViewDataSource,
                               public ui::CollectionViewDelegateFlowLayout {
public:
    using ui::View::View;

    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }
    // The chips in order.
    const std::vector<std::string>& dataArray() const { return m_dataArray; }

    std::weak_ptr<AIAvatarPromptListDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<AIAvatarPromptListDelegate> delegate) { m_delegate = std::move(delegate); }

    // Builds the collection view and loads the avatar suggestions (from construction).
    virtual void setupViews();
    // Chooses the suggestions for the avatar prompt, or with `isBackground` for the AI background, and
    // reloads.
    virtual void loadData(bool isBackground);

    // The built-in suggestions of either kind.
    static const std::vector<std::string>& builtInAvatarPrompts();
    static const std::vector<std::string>& builtInBackgroundPrompts();
    // The one label that measures the chips of every list, made on first use.
    static ui::Label& measuringLabel();

    // A chip's height, and the space its text leaves free across.
    static constexpr double kChipHeight = 30;
    static constexpr double kChipPadding = 24;

    // Data source and flow-layout delegate of the collection view.
    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, const ui::IndexPath&) override;
    std::optional<gfx::Size> sizeForItem(ui::CollectionView&, ui::CollectionViewLayout&,
                                         const ui::IndexPath&) override;
    void didSelectItem(ui::CollectionView&, const ui::IndexPath&) override;

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::vector<std::string> m_dataArray;
    std::weak_ptr<AIAvatarPromptListDelegate> m_delegate;
};

} // namespace ai
