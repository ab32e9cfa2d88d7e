/*
 * Runs a draggable sheet of category pages under a title strip. reloadData() copies the delegate's
 * categories into m_dataArray, which the counts, cells, sections and taps all read. A strip
 * selection moves the pages, and swiping the pages moves the strip. The sheet's height is the
 * constant of one constraint: a pan or collapse() changes it, layout derives the header's fade
 * from it, and it decides whether a page scrolls on its own or the drag moves the sheet. Stored
 * and deferred callbacks hold the controller weakly.
 */
#include <avatar/AvatarListCell.h>
#include <avatar/AvatarListDelegate.h>
#include <avatar/AvatarListRestHeights.h>
#include <avatar/AvatarListViewController.h>

#include <panels/TemplateMenuView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/NetworkImageView.h>

#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/Constraint.h>
#include <ui/Label.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/ShapeLayer.h>

#include <gfx/Path.h>

#include <core/DispatchQueue.h>

#include <algorithm>
#include <numbers>
#include <set>

namespace avatar {

namespace {

// A rectangle with its two top corners rounded.
gfx::Path topRoundedRect(const gfx::Rect& rect, double radius) {
    // The radius is limited so the two arcs can't overlap: a rectangle 20 wide with a radius of 16
    // gets 10.
    const double r = std::min({radius, rect.width() / 2, rect.height()});
    const double pi = std::numbers::pi;
    gfx::Path path;
    path.moveTo({rect.minX(), rect.maxY()});
    path.lineTo({rect.minX(), rect.minY() + r});
    // With y pointing down, pi is the arc's left end and 1.5 pi its top, so this turns from the
    // left edge onto the top edge.
    path.addArc({rect.minX() + r, rect.minY() + r}, r, pi, 1.5 * pi, true);
    path.lineTo({rect.maxX() - r, rect.minY()});
    path.addArc({rect.maxX() - r, rect.minY() + r}, r, 1.5 * pi, 2 * pi, true);
    path.lineTo({rect.maxX(), rect.maxY()});
    path.closeSubpath();
    return path;
}

// A layout provider has to return something, so a missing controller or a section out of range
// gets a group of zero size.
ui::LayoutSection emptySection() {
    ui::LayoutItem item{{ui::LayoutDimension::absolute(0), ui::LayoutDimension::absolute(0)}, {}};
    ui::LayoutSection section;
    section.group = ui::LayoutGroup::horizontal(item.size, {item}, 1);
    return section;
}

} // namespace

AvatarListViewController::AvatarListViewController()
    : ui::ViewController("AvatarListViewController"), m_shaperLayer(ui::make<ui::ShapeLayer>()) {}

AvatarListViewController::~AvatarListViewController() = default;

double AvatarListViewController::height() const {
    // Without the constraint the height reads as 0, and setHeight() does nothing.
    return heightConstraint ? heightConstraint->constant() : 0;
}

void AvatarListViewController::setHeight(double height) {
    if (heightConstraint)
        heightConstraint->setConstant(height);
}

int AvatarListViewController::selectedCategory() const {
    return menuView ? menuView->selectedIndex() : 0;
}

// ---- Set-up ------------------------------------------------------------------------------------------

void AvatarListViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    if (containerView)
        containerView->setBackgroundColor(gfx::Color::clear());
    m_shaperLayer->setBackgroundColor(gfx::Color::clear());
    applyHeaderColor();
    // Index 0 puts the shape behind the header's other content.
    if (menuHeaderView)
        menuHeaderView->layer()->insertSublayer(m_shaperLayer, 0);
    if (topBar)
        topBar->setAlpha(0);
    if (lineView) {
        lineView->setBackgroundColor(
            foundation::ColorUtilities::dynamic(gfx::Color::grey(0.6), gfx::Color::grey(0.79)));
        lineView->layer()->setCornerRadius(2);
    }
    if (toTopButton)
        toTopButton->setHidden(true);
    setupCollectionView();

    // The closures below are stored by views that the controller holds, so a strong pointer in
    // them would keep the controller alive in a cycle.
    std::weak_ptr<AvatarListViewController> weak = weakAs<AvatarListViewController>();
    if (containerView) {
        auto pan = ui::make<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
            if (auto self = weak.lock())
                self->handlePan(static_cast<ui::PanGestureRecognizer&>(recognizer));
        });
        pan->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(sharedAs<AvatarListViewController>()));
        containerView->addGestureRecognizer(pan);
    }

    if (menuView) {
        // The change handler is assigned further down, so this first selection doesn't run
        // showPage(); the layout provider brings the pages to the selected category.
        menuView->selectIndex(m_defaultSelectIndex, false);
        if (auto& layout = menuView->collectionView()->collectionViewLayout())
            layout->invalidateLayout();
        menuView->selectedIndexChanged = [weak](int index) {
            if (auto self = weak.lock())
                self->showPage(index);
        };
    }
}

