/*
 * Turns the attributes a layout object computes into live subviews, and keeps views just for what
 * the bounds show. Changes to data or layout mark the counts or the layout as stale and ask for a
 * layout pass; layoutSubviews then prepares the layout and tiles. Tiling compares the wanted
 * elements with m_shown, retires the rest into m_reuseQueues and asks the data source for new
 * views, which it can dequeue from there. Sections with their own scrolling live in
 * m_sectionScrollers, and their attributes use that scroller's content coordinates. Selection is
 * stored by index path, so it outlasts the cells; touches reach it through m_pressed and
 * m_highlighted.
 */
#include <ui/CollectionReusableView.h>
#include <ui/CollectionView.h>
#include <ui/CollectionViewCell.h>
#include <ui/CollectionViewDataSource.h>
#include <ui/CollectionViewDelegate.h>
#include <ui/CollectionViewLayout.h>
#include <ui/ContextMenuInteraction.h>
#include <ui/InterfaceRegistry.h>
#include <ui/Touch.h>

#include "ContextMenuCollectionDelegate.h"

#include <core/DispatchQueue.h>
#include <core/Logger.h>

#include <algorithm>

namespace ui {

namespace {

using Category = CollectionViewLayoutAttributes::Category;

// All three categories share one map of queues, so the key has to tell them apart. Cells use the
// bare identifier, supplementary views add a prefix and their kind, and decoration views go by
// kind alone since they are queued without needing an identifier.
std::string queueKey(Category category, std::string_view kind, std::string_view identifier) {
    switch (category) {
    case Category::Cell:
        return std::string(identifier);
    case Category::SupplementaryView:
        return "supplementary\n" + std::string(kind) + "\n" + std::string(identifier);
    case Category::DecorationView:
        break;
    }
    return "decoration\n" + std::string(kind);
}

// The offset that puts `rect` where `position` asks along one axis; the
// current offset when it asks nothing for that axis.
double alignedOffset(double current, double low, double high, double extent, double insetLow,
                     double insetHigh, bool start, bool centre, bool end) {
    // The first flag set wins, in the order start, centre, end. For a rect from 300 to 340 in an
    // extent of 200 without insets, these give 300, 320 - 100 = 220 and 340 - 200 = 140.
    if (start)
        return low - insetLow;
    if (centre)
        return (low + high) / 2 - extent / 2;
    if (end)
        return high + insetHigh - extent;
    return current;
}

gfx::Point offsetShowing(const ScrollView& view, const gfx::Rect& rect, unsigned position) {
    gfx::Point current = view.contentOffset();
    gfx::Size size = view.bounds().size;
    gfx::EdgeInsets inset = view.contentInset();
    gfx::Point target{
        alignedOffset(current.x, rect.minX(), rect.maxX(), size.width, inset.left, inset.right,
                      position & CollectionView::Left, position & CollectionView::CenteredHorizontally,
                      position & CollectionView::Right),
        alignedOffset(current.y, rect.minY(), rect.maxY(), size.height, inset.top, inset.bottom,
                      position & CollectionView::Top, position & CollectionView::CenteredVertically,
                      position & CollectionView::Bottom)};
    // Near the ends of the content the wanted alignment may lie out of reach, so the target is
    // held within the scrollable range. std::clamp needs each minimum to be no greater than its
    // maximum.
    gfx::Point minimum = view.minimumContentOffset();
    gfx::Point maximum = view.maximumContentOffset();
    return {std::clamp(target.x, minimum.x, maximum.x), std::clamp(target.y, minimum.y, maximum.y)};
}

} // namespace

// Re-tiles the collection view when one of its sideways sections scrolls.
class CollectionView::SectionScrollDelegate final : public ScrollViewDelegate {
public:
    explicit SectionScrollDelegate(CollectionView& owner) : m_owner(owner) {}
    void scrollViewDidScroll(ScrollView& scroller) override {
        // The band's offset decides which of its items tile wants, so each scroll needs another
        // pass.
        m_owner.setNeedsLayout();
        // One delegate serves all section scrollers, so the section is found by comparing
        // addresses.
        for (const auto& [section, band] : m_owner.m_sectionScrollers) {
            if (band.get() == &scroller && m_owner.m_layout)
                m_owner.m_layout->orthogonalSectionDidScroll(section, scroller.contentOffset());
        }
    }

private:
    // A plain reference, as the collection view itself owns this delegate and hands it to its
    // scrollers.
    CollectionView& m_owner;
};

CollectionView::CollectionView(const gfx::Rect& frame, std::shared_ptr<CollectionViewLayout> layout)
    : ScrollView(frame), m_layout(std::move(layout)) {}

// The layout is shared and may outlive this view, so its back pointer is cleared. The check leaves
// it alone when the layout has since been attached to another collection view.
CollectionView::~CollectionView() {
    if (m_layout && m_layout->m_collectionView == this)
        m_layout->m_collectionView = nullptr;
}

void CollectionView::initialize() {
    ScrollView::initialize();
    m_sectionScrollDelegate = std::make_shared<SectionScrollDelegate>(*this);
    // A layout passed to the constructor gets its back pointer here, not in the constructor, so
    // initialize must run before the layout can reach its view.
    if (m_layout)
        m_layout->m_collectionView = this;
    // Long presses on items ask the delegate for a context menu.
    m_contextMenuDelegate = std::make_shared<ContextMenuCollectionDelegate>(*this);
    m_contextMenuInteraction = make<ContextMenuInteraction>(m_contextMenuDelegate);
    addInteraction(m_contextMenuInteraction);
}

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout) {
    if (layout == m_layout)
        return;
    if (m_layout && m_layout->m_collectionView == this)
        m_layout->m_collectionView = nullptr;
    // Views placed by the old layout are retired before the swap. The scrollers of its sections
    // are kept or removed when the next layout is prepared.
    recycleAll();
    m_layout = std::move(layout);
    if (m_layout)
        m_layout->m_collectionView = this;
    layoutDidInvalidate();
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
    m_dataSource = std::move(dataSource);
    reloadData();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
    m_delegate = delegate;
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate));
    layoutDidInvalidate();
}

