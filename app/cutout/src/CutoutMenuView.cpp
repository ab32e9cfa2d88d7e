/*
 * Runs the horizontal strip of tools and remembers which one is selected. A tap first passes
 * shouldSelectItem, which handles the shape tool on its own, and then didSelectItem, which stores
 * the choice, tells selectHandle, records in the user defaults that certain tools were used, and
 * refills and scrolls the strip. The cells take their highlight and animation from this view's
 * state when they are filled, so a change of that state shows only after a reload.
 */
#include <cutout/CutoutMenuView.h>

#include <cutout/CutoutMenuCell.h>

#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ScreenMetrics.h>
#include <help/BreatheAnimationView.h>

#include <core/UserDefaults.h>

#include <ui/CollectionView.h>
#include <ui/CollectionViewFlowLayout.h>
#include <ui/ImageView.h>
#include <ui/Label.h>

namespace cutout {

namespace {

constexpr double itemHeight = 64;
// Items from magic on scroll the strip to its end, the ones before it to its start.
constexpr int firstItemOfTheEnd = 4;

gfx::Color unselectedColor() {
    return foundation::ColorUtilities::dynamic(foundation::ColorUtilities::gray79(),
                                               gfx::Color::rgb(0.16, 0.18, 0.28));
}

} // namespace

CutoutMenuView::CutoutMenuView(const gfx::Rect& frame, core::UserDefaults& defaults)
    : ui::View(frame), m_defaults(&defaults) {}

CutoutMenuView::CutoutMenuView(const gfx::Rect& frame)
    : CutoutMenuView(frame, core::UserDefaults::standard()) {}

// The collection view is built here and not in the constructor, because it needs a shared pointer
// to this view.
void CutoutMenuView::initialize() {
    ui::View::initialize();
    m_hasUseAuto = m_defaults->boolForKey(kHasUseAuto).value_or(false);
    m_hasUseMagic = m_defaults->boolForKey(kHasUseMagic).value_or(false);
    m_hasUseSmooth = m_defaults->boolForKey(kHasUseSmooth).value_or(false);
    addSubview(collectionView().sharedAs<ui::View>());
}

ui::CollectionView& CutoutMenuView::collectionView() {
    if (m_collectionView)
        return *m_collectionView;
    auto layout = ui::make<ui::CollectionViewFlowLayout>();
    layout->setScrollDirection(ui::CollectionViewFlowLayout::ScrollDirection::Horizontal);
    // A width that is not a whole fraction of the screen leaves an item cut off at the edge, a
    // sign that the strip scrolls. A 375-point screen gives about 68 points an item, so five and a
    // half fit.
    layout->setItemSize({foundation::screenWidth() / 5.5, itemHeight});
    layout->setMinimumInteritemSpacing(0);
    layout->setMinimumLineSpacing(0);
    // The toolkit lays rows out left to right whatever the language, so the strip keeps its order.
    m_collectionView = ui::make<ui::CollectionView>(bounds(), layout);
    m_collectionView->setShowsHorizontalScrollIndicator(false);
    m_collectionView->setShowsVerticalScrollIndicator(false);
    m_collectionView->setBackgroundColor(gfx::Color::clear());
    m_collectionView->setContentInset({});
    auto self = sharedAs<CutoutMenuView>();
    // Weak pointers, because this view owns the collection view and strong ones would make a
    // cycle.
    m_collectionView->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(self));
    m_collectionView->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(self));
    m_collectionView->registerCellClass<CutoutMenuCell>(cellIdentifier);
    return *m_collectionView;
}

// Filled on first use in the order of the enum's values, from precise to shape. The titles are
// looked up once, so they keep the language of that moment.
const std::vector<CutoutMenuModel>& CutoutMenuView::dataSource() {
    if (m_dataSource.empty()) {
        for (int raw = rawValue(CutoutMenuType::precise); raw <= rawValue(CutoutMenuType::shape); ++raw) {
            const auto type = static_cast<CutoutMenuType>(raw);
            m_dataSource.push_back({foundation::LanguageUtil::stringWithKey(titleKey(type)),
                                    std::string(iconImageName(type)), type});
        }
    }
    return m_dataSource;
}

int CutoutMenuView::numberOfItemsInSection(ui::CollectionView&, int) {
    return static_cast<int>(dataSource().size());
}

std::shared_ptr<ui::CollectionViewCell> CutoutMenuView::cellForItem(ui::CollectionView& view,
                                                                    const ui::IndexPath& indexPath) {
    auto cell =
        std::dynamic_pointer_cast<CutoutMenuCell>(view.dequeueReusableCell(cellIdentifier, indexPath));
    if (!cell)
        return nullptr;
    const CutoutMenuModel& entry = dataSource().at(static_cast<size_t>(indexPath.item));
    cell->setData(entry);
    // Cells are reused, so the hidden state is set both ways; otherwise the animation could turn
    // up on another tool.
    cell->animationView().setHidden(entry.type != CutoutMenuType::precise || !m_shouldShowPreciseAnimation);
    const gfx::Color color =
        entry.type == m_selectType ? foundation::ColorUtilities::mainColor() : unselectedColor();
    cell->imageView()->setTintColor(color);
    cell->titleLabel()->setTextColor(color);
    return cell;
}

bool CutoutMenuView::shouldSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    const CutoutMenuType type = dataSource().at(static_cast<size_t>(indexPath.item)).type;
    if (type == CutoutMenuType::shape) {
        // The shape tool opens a screen of its own and never becomes the highlighted tool.
        if (selectHandle)
            selectHandle(type);
        // Refusing the selection keeps didSelectItem from running, so the current tool stays
        // selected.
        return false;
    }
    if (type == CutoutMenuType::precise) {
        // Tapping the precise tool ends its animation for good: the flag covers later visits, the
        // field the current one.
        m_defaults->setBool(kHasShowPreciseAnimation, true);
        m_shouldShowPreciseAnimation = false;
    }
    return true;
}

void CutoutMenuView::didSelectItem(ui::CollectionView& view, const ui::IndexPath& indexPath) {
    const CutoutMenuType type = dataSource().at(static_cast<size_t>(indexPath.item)).type;
    m_preSelectType = m_selectType;
    // Set before the handler is called, so code that asks for the selected type from there sees
    // the new tool.
    m_selectType = type;
    if (selectHandle)
        selectHandle(type);
    switch (type) {
    case CutoutMenuType::magic:
        m_hasUseMagic = true;
        m_defaults->setBool(kHasUseMagic, true);
        break;
    case CutoutMenuType::auto_:
        m_hasUseAuto = true;
        m_defaults->setBool(kHasUseAuto, true);
        break;
    case CutoutMenuType::smooth:
        m_hasUseSmooth = true;
        m_defaults->setBool(kHasUseSmooth, true);
        break;
    default:
        break;
    }
    // Refills the cells, so the old tool loses its highlight as the new one gains it.
    view.reloadData();
    const int count = numberOfItemsInSection(view, 0);
    // With nine items, a tap on magic (item 4) scrolls to item 8 at the right, and a tap on repair
    // (item 3) scrolls back to item 0.
    if (indexPath.item >= firstItemOfTheEnd)
        view.scrollToItem({0, count - 1}, ui::CollectionView::Right, true);
    else
        view.scrollToItem({0, 0}, ui::CollectionView::Left, true);
}

void CutoutMenuView::scrollViewDidScroll(ui::ScrollView&) {
    if (didScroll)
        didScroll();
}

} // namespace cutout
