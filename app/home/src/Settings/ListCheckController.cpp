/*
 * Shows a fixed list of keys with a check mark on the chosen ones. The rows come in through the
 * constructor, while a subclass supplies the words and the choice through titleText, rowTitle,
 * isChecked and choose. No checked state is kept here: a tap hands the key to choose, then reloads
 * the list, and cellForItem asks isChecked again for the rows it fills.
 */
#include <home/Settings/ListCheckController.h>
#include <home/Settings/SettingCell.h>
#include <home/Settings/SettingScreenParts.h>

#include <foundation/BaseButton.h>
#include <foundation/BaseLabel.h>
#include <foundation/ColorUtilities.h>
#include <foundation/ScreenMetrics.h>

#include <ui/CollectionView.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/NavigationController.h>

namespace home {

ListCheckController::ListCheckController(std::vector<std::string> rows) : m_dataSource(std::move(rows)) {}

ListCheckController::~ListCheckController() = default;

foundation::BaseButton& ListCheckController::backButton() {
    if (!m_backButton) {
        m_backButton = SettingScreenParts::makeBackButton();
        m_backButton->addTarget(*this, &ListCheckController::backAction, ui::ControlEvent::TouchUpInside);
    }
    return *m_backButton;
}

foundation::BaseLabel& ListCheckController::titleLabel() {
    // Built on first use and not in the constructor, where a call to titleText could not yet reach
    // the subclass.
    if (!m_titleLabel) {
        m_titleLabel = SettingScreenParts::makeTitleLabel();
        m_titleLabel->setText(titleText());
    }
    return *m_titleLabel;
}

ui::CollectionView& ListCheckController::collectionView() {
    if (!m_collectionView) {
        m_collectionView = SettingScreenParts::makeListView({24, 16, foundation::safeAreaBottom() + 16, 16});
        // The controller owns the list, so the list gets only weak handles back; strong ones would
        // keep both alive.
        m_collectionView->setDataSource(weakAs<ListCheckController>());
        m_collectionView->setDelegate(weakAs<ListCheckController>());
    }
    return *m_collectionView;
}

void ListCheckController::viewDidLoad() {
    foundation::BaseController::viewDidLoad();
    view()->setBackgroundColor(foundation::ColorUtilities::background2());
    setupUI();
}

void ListCheckController::setupUI() {
    // The list goes in first, so the back button and the title lie above it.
    view()->addSubview(collectionView().sharedAs<ui::View>());
    view()->addSubview(backButton().sharedAs<ui::View>());
    view()->addSubview(titleLabel().sharedAs<ui::View>());
}

int ListCheckController::numberOfItemsInSection(ui::CollectionView&, int) {
    return int(m_dataSource.size());
}

std::shared_ptr<ui::CollectionViewCell> ListCheckController::cellForItem(ui::CollectionView& collectionView,
                                                                         const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<SettingCell>(
        collectionView.dequeueReusableCell(SettingScreenParts::kCellIdentifier, indexPath));
    if (!cell)
        cell = ui::make<SettingCell>();
    // An index outside the rows gets a cell without content, since the caller still needs one to
    // show.
    if (indexPath.item < 0 || size_t(indexPath.item) >= m_dataSource.size())
        return cell;
    const std::string& key = m_dataSource[size_t(indexPath.item)];
    const bool last = size_t(indexPath.item) + 1 == m_dataSource.size();

    // A reused cell keeps what its last row left, so the parts a row depends on are set anew here.
    cell->subLabel().setHidden(true);
    cell->imageView().setHidden(true);
    if (indexPath.item == 0)
        cell->setLocation(SettingCellLocation::top);
    else
        cell->setLocation(last ? SettingCellLocation::bottom : SettingCellLocation::standard);
    cell->lineView().setHidden(last);
    // With the icon hidden, the title starts where the icon would have stood.
    cell->setContentLeft(16);
    cell->titleLabel().setText(rowTitle(key));
    cell->nextMark().setImage(ui::ImageAssets::named("setting_language_select_icon"));
    // A hidden mark keeps its frame, so checked and unchecked titles have the same room.
    cell->nextMark().setHidden(!isChecked(key));
    cell->setNeedsLayout();
    return cell;
}

std::shared_ptr<ui::CollectionReusableView>
ListCheckController::viewForSupplementaryElement(ui::CollectionView& collectionView, std::string_view kind,
                                                 const ui::IndexPath& indexPath) {
    return SettingScreenParts::sectionBackground(collectionView, kind, indexPath, std::nullopt);
}

void ListCheckController::didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
    if (indexPath.item < 0 || size_t(indexPath.item) >= m_dataSource.size())
        return;
    choose(m_dataSource[size_t(indexPath.item)]);
    // The whole list is reloaded because two rows change: the one that loses the mark and the one
    // that gains it.
    collectionView.reloadData();
    // A choice may change the display language.
    titleLabel().setText(titleText());
}

void ListCheckController::backAction() {
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}

} // namespace home