void AvatarListViewController::showPage(int index) {
    if (collectionView) {
        // Pages are as wide as the list, so index 2 at a width of 390 gives an offset of 780.
        // Layout runs at once so that the new page is in place before its offset is read.
        collectionView->setContentOffset({collectionView->bounds().width() * index, 0});
        collectionView->layoutIfNeeded();
    }
    std::weak_ptr<AvatarListViewController> weak = weakAs<AvatarListViewController>();
    // The button waits for the next turn of the main queue, when the new page's scroll position
    // can be read.
    core::DispatchQueue::main().async([weak] {
        if (auto self = weak.lock())
            self->updateToTopButton();
    });
}

void AvatarListViewController::setupCollectionView() {
    if (!collectionView)
        return;
    std::weak_ptr<AvatarListViewController> weak = weakAs<AvatarListViewController>();
    ui::CollectionViewCompositionalLayout::Configuration configuration;
    configuration.scrollDirection = ui::CollectionViewCompositionalLayout::ScrollDirection::Horizontal;
    // The provider runs during layout, perhaps long after this method, so it asks for the
    // controller afresh each time.
    auto layout = std::make_shared<ui::CollectionViewCompositionalLayout>(
        [weak](int section, const ui::LayoutEnvironment& environment) {
            auto self = weak.lock();
            if (!self)
                return emptySection();
            // Every relayout keeps the strip's category in view.
            if (self->collectionView) {
                ui::CollectionView& pages = *self->collectionView;
                pages.setContentOffset(
                    {pages.bounds().width() * self->selectedCategory(), pages.contentOffset().y});
            }
            return self->makeSection(section, environment);
        },
        configuration);
    collectionView->setPagingEnabled(true);
    collectionView->setShowsHorizontalScrollIndicator(false);
    collectionView->setCollectionViewLayout(layout);
    collectionView->registerCellInterface("AvatarListCell", kCellIdentifier);
    auto self = sharedAs<AvatarListViewController>();
    collectionView->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(self));
    collectionView->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(self));
    collectionView->setBounces(false);
}

ui::LayoutSection AvatarListViewController::makeSection(int section,
                                                        const ui::LayoutEnvironment& environment) {
    if (section < 0 || std::size_t(section) >= m_dataArray.size())
        return emptySection();
    std::weak_ptr<AvatarListViewController> weak = weakAs<AvatarListViewController>();
    // The section has its full content height at the top position and while a snap is running;
    // otherwise it fills the visible page. Whenever its visible items change, the handler decides
    // again whether the to-top button shows.
    return m_grid.makeSection(m_dataArray[std::size_t(section)], environment,
                              m_keepContentSize || isAtMaxHeight(),
                              [weak](const std::vector<ui::CollectionViewLayoutAttributes>&, gfx::Point,
                                     const ui::LayoutEnvironment&) {
                                  if (auto self = weak.lock())
                                      self->updateToTopButton();
                              });
}

// ---- Layout and appearance ---------------------------------------------------------------------------

void AvatarListViewController::applyHeaderColor() {
    // The layer keeps a fixed colour, so this must run again at each appearance change.
    m_shaperLayer->setFillColor(
        foundation::ColorUtilities::background5().resolved(traitCollection().userInterfaceStyle));
}

void AvatarListViewController::viewDidLayoutSubviews() {
    ui::ViewController::viewDidLayoutSubviews();
    // The header gets its frame from the body's own layout, which would otherwise come after this.
    if (containerView)
        containerView->layoutIfNeeded();
    if (menuHeaderView) {
        const gfx::Rect bounds = menuHeaderView->bounds();
        // The path is in the layer's own coordinates, and both follow the header's bounds, so they
        // have to be set again at each layout.
        m_shaperLayer->setPath(topRoundedRect(bounds, kHeaderCornerRadius));
        m_shaperLayer->setFrame(bounds);
    }
    if (!topBar || !containerView)
        return;
    const double barBottom = topBar->frame().maxY();
    // The top height ends the sheet at the bar's lower edge: a view 844 high with that edge at 91
    // allows 753. It is measured at each layout, so rotation or a new bar height is picked up.
    m_maxHeight = view()->bounds().height() - barBottom;
    const double gap = containerView->frame().minY() - barBottom;
    if (gap < kFadeDistance) {
        const double alpha = 1 - gap / kFadeDistance;
        view()->setBackgroundColor(foundation::ColorUtilities::background5().withAlphaComponent(alpha));
        topBar->setAlpha(alpha);
        if (lineView)
            lineView->setAlpha(1 - alpha);
    } else {
        // Farther away the values are set outright, since a fast drag can jump past the fade range
        // in one step.
        view()->setBackgroundColor(gfx::Color::clear());
        topBar->setAlpha(0);
        if (lineView)
            lineView->setAlpha(1);
    }
}

