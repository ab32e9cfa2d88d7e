#pragma once

#include <avatar/AvatarListCategory.h>
#include <avatar/AvatarListGrid.h>

#include <ui/CollectionViewCompositionalLayout.h>
#include <ui/CollectionViewDataSource.h>
#include <ui/CollectionViewDelegate.h>
#include <ui/GestureRecognizerDelegate.h>
#include <ui/IndexPath.h>
#include <ui/ViewController.h>

#include <memory>
#include <vector>

namespace ui {
class Button;
class Constraint;
class ShapeLayer;
} // namespace ui

namespace panels {
class TemplateMenuView;
}

namespace avatar {

class AvatarListDelegate;

// The pull-up sheet of avatar and hairstyle styles on the AI result screen. One page per category, paged
// sideways, each a three-column grid of style cells scrolling up and down on its own, under a category
// strip that follows the pages. The sheet rests at minHeight, midHeight or maxHeight and is dragged between
// them; the pages scroll on their own only at maxHeight. A tapped style goes to the delegate.
//
// The host adds it as a child, gives its view the host's whole bounds (only the sheet's own parts take
// touches), sets the delegate and calls reloadData(). Its views come from the interface
// "AvatarListViewController". Main thread only.
class AvatarListViewController : public ui::ViewController,
                                 public ui::CollectionViewDataSource,
                                 public ui::CollectionViewDelegate,
                                 public ui::GestureRecognizerDelegate {
public:
    static constexpr const char* kCellIdentifier = "cell";
    // A snap to a rest height after a drag, and a collapse.
    static constexpr double kSnapDuration = 0.1;
    static constexpr double kCollapseDuration = 0.2;
    // The top bar fades in (and the handle out) over this distance below it.
    static constexpr double kFadeDistance = 44;
    // How far the page must have scrolled (listScrollOffset) for the to-top button to show.
    static constexpr double kToTopOffset = 100;
    static constexpr double kHeaderCornerRadius = 16;

    AvatarListViewController();
    ~AvatarListViewController() override;

    // Outlets.
    std::shared_ptr<ui::CollectionView> collectionView;
    std::shared_ptr<panels::TemplateMenuView> menuView;
    // The drag handle.
    std::shared_ptr<ui::View> lineView;
    // Above the sheet; fades in as the sheet reaches the top.
    std::shared_ptr<ui::View> topBar;
    // The sheet body; it carries the drag.
    std::shared_ptr<ui::View> containerView;
    std::shared_ptr<ui::Button> toTopButton;
    // The sheet's height.
    std::shared_ptr<ui::Constraint> heightConstraint;
    // Behind the category strip.
    std::shared_ptr<ui::View> menuHeaderView;

    // The category the strip selects when the view loads.
    int defaultSelectIndex() const { return m_defaultSelectIndex; }
    void setDefaultSelectIndex(int index) { m_defaultSelectIndex = index; }
    // The rest heights. The host sets the lower two; the top one follows the view on every layout.
    double minHeight() const { return m_minHeight; }
    void setMinHeight(double height) { m_minHeight = height; }
    double midHeight() const { return m_midHeight; }
    void setMidHeight(double height) { m_midHeight = height; }
    double maxHeight() const { return m_maxHeight; }
    // The sheet's current height (its height constraint).
    double height() const;

    std::weak_ptr<AvatarListDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<AvatarListDelegate> delegate) { m_delegate = std::move(delegate); }
    // The pages shown: the delegate's categories as of the last reload.
    const std::vector<AvatarListCategory>& dataArray() const { return m_dataArray; }
    // The rounded-top background of the strip's header.
    const std::shared_ptr<ui::ShapeLayer>& shaperLayer() const { return m_shaperLayer; }

    double rowSpace() const { return m_grid.rowSpace; }
    double columnSpace() const { return m_grid.columnSpace; }
    double padding() const { return m_grid.padding; }
    // Set while a snap animation runs: the pages keep their scrollable size until it ends.
    bool keepContentSize() const { return m_keepContentSize; }
    // The height when the current drag began.
    double startHeightConstraint() const { return m_startHeightConstraint; }

    virtual void setupCollectionView();
    // One page: the grid of category `section`, scrollable on its own at maxHeight or during a snap.
    virtual ui::LayoutSection makeSection(int section, const ui::LayoutEnvironment& environment);
    // The pages scroll on their own only at maxHeight.
    virtual void updateScrollState();
    virtual void disableInnerScrolling();
    virtual void enableInnerScrolling();
    // Brings the sheet down to minHeight with the page scrolled back to its first row.
    virtual void collapse(bool animated);
    // Scrolls the current page to its first item (the to-top button).
    virtual void scrollToTop();
    // Takes the delegate's categories and rebuilds the strip and the pages.
    virtual void reloadData();
    // Takes the delegate's categories and redraws only these items (each once), without animation.
    virtual void reloadItems(const std::vector<ui::IndexPath>& indexPaths);
    // The drag on the sheet body.
    virtual void handlePan(ui::PanGestureRecognizer& pan);
    // How far the current page has scrolled, less the gap above its first row; −columnSpace when it has
    // not scrolled or there is no page.
    virtual double listScrollOffset() const;

    // The top bar's button: collapses, animated.
    void back();

    // ui::CollectionViewDataSource
    int numberOfSections(ui::CollectionView&) override;
    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, const ui::IndexPath&) override;
    // ui::CollectionViewDelegate
    void didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) override;
    // ui::ScrollViewDelegate (the paging view only)
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(ui::ScrollView& scrollView) override;
    // ui::GestureRecognizerDelegate: the drag goes together with everything but the paging view's and the
    // strip's own gestures.
    bool gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer& recognizer,
                                                        ui::GestureRecognizer& other) override;

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    bool isAtMaxHeight() const { return height() == m_maxHeight; }
    void setHeight(double height);
    int selectedCategory() const;
    void updateToTopButton();
    void applyHeaderColor();
    void showPage(int index);

    int m_defaultSelectIndex{0};
    double m_minHeight{203};
    double m_midHeight{365};
    double m_maxHeight{203};
    std::weak_ptr<AvatarListDelegate> m_delegate;
    std::vector<AvatarListCategory> m_dataArray;
    std::shared_ptr<ui::ShapeLayer> m_shaperLayer;
    AvatarListGrid m_grid;
    bool m_keepContentSize{false};
    double m_startHeightConstraint{0};
};

} // namespace avatar