// Computes nothing by itself. The next layout pass, or a query that calls prepareLayoutIfNeeded,
// does the work, so several invalidations in a row cost one preparation.
void CollectionView::layoutDidInvalidate() {
    m_layoutPrepared = false;
    setNeedsLayout();
}

// ---- Registration and reuse -------------------------------------------------------

void CollectionView::registerCell(std::string identifier, CellFactory factory) {
    // Registering an identifier again replaces its factory, but cells already waiting in the reuse
    // queue are still handed out first.
    m_cellFactories[std::move(identifier)] = std::move(factory);
}

void CollectionView::registerCellInterface(std::string interfaceName, std::string identifier) {
    registerCell(std::move(identifier),
                 [interfaceName = std::move(interfaceName)]() -> std::shared_ptr<CollectionViewCell> {
                     // The interface is loaded anew for each cell the factory makes, and the first
                     // object in it that is a cell is used.
                     for (auto& object : InterfaceRegistry::shared().load(interfaceName, nullptr)) {
                         if (auto cell = std::dynamic_pointer_cast<CollectionViewCell>(object))
                             return cell;
                     }
                     core::Logger::error("CollectionView: the interface \"" + interfaceName +
                                         "\" holds no cell");
                     return nullptr;
                 });
}

void CollectionView::registerSupplementaryView(std::string kind, std::string identifier,
                                               ViewFactory factory) {
    m_supplementaryFactories[{std::move(kind), std::move(identifier)}] = std::move(factory);
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(std::string_view identifier,
                                                                        const IndexPath&) {
    // A retired cell is preferred over a new one, the most recently retired first. The cast below
    // holds because recycle files cells under their bare identifier, while the other categories
    // carry a prefix.
    auto queue = m_reuseQueues.find(queueKey(Category::Cell, {}, identifier));
    if (queue != m_reuseQueues.end() && !queue->second.empty()) {
        auto view = std::move(queue->second.back());
        queue->second.pop_back();
        view->prepareForReuse();
        return std::static_pointer_cast<CollectionViewCell>(view);
    }
    auto factory = m_cellFactories.find(identifier);
    if (factory == m_cellFactories.end() || !factory->second) {
        core::Logger::error("CollectionView: no cell registered as \"" + std::string(identifier) + "\"");
        return nullptr;
    }
    auto cell = factory->second();
    // The stamp is what lets recycle find the right queue later. A cell with an empty identifier
    // is dropped when it leaves the screen instead of being queued.
    if (cell)
        cell->m_reuseIdentifier = std::string(identifier);
    return cell;
}

std::shared_ptr<CollectionReusableView>
CollectionView::dequeueReusableSupplementaryView(std::string_view kind, std::string_view identifier,
                                                 const IndexPath&) {
    // Works like the cell version, except that kind and identifier together choose both the queue
    // and the factory. The same identifier may therefore be registered for two kinds.
    auto queue = m_reuseQueues.find(queueKey(Category::SupplementaryView, kind, identifier));
    if (queue != m_reuseQueues.end() && !queue->second.empty()) {
        auto view = std::move(queue->second.back());
        queue->second.pop_back();
        view->prepareForReuse();
        return view;
    }
    auto factory = m_supplementaryFactories.find(std::pair{std::string(kind), std::string(identifier)});
    if (factory == m_supplementaryFactories.end() || !factory->second) {
        core::Logger::error("CollectionView: no " + std::string(kind) + " view registered as \"" +
                            std::string(identifier) + "\"");
        return nullptr;
    }
    auto view = factory->second();
    if (view)
        view->m_reuseIdentifier = std::string(identifier);
    return view;
}

// Each caller takes the entry out of m_shown first, so a delegate that queries the collection view
// from didEndDisplayingCell no longer finds the cell. The view leaves its superview before the
// delegate hears of it.
void CollectionView::recycle(const Key& key, Shown& shown) {
    auto view = std::move(shown.view);
    view->removeFromSuperview();
    if (key.category == Category::Cell) {
        if (auto delegate = m_delegate.lock())
            delegate->didEndDisplayingCell(*this, static_cast<CollectionViewCell&>(*view), key.indexPath);
    }
    // Views the data source made without dequeuing are not reused.
    if (key.category == Category::DecorationView || !view->reuseIdentifier().empty())
        m_reuseQueues[queueKey(key.category, key.kind, view->reuseIdentifier())].push_back(std::move(view));
}

void CollectionView::recycleAll() {
    // The map is moved aside before the loop because recycle calls the delegate, whose queries
    // should see nothing shown and must not disturb the iteration.
    auto shown = std::move(m_shown);
    m_shown.clear();
    for (auto& [key, entry] : shown)
        recycle(key, entry);
}

// ---- Data ----------------------------------------------------------------------

void CollectionView::loadCounts() {
    m_counts.clear();
    // Set before the data source is asked, so a data source that calls numberOfSections or
    // numberOfItems in its answer does not start the loading again. Without a data source the
    // counts stay loaded and empty until reloadData clears the flag.
    m_countsLoaded = true;
    auto dataSource = m_dataSource.lock();
    if (!dataSource)
        return;
    // Negative answers count as zero, here and for items, so m_counts holds no negative value when
    // loaded.
    int sections = std::max(0, dataSource->numberOfSections(*this));
    for (int section = 0; section < sections; ++section)
        m_counts.push_back(std::max(0, dataSource->numberOfItemsInSection(*this, section)));
}

// Loads the counts on first use, which is why a const query can call the data source.
int CollectionView::numberOfSections() const {
    if (!m_countsLoaded)
        const_cast<CollectionView*>(this)->loadCounts();
    return int(m_counts.size());
}

// A section out of range has zero items. Tiling, hit testing and the pruning of the selection rely
// on this instead of checking the section themselves.
int CollectionView::numberOfItems(int section) const {
    if (section < 0 || section >= numberOfSections())
        return 0;
    return m_counts[size_t(section)];
}

// Index paths may mean other items after a reload, so selection, highlight and press are all
// forgotten along with the counts. The data source is asked again when the counts are next needed.
void CollectionView::reloadData() {
    recycleAll();
    m_countsLoaded = false;
    m_selected.clear();
    m_highlighted.reset();
    m_pressed.reset();
    layoutDidInvalidate();
}

void CollectionView::reloadItems(const std::vector<IndexPath>& indexPaths) {
    for (const auto& indexPath : indexPaths) {
        // Items without a live cell are skipped, since they are asked for anyway when they come
        // into view. For the others, the missing entry makes the next tile call the data source.
        // Counts and selection stay as they are.
        auto found = m_shown.find(Key{Category::Cell, {}, indexPath});
        if (found == m_shown.end())
            continue;
        Shown entry = std::move(found->second);
        m_shown.erase(found);
        recycle(Key{Category::Cell, {}, indexPath}, entry);
    }
    layoutDidInvalidate();
}

void CollectionView::moveItem(const IndexPath& from, const IndexPath& to) {
    // The target is counted after the removal, so a section of 5 accepts targets 0 to 4 for its
    // own items and 0 to 5 for an item from elsewhere. These calls also load the counts that are
    // adjusted at the end.
    if (from == to || from.item < 0 || from.item >= numberOfItems(from.section) || to.section < 0 ||
        to.section >= numberOfSections() || to.item < 0 ||
        to.item > numberOfItems(to.section) - (from.section == to.section ? 1 : 0))
        return;
    // Where an index path lands once `from` is taken out and put in at `to`.
    auto moved = [&](IndexPath p) {
        if (p == from)
            return to;
        // Removal is applied before insertion. Moving item 1 to 3 in one section turns 2 into 1
        // and 3 into 2, while 4 first becomes 3 and then, being at or past the target, 4 again.
        if (p.section == from.section && p.item > from.item)
            --p.item;
        if (p.section == to.section && p.item >= to.item)
            ++p.item;
        return p;
    };
    // Keys in a std::map cannot be changed in place, so a new map is built. Only cells get new
    // index paths; supplementary and decoration views keep theirs. An entry still records its old
    // host section, so tile replaces a cell whose move took it into or out of a section scroller.
    std::map<Key, Shown> shown;
    for (auto& [key, entry] : m_shown) {
        Key next = key;
        if (key.category == Category::Cell)
            next.indexPath = moved(key.indexPath);
        shown[next] = std::move(entry);
    }
    m_shown = std::move(shown);
    std::set<IndexPath> selected;
    for (const auto& p : m_selected)
        selected.insert(moved(p));
    m_selected = std::move(selected);
    if (m_highlighted)
        m_highlighted = moved(*m_highlighted);
    if (m_pressed)
        m_pressed = moved(*m_pressed);
    // The counts are adjusted here without asking the data source, which has to make the same move
    // in its own data.
    --m_counts[size_t(from.section)];
    ++m_counts[size_t(to.section)];
    layoutDidInvalidate();
}

void CollectionView::performBatchUpdates(const std::function<void()>& updates,
                                         std::function<void(bool)> completion) {
    // Holds a reference for the whole call, since the callbacks below might release the last one
    // elsewhere.
    auto self = sharedAs<CollectionView>();
    if (updates)
        updates();
    // Items may have come or gone: every view is asked for again.
    std::vector<Key> cells;
    // The keys are copied first because the loop below erases entries from m_shown as it goes.
    for (const auto& [key, entry] : m_shown)
        cells.push_back(key);
    for (const auto& key : cells) {
        auto found = m_shown.find(key);
        Shown entry = std::move(found->second);
        m_shown.erase(found);
        recycle(key, entry);
    }
    loadCounts();
    // Needs the fresh counts. If a section shrinks from 5 items to 3, the selected items 3 and 4
    // are dropped; a section that is gone counts zero items and loses all of its selection.
    // Remaining paths are not shifted.
    std::erase_if(m_selected, [&](const IndexPath& p) { return p.item >= numberOfItems(p.section); });
    layoutDidInvalidate();
    if (completion) {
        // The completion runs later on the main queue, after this call has returned, and is passed
        // true in every case.
        core::DispatchQueue::main().async([completion = std::move(completion)] { completion(true); });
    }
}

// ---- Layout and tiling -------------------------------------------------------------

void CollectionView::prepareLayoutIfNeeded() {
    if (!m_countsLoaded)
        loadCounts();
    if (!m_layout)
        return;
    gfx::Size size = bounds().size;
    // Compares the size alone, so a change of the bounds' origin does not prepare the layout
    // again.
    if (m_layoutPrepared && size == m_preparedSize)
        return;
    // Both fields are set before prepare, so a layout that queries this view from there does not
    // start a second preparation. An invalidation made during prepare also stays in force for the
    // next pass.
    m_layoutPrepared = true;
    m_preparedSize = size;
    m_layout->prepare();
    setContentSize(m_layout->collectionViewContentSize());
    updateSectionScrollers();
}

// Existing scrollers are reused by section number so that their scroll position survives a new
// preparation. Those not carried over into `kept` are emptied and removed at the end.
void CollectionView::updateSectionScrollers() {
    std::map<int, std::shared_ptr<ScrollView>> kept;
    for (int section = 0; section < numberOfSections(); ++section) {
        auto band = m_layout->orthogonalSection(section);
        if (!band)
            continue;
        auto& scroller = kept[section];
        auto existing = m_sectionScrollers.find(section);
        if (existing != m_sectionScrollers.end()) {
            scroller = existing->second;
        } else {
            scroller = make<ScrollView>();
            scroller->setShowsHorizontalScrollIndicator(false);
            scroller->setShowsVerticalScrollIndicator(false);
            scroller->setDelegate(m_sectionScrollDelegate);
            // Index 0 puts the band behind the views that sit directly in the collection view.
            insertSubview(scroller, 0);
        }
        scroller->setFrame(band->frame);
        scroller->setContentSize(band->contentSize);
        scroller->setPagingEnabled(band->behavior ==
                                   CollectionViewLayout::OrthogonalScrollingBehavior::Paging);
        // The content may have shrunk, so the kept offset is brought back into range. With a band
        // 400 wide, no insets and content now 600 wide, an offset of 500 becomes 200.
        gfx::Point offset = scroller->contentOffset();
        gfx::Point minimum = scroller->minimumContentOffset();
        gfx::Point maximum = scroller->maximumContentOffset();
        scroller->setContentOffset(
            {std::clamp(offset.x, minimum.x, maximum.x), std::clamp(offset.y, minimum.y, maximum.y)});
    }
    for (auto& [section, scroller] : m_sectionScrollers) {
        if (kept.count(section))
            continue;
        // Views hosted by a disappearing scroller are retired one by one before it goes, so they
        // reach the reuse queues and leave no entries in m_shown.
        std::vector<Key> inside;
        for (const auto& [key, entry] : m_shown) {
            if (entry.section == section)
                inside.push_back(key);
        }
        for (const auto& key : inside) {
            Shown entry = std::move(m_shown[key]);
            m_shown.erase(key);
            recycle(key, entry);
        }
        scroller->removeFromSuperview();
    }
    m_sectionScrollers = std::move(kept);
}

std::shared_ptr<CollectionReusableView>
CollectionView::makeView(const CollectionViewLayoutAttributes& attributes) {
    // Decoration views come from the layout, not the data source, so their reuse queue is handled
    // here. For cells and supplementary views, dequeuing is left to the data source.
    if (attributes.category == Category::DecorationView) {
        auto queue = m_reuseQueues.find(queueKey(Category::DecorationView, attributes.elementKind, {}));
        if (queue != m_reuseQueues.end() && !queue->second.empty()) {
            auto view = std::move(queue->second.back());
            queue->second.pop_back();
            view->prepareForReuse();
            return view;
        }
        auto view = m_layout->makeDecorationView(attributes.elementKind);
        if (!view)
            core::Logger::error("CollectionView: no decoration view registered as \"" +
                                attributes.elementKind + "\"");
        return view;
    }
    auto dataSource = m_dataSource.lock();
    if (!dataSource)
        return nullptr;
    if (attributes.category == Category::Cell) {
        auto cell = dataSource->cellForItem(*this, attributes.indexPath);
        if (!cell) {
            core::Logger::error("CollectionView: the data source gave no cell");
            return nullptr;
        }
        // A reused cell may still carry the look of its previous item. Selection is read back from
        // m_selected, so an item selected before it scrolled away is shown selected again.
        cell->setHighlighted(false);
        cell->setSelected(m_selected.count(attributes.indexPath) > 0);
        return cell;
    }
    return dataSource->viewForSupplementaryElement(*this, attributes.elementKind, attributes.indexPath);
}

void CollectionView::place(View& host, const std::shared_ptr<CollectionReusableView>& view,
                           const CollectionViewLayoutAttributes& attributes, bool isNew) {
    view->setFrame(attributes.frame);
    view->setAlpha(attributes.alpha);
    view->setHidden(attributes.hidden);
    view->applyLayoutAttributes(attributes);
    // A view already in the right host keeps its place among its siblings. When it is added, just
    // the sign of zIndex counts: negative goes to the back, the rest to the front.
    if (isNew || view->superview() != &host) {
        if (attributes.zIndex < 0)
            host.insertSubview(view, 0);
        else
            host.addSubview(view);
    }
}

// Works in three steps: gather the wanted elements, retire what is no longer wanted, then update
// or create the rest. Retiring comes before creating so that the data source can dequeue the views
// just freed.
void CollectionView::tile() {
    struct Wanted {
        CollectionViewLayoutAttributes attributes;
        int section;
    };
    std::map<Key, Wanted> wanted;
    auto valid = [&](const CollectionViewLayoutAttributes& a) {
        // Views other than cells need an existing section alone, so a header can appear in an
        // empty section. Cells also need an item within the count.
        if (a.category != Category::Cell)
            return a.indexPath.section >= 0 && a.indexPath.section < numberOfSections();
        return a.indexPath.item >= 0 && a.indexPath.item < numberOfItems(a.indexPath.section);
    };
    gfx::Rect visible = bounds();
    // The layout may return more than was asked for, so the results are filtered again. Section -1
    // marks elements hosted directly by the collection view.
    for (auto& a : m_layout->layoutAttributesForElements(visible)) {
        if (a.frame.intersects(visible) && valid(a)) {
            Key key{a.category, a.elementKind, a.indexPath};
            wanted[std::move(key)] = {std::move(a), -1};
        }
    }
    for (const auto& [section, scroller] : m_sectionScrollers) {
        gfx::Rect band = scroller->frame();
        gfx::Rect seen = band.intersection(visible);
        if (seen.isNull() || seen.isEmpty())
            continue;
        // Converts the visible part of the band into the scroller's content coordinates. With the
        // band at (0, 300) and scrolled by 150, the visible point (0, 300) becomes (150, 0).
        gfx::Rect inBand = seen.offsetBy(scroller->contentOffset().x - band.minX(),
                                         scroller->contentOffset().y - band.minY());
        for (auto& a : m_layout->layoutAttributesForElements(section, inBand)) {
            if (a.frame.intersects(inBand) && valid(a)) {
                Key key{a.category, a.elementKind, a.indexPath};
                wanted[std::move(key)] = {std::move(a), section};
            }
        }
    }

    std::vector<Key> leaving;
    for (const auto& [key, entry] : m_shown) {
        auto found = wanted.find(key);
        // An element that changed its host is retired as well, even though it is still wanted, and
        // is created again in the new host below.
        if (found == wanted.end() || found->second.section != entry.section)
            leaving.push_back(key);
    }
    for (const auto& key : leaving) {
        Shown entry = std::move(m_shown[key]);
        m_shown.erase(key);
        recycle(key, entry);
    }

    auto delegate = m_delegate.lock();
    for (auto& [key, want] : wanted) {
        View& host = want.section < 0 ? static_cast<View&>(*this) : *m_sectionScrollers[want.section];
        auto found = m_shown.find(key);
        // A view already shown just gets its new attributes; neither the data source nor the
        // delegate is called for it.
        if (found != m_shown.end()) {
            place(host, found->second.view, want.attributes, false);
            continue;
        }
        auto view = makeView(want.attributes);
        if (!view)
            continue;
        // The delegate is told before the view is placed and recorded, so cellForItem does not
        // find the new cell during this callback.
        if (delegate && key.category == Category::Cell)
            delegate->willDisplayCell(*this, static_cast<CollectionViewCell&>(*view), key.indexPath);
        else if (delegate && key.category == Category::SupplementaryView)
            delegate->willDisplaySupplementaryView(*this, *view, key.kind, key.indexPath);
        place(host, view, want.attributes, true);
        m_shown[key] = {view, want.section};
    }
}

void CollectionView::layoutSubviews() {
    // Tiling calls the data source and the delegate, and either might drop the last outside
    // reference to this view.
    auto self = sharedAs<CollectionView>();
    if (m_layout) {
        prepareLayoutIfNeeded();
        tile();
    }
    // Last, so the scroll indicators stay above the cells just added.
    ScrollView::layoutSubviews();
}

// ---- Queries -------------------------------------------------------------------------

CollectionViewCell* CollectionView::cellForItem(const IndexPath& indexPath) const {
    // Finds cells that are currently tiled, so the result is null for an item out of view. The
    // pointer does not own the cell, which may be retired in a later layout pass.
    auto found = m_shown.find(Key{Category::Cell, {}, indexPath});
    return found == m_shown.end() ? nullptr : static_cast<CollectionViewCell*>(found->second.view.get());
}

std::vector<CollectionViewCell*> CollectionView::visibleCells() const {
    std::vector<CollectionViewCell*> cells;
    for (const auto& [key, entry] : m_shown) {
        if (key.category == Category::Cell)
            cells.push_back(static_cast<CollectionViewCell*>(entry.view.get()));
    }
    return cells;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const {
    std::vector<IndexPath> paths;
    for (const auto& [key, entry] : m_shown) {
        if (key.category == Category::Cell)
            paths.push_back(key.indexPath);
    }
    return paths;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) const {
    // Searches by address among the tiled cells, so a cell waiting for reuse has no index path.
    for (const auto& [key, entry] : m_shown) {
        if (key.category == Category::Cell && entry.view.get() == &cell)
            return key.indexPath;
    }
    return std::nullopt;
}

CollectionReusableView* CollectionView::supplementaryView(std::string_view kind,
                                                          const IndexPath& indexPath) const {
    auto found = m_shown.find(Key{Category::SupplementaryView, std::string(kind), indexPath});
    return found == m_shown.end() ? nullptr : found->second.view.get();
}

ScrollView* CollectionView::scrollViewForSection(int section) const {
    auto found = m_sectionScrollers.find(section);
    return found == m_sectionScrollers.end() ? nullptr : found->second.get();
}

std::optional<IndexPath> CollectionView::indexPathForItem(gfx::Point point) const {
    // The answer comes from the layout's attributes, not from live views, so the layout has to be
    // up to date but the item need not be tiled.
    const_cast<CollectionView*>(this)->prepareLayoutIfNeeded();
    if (!m_layout)
        return std::nullopt;
    auto hit = [&](const std::vector<CollectionViewLayoutAttributes>& list,
                   gfx::Point p) -> std::optional<IndexPath> {
        for (const auto& a : list) {
            if (a.isCell() && !a.hidden && a.frame.contains(p) &&
                a.indexPath.item < numberOfItems(a.indexPath.section))
                return a.indexPath;
        }
        return std::nullopt;
    };
    for (const auto& [section, scroller] : m_sectionScrollers) {
        gfx::Rect band = scroller->frame();
        if (!band.contains(point))
            continue;
        gfx::Point inBand = point - band.origin + scroller->contentOffset();
        // A point inside a band is decided by that band alone, even if it hits no item there. The
        // 1 x 1 rect merely gathers candidates; the exact test is the contains check in `hit`.
        // With the band at (0, 300) and scrolled by 150, the point (20, 310) is looked up at (170,
        // 10).
        return hit(m_layout->layoutAttributesForElements(section, gfx::Rect{inBand, {1, 1}}), inBand);
    }
    return hit(m_layout->layoutAttributesForElements(gfx::Rect{point, {1, 1}}), point);
}

std::optional<CollectionViewLayoutAttributes>
CollectionView::layoutAttributesForItem(const IndexPath& indexPath) const {
    const_cast<CollectionView*>(this)->prepareLayoutIfNeeded();
    if (!m_layout)
        return std::nullopt;
    auto attributes = m_layout->layoutAttributesForItem(indexPath);
    if (!attributes)
        return std::nullopt;
    if (auto* scroller = scrollViewForSection(indexPath.section)) {
        // The reverse of the conversion into the band: an origin of (0, 300) and an offset of
        // (150, 0) give a shift of (-150, 300), which takes an item at (170, 10) to (20, 310) in
        // the collection view.
        gfx::Point shift = scroller->frame().origin - scroller->contentOffset();
        attributes->frame = attributes->frame.offsetBy(shift.x, shift.y);
    }
    return attributes;
}

// ---- Selection -------------------------------------------------------------------------

void CollectionView::setAllowsMultipleSelection(bool allows) {
    // Turning this off leaves the present selection alone; extra items are cleared by the next
    // selection.
    m_allowsMultipleSelection = allows;
}

std::vector<IndexPath> CollectionView::indexPathsForSelectedItems() const {
    return {m_selected.begin(), m_selected.end()};
}

// Selection from code: unlike a tap, it does not tell the delegate. Passing no index path clears
// the whole selection.
void CollectionView::selectItem(std::optional<IndexPath> indexPath, bool animated, unsigned scrollPosition) {
    if (!m_allowsSelection)
        return;
    if (!indexPath || !m_allowsMultipleSelection) {
        // Loops over a copy because deselectItem erases from m_selected. An empty `indexPath`
        // equals no item, so in that case each one is deselected.
        for (const auto& selected : std::set(m_selected)) {
            if (selected != indexPath)
                deselectItem(selected, false);
        }
    }
    if (!indexPath)
        return;
    m_selected.insert(*indexPath);
    // An item out of view has no cell to update; makeView applies the selection once it is tiled.
    if (auto* cell = cellForItem(*indexPath))
        cell->setSelected(true);
    if (scrollPosition != None)
        scrollToItem(*indexPath, scrollPosition, animated);
}

void CollectionView::deselectItem(const IndexPath& indexPath, bool) {
    m_selected.erase(indexPath);
    if (auto* cell = cellForItem(indexPath))
        cell->setSelected(false);
}

void CollectionView::scrollToItem(const IndexPath& indexPath, unsigned scrollPosition, bool animated) {
    auto attributes = layoutAttributesForItem(indexPath);
    if (!attributes)
        return;
    gfx::Rect frame = attributes->frame;
    if (auto* scroller = scrollViewForSection(indexPath.section)) {
        // The section's own scrolling takes the position along its axis;
        // the list's scrolling along the other.
        gfx::Rect inBand = frame.offsetBy(scroller->contentOffset().x - scroller->frame().minX(),
                                          scroller->contentOffset().y - scroller->frame().minY());
        // The band takes the horizontal flags if its content is wider than itself, otherwise the
        // vertical ones.
        bool sideways = scroller->contentSize().width > scroller->bounds().size.width;
        unsigned inner = scrollPosition & (sideways ? (Left | CenteredHorizontally | Right)
                                                    : (Top | CenteredVertically | Bottom));
        gfx::Point innerTarget = offsetShowing(*scroller, inBand, inner);
        scroller->setContentOffset(innerTarget, animated);
        gfx::Rect band = scroller->frame();
        // Uses the offset the band is heading for, not its present one, so the list aims at the
        // item's final place even while the band is still animating.
        frame = inBand.offsetBy(band.minX() - innerTarget.x, band.minY() - innerTarget.y);
        // Flags the band has used are removed, so the list keeps its own offset along that axis.
        scrollPosition &= ~inner;
    }
    setContentOffset(offsetShowing(*this, frame, scrollPosition), animated);
}

// ---- Touches ---------------------------------------------------------------------------

std::optional<IndexPath> CollectionView::itemAt(const Touch& touch) const {
    return indexPathForItem(touch.location(this));
}

void CollectionView::setHighlightedItem(std::optional<IndexPath> indexPath) {
    if (m_highlighted == indexPath)
        return;
    if (m_highlighted) {
        if (auto* cell = cellForItem(*m_highlighted))
            cell->setHighlighted(false);
    }
    // Recorded even if the item has no live cell. Since the old item is cleared first, at most one
    // item is highlighted at a time.
    m_highlighted = indexPath;
    if (m_highlighted) {
        if (auto* cell = cellForItem(*m_highlighted))
            cell->setHighlighted(true);
    }
}

void CollectionView::touchesBegan(const TouchSet& touches, const Event&) {
    // While an item is pressed, further touches are ignored.
    if (touches.empty() || m_pressed)
        return;
    auto indexPath = itemAt(*touches.front());
    if (!indexPath)
        return;
    auto self = sharedAs<CollectionView>();
    // The press is recorded before the delegate is asked, so refusing the highlight does not stop
    // the touch from selecting the item when it ends.
    m_pressed = indexPath;
    auto delegate = m_delegate.lock();
    if (!delegate || delegate->shouldHighlightItem(*this, *indexPath))
        setHighlightedItem(indexPath);
}

void CollectionView::touchesMoved(const TouchSet& touches, const Event&) {
    if (!m_pressed || touches.empty())
        return;
    // Leaving the item ends the press for good; moving back onto it does not bring it back.
    if (itemAt(*touches.front()) != m_pressed) {
        m_pressed.reset();
        setHighlightedItem(std::nullopt);
    }
}

void CollectionView::touchesEnded(const TouchSet& touches, const Event&) {
    auto self = sharedAs<CollectionView>();
    // The press is copied and cleared before the delegate is called, so its callbacks find the
    // touch already finished. The item must still be under the finger for the tap to count.
    auto pressed = m_pressed;
    m_pressed.reset();
    setHighlightedItem(std::nullopt);
    if (!pressed || touches.empty() || !m_allowsSelection || itemAt(*touches.front()) != pressed)
        return;
    auto delegate = m_delegate.lock();
    const IndexPath indexPath = *pressed;
    // With multiple selection, tapping a selected item toggles it off. In single mode such a tap
    // goes on below, and the delegate hears didSelectItem again.
    if (m_allowsMultipleSelection && m_selected.count(indexPath)) {
        if (delegate && !delegate->shouldDeselectItem(*this, indexPath))
            return;
        deselectItem(indexPath, true);
        if (delegate)
            delegate->didDeselectItem(*this, indexPath);
        return;
    }
    // Asked before other items are deselected, so a refusal leaves the selection as it was.
    if (delegate && !delegate->shouldSelectItem(*this, indexPath))
        return;
    if (!m_allowsMultipleSelection) {
        for (const auto& selected : std::set(m_selected)) {
            if (selected == indexPath)
                continue;
            deselectItem(selected, true);
            if (delegate)
                delegate->didDeselectItem(*this, selected);
        }
    }
    // The selection and the cell are updated before didSelectItem, so the delegate sees the new
    // state.
    m_selected.insert(indexPath);
    if (auto* cell = cellForItem(indexPath))
        cell->setSelected(true);
    if (delegate)
        delegate->didSelectItem(*this, indexPath);
}

void CollectionView::touchesCancelled(const TouchSet&, const Event&) {
    // A cancelled touch changes no selection and does not call the delegate.
    m_pressed.reset();
    setHighlightedItem(std::nullopt);
}

} // namespace ui