void AvatarListViewController::traitCollectionDidChange(const ui::TraitCollection& previous) {
    ui::ViewController::traitCollectionDidChange(previous);
    applyHeaderColor();
}

// ---- Scroll state ------------------------------------------------------------------------------------

void AvatarListViewController::updateScrollState() {
    // Below the top height a vertical drag should resize the sheet, so the pages' own pans are
    // off; at the top they take over.
    if (!isAtMaxHeight())
        disableInnerScrolling();
    else
        enableInnerScrolling();
    if (!collectionView)
        return;
    // Each vertically scrolling page is a scroll view inside the collection view. Such views can
    // appear with later layouts, so the setting is applied again each time.
    for (const auto& subview : collectionView->subviews()) {
        if (auto* page = dynamic_cast<ui::ScrollView*>(subview.get()))
            page->setBounces(false);
    }
}

namespace {

// Looks at the direct subviews alone and leaves the collection view's own pan enabled, so swiping
// sideways between categories works at every height.
void setInnerPansEnabled(ui::CollectionView* pages, bool enabled) {
    if (!pages)
        return;
    for (const auto& subview : pages->subviews()) {
        for (const auto& recognizer : subview->gestureRecognizers()) {
            if (dynamic_cast<ui::PanGestureRecognizer*>(recognizer.get()))
                recognizer->setEnabled(enabled);
        }
    }
}

} // namespace

void AvatarListViewController::disableInnerScrolling() {
    setInnerPansEnabled(collectionView.get(), false);
}

void AvatarListViewController::enableInnerScrolling() {
    setInnerPansEnabled(collectionView.get(), true);
}

double AvatarListViewController::listScrollOffset() const {
    // The page's own offset stays meaningful for a page of one item or none.
    const ui::ScrollView* page =
        collectionView ? collectionView->scrollViewForSection(selectedCategory()) : nullptr;
    // Taking off the space above the first row makes the result positive once that space has
    // scrolled away: with a columnSpace of 12, an offset of 20 gives 8 and an offset of 0 gives
    // -12.
    return (page ? page->contentOffset().y : 0) - m_grid.columnSpace;
}

void AvatarListViewController::updateToTopButton() {
    if (!toTopButton)
        return;
    // Below the top height the button stays hidden however far the page is scrolled.
    if (height() < m_maxHeight)
        toTopButton->setHidden(true);
    else
        toTopButton->setHidden(listScrollOffset() < kToTopOffset);
}

// ---- Commands ----------------------------------------------------------------------------------------

void AvatarListViewController::collapse(bool animated) {
    // Already at the lowest height, the page keeps its scroll position too.
    if (height() == m_minHeight)
        return;
    setHeight(m_minHeight);
    const int section = selectedCategory();
    if (collectionView && section >= 0 && std::size_t(section) < m_dataArray.size()) {
        // The second item (first row) when there is one, else the first.
        const int count = int(m_dataArray[std::size_t(section)].items.size());
        if (count > 0)
            collectionView->scrollToItem({section, std::min(1, count - 1)}, ui::CollectionView::Top, false);
    }
    // Below the top height the pages do not scroll on their own.
    updateScrollState();
    auto root = view();
    // The constraint has its new constant already; the layout pass inside the animation block is
    // what makes the change move. The block holds the root view itself, so the view lives until
    // the block has run.
    if (animated)
        ui::View::animate(kCollapseDuration, [root] { root->layoutIfNeeded(); });
    else
        root->layoutIfNeeded();
}

void AvatarListViewController::back() {
    collapse(true);
}

void AvatarListViewController::scrollToTop() {
    const int section = selectedCategory();
    // Scrolling needs an item that exists, so an empty category or a stale selection is ignored.
    if (!collectionView || section < 0 || std::size_t(section) >= m_dataArray.size() ||
        m_dataArray[std::size_t(section)].items.empty())
        return;
    collectionView->scrollToItem({section, 0}, ui::CollectionView::Top, true);
}

void AvatarListViewController::reloadData() {
    auto source = m_delegate.lock();
    // Without a delegate the list becomes empty rather than keeping old categories.
    m_dataArray = source ? source->avatarDataArray() : std::vector<AvatarListCategory>{};
    if (menuView) {
        std::vector<std::string> titles;
        titles.reserve(m_dataArray.size());
        for (const auto& category : m_dataArray)
            titles.push_back(category.title);
        // The first category marked as selected decides the strip's index. With none marked, the
        // strip gets new titles but no index.
        auto selected = std::find_if(m_dataArray.begin(), m_dataArray.end(),
                                     [](const AvatarListCategory& category) { return category.isSelected; });
        if (selected != m_dataArray.end()) {
            menuView->reloadData(std::move(titles), int(selected - m_dataArray.begin()));
        } else {
            menuView->setDataArray(std::move(titles));
            menuView->collectionView()->reloadData();
            menuView->collectionView()->layoutIfNeeded();
        }
    }
    if (collectionView) {
        // Section sizes depend on the items, so the old layout is dropped before the cells are
        // reloaded.
        if (auto& layout = collectionView->collectionViewLayout())
            layout->invalidateLayout();
        collectionView->reloadData();
    }
    std::weak_ptr<AvatarListViewController> weak = weakAs<AvatarListViewController>();
    // The pages' scroll views come with the layout that follows the reload, so their pans are set
    // one turn later.
    core::DispatchQueue::main().async([weak] {
        if (auto self = weak.lock())
            self->updateScrollState();
    });
}

// The paths must be valid in the delegate's new data. The strip isn't rebuilt, so a change of
// categories or titles needs reloadData().
void AvatarListViewController::reloadItems(const std::vector<ui::IndexPath>& indexPaths) {
    auto source = m_delegate.lock();
    m_dataArray = source ? source->avatarDataArray() : std::vector<AvatarListCategory>{};
    if (!collectionView)
        return;
    // The set removes repeated paths, so no item is reloaded twice in one update.
    const std::set<ui::IndexPath> unique(indexPaths.begin(), indexPaths.end());
    ui::View::performWithoutAnimation([this, &unique] {
        collectionView->reloadItems(std::vector<ui::IndexPath>(unique.begin(), unique.end()));
    });
}

// ---- The drag ----------------------------------------------------------------------------------------

void AvatarListViewController::handlePan(ui::PanGestureRecognizer& pan) {
    ui::View* root = view().get();
    // A scrolled page at the top height takes the drag itself.
    if (isAtMaxHeight() && listScrollOffset() > 0) {
        // Dropping the distance covered so far keeps the sheet from jumping by it once the page is
        // back at its top.
        pan.setTranslation({}, root);
        return;
    }
    // Built anew for each event, because layout can change m_maxHeight.
    const AvatarListRestHeights rest{m_minHeight, m_midHeight, m_maxHeight};
    switch (pan.state()) {
    case ui::GestureRecognizer::State::Began:
        // Remembered because the snap on release depends on where the drag began, not just on
        // where it ended.
        m_startHeightConstraint = height();
        break;
    case ui::GestureRecognizer::State::Changed:
        // Upward movement is negative, so it makes the sheet taller: 300 with a translation of -20
        // becomes 320. The translation is reset after each event, so each one adds its own step.
        setHeight(rest.clampDrag(height() - pan.translation(root).y));
        // Laying out now updates the header's fade in the same step as the finger.
        root->layoutIfNeeded();
        updateScrollState();
        break;
    case ui::GestureRecognizer::State::Ended:
    case ui::GestureRecognizer::State::Cancelled:
    case ui::GestureRecognizer::State::Failed: {
        // Sets the final height at once; the animation below shows the way there by laying out
        // inside its block.
        setHeight(rest.snapTarget(m_startHeightConstraint, height()));
        updateScrollState();
        // Keeps the sections at full content height while the sheet slides, so the pages don't
        // change size during the animation.
        m_keepContentSize = true;
        std::weak_ptr<AvatarListViewController> weak = weakAs<AvatarListViewController>();
        ui::View::animate(
            kSnapDuration,
            [weak] {
                if (auto self = weak.lock())
                    self->view()->layoutIfNeeded();
            },
            [weak](bool) {
                if (auto self = weak.lock()) {
                    // Must be cleared before the layout is invalidated, because makeSection()
                    // reads it when the sections are rebuilt.
                    self->m_keepContentSize = false;
                    // The pages take their resting size again: the layout asks for its sections anew.
                    if (self->collectionView && self->collectionView->collectionViewLayout())
                        self->collectionView->collectionViewLayout()->invalidateLayout();
                    self->view()->layoutIfNeeded();
                }
            });
        break;
    }
    default:
        break;
    }
    // Makes the next translation count from here; without it, distance already applied would be
    // added again.
    pan.setTranslation({}, root);
}

// The sheet's pan may run together with the pan of a page, which is a plain scroll view, so one
// drag can pass between them. A recognizer on a collection view is refused, so swiping between
// categories doesn't move the sheet as well.
bool AvatarListViewController::gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer&,
                                                                              ui::GestureRecognizer& other) {
    ui::View* view = other.view();
    return view == nullptr || dynamic_cast<ui::CollectionView*>(view) == nullptr;
}

// ---- Pages and strip ---------------------------------------------------------------------------------

void AvatarListViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (&scrollView != collectionView.get() || !menuView)
        return;
    const double width = scrollView.bounds().width();
    // Progress is counted in pages: an offset of 585 at a width of 390 is 1.5, halfway between the
    // second and third titles. A width of zero, before layout, would divide by zero.
    if (width > 0)
        menuView->scrollToProgress(true, scrollView.contentOffset().x / width);
}

void AvatarListViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    if (&scrollView != collectionView.get())
        return;
    const double width = scrollView.bounds().width();
    // Paging stops on whole pages, so the quotient is the page index: 780 / 390 = 2.
    if (width > 0 && menuView)
        menuView->selectIndex(int(scrollView.contentOffset().x / width), true);
    // A swipe can bring in a page whose pans haven't been set for the current height.
    updateScrollState();
}

void AvatarListViewController::scrollViewDidEndScrollingAnimation(ui::ScrollView& scrollView) {
    if (&scrollView == collectionView.get())
        updateScrollState();
}

// ---- Cells -------------------------------------------------------------------------------------------

int AvatarListViewController::numberOfSections(ui::CollectionView&) {
    return int(m_dataArray.size());
}

int AvatarListViewController::numberOfItemsInSection(ui::CollectionView&, int section) {
    if (section < 0 || std::size_t(section) >= m_dataArray.size())
        return 0;
    return int(m_dataArray[std::size_t(section)].items.size());
}

std::shared_ptr<ui::CollectionViewCell>
AvatarListViewController::cellForItem(ui::CollectionView& list, const ui::IndexPath& indexPath) {
    // The delegate's categories may have shrunk since the counts were read.
    if (indexPath.section < 0 || std::size_t(indexPath.section) >= m_dataArray.size())
        return nullptr;
    const auto& items = m_dataArray[std::size_t(indexPath.section)].items;
    if (indexPath.item < 0 || std::size_t(indexPath.item) >= items.size())
        return nullptr;
    // Null for a dequeued cell of another type as well as for none at all.
    auto cell =
        std::dynamic_pointer_cast<AvatarListCell>(list.dequeueReusableCell(kCellIdentifier, indexPath));
    if (!cell)
        return nullptr;
    const AvatarListModel& model = items[std::size_t(indexPath.item)];
    // A reused cell still carries its last item's state, so selection and loading are set even
    // when they are off.
    if (cell->styleNameLabel)
        cell->styleNameLabel->setText(model.styleName);
    cell->setHasSelected(model.isSelected);
    if (cell->loadingView)
        cell->loadingView->setHidden(!model.isLoading);
    if (cell->imageView)
        cell->imageView->setImageURL(model.cover);
    return cell;
}

void AvatarListViewController::didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    // With no delegate a tap has no effect; the bounds are tested again because the data may have
    // changed since the cell was shown.
    auto target = m_delegate.lock();
    if (!target || indexPath.section < 0 || std::size_t(indexPath.section) >= m_dataArray.size())
        return;
    const auto& items = m_dataArray[std::size_t(indexPath.section)].items;
    if (indexPath.item < 0 || std::size_t(indexPath.item) >= items.size())
        return;
    // A copy: the delegate reloads the sheet while it handles the tap.
    const AvatarListModel model = items[std::size_t(indexPath.item)];
    target->didSelectAvatar(*this, model, indexPath);
}

} // namespace avatar
