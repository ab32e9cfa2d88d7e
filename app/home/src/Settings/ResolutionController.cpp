#include <home/Settings/ResolutionController.h>
#include <home/Settings/SettingCell.h>
#include <home/Settings/SettingController.h>
#include <home/Settings/SettingScreenParts.h>

#include <foundation/BaseButton.h>
#include <foundation/BaseLabel.h>
#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ScreenMetrics.h>

#include <ui/CollectionView.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/NavigationController.h>

#include <core/UserDefaults.h>

#include <charconv>

namespace home {

namespace {

// The height a label names: its digits once every "P" is gone; 1920 when they do not read as a number.
int heightOfLabel(const std::string& label) {
    std::string digits;
    for (char c : label) {
        if (c != 'P')
            digits += c;
    }
    int value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty())
        return SettingController::kFallbackResolution;
    return value;
}

} // namespace

ResolutionController::ResolutionController(core::UserDefaults* defaults)
    : m_defaults(defaults), m_dataSource{"1080P", "1920P", "2664P", "4096P"} {}

ResolutionController::~ResolutionController() = default;

core::UserDefaults& ResolutionController::defaults() const {
    return m_defaults ? *m_defaults : core::UserDefaults::standard();
}

foundation::BaseButton& ResolutionController::backButton() {
    if (!m_backButton) {
        m_backButton = SettingScreenParts::makeBackButton();
        m_backButton->addTarget(*this, &ResolutionController::backAction, ui::ControlEvent::TouchUpInside);
    }
    return *m_backButton;
}

foundation::BaseLabel& ResolutionController::titleLabel() {
    if (!m_titleLabel) {
        m_titleLabel = SettingScreenParts::makeTitleLabel();
        m_titleLabel->setText(foundation::LanguageUtil::stringWithKey("resolution"));
    }
    return *m_titleLabel;
}

ui::CollectionView& ResolutionController::collectionView() {
    if (!m_collectionView) {
        m_collectionView = SettingScreenParts::makeListView({24, 16, foundation::safeAreaBottom() + 16, 16});
        m_collectionView->setDataSource(weakAs<ResolutionController>());
        m_collectionView->setDelegate(weakAs<ResolutionController>());
    }
    return *m_collectionView;
}

void ResolutionController::viewDidLoad() {
    foundation::BaseController::viewDidLoad();
    view()->setBackgroundColor(foundation::ColorUtilities::background2());
    setupUI();
}

void ResolutionController::setupUI() {
    m_defaultResolution = SettingController::storedResolution(defaults());
    view()->addSubview(collectionView().sharedAs<ui::View>());
    view()->addSubview(backButton().sharedAs<ui::View>());
    view()->addSubview(titleLabel().sharedAs<ui::View>());
}

int ResolutionController::numberOfItemsInSection(ui::CollectionView&, int) {
    return int(m_dataSource.size());
}

std::shared_ptr<ui::CollectionViewCell> ResolutionController::cellForItem(ui::CollectionView& collectionView,
                                                                          const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<SettingCell>(
        collectionView.dequeueReusableCell(SettingScreenParts::kCellIdentifier, indexPath));
    if (!cell)
        cell = ui::make<SettingCell>();
    if (indexPath.item < 0 || size_t(indexPath.item) >= m_dataSource.size())
        return cell;
    const std::string& label = m_dataSource[size_t(indexPath.item)];
    const bool last = size_t(indexPath.item) + 1 == m_dataSource.size();

    cell->subLabel().setHidden(true);
    cell->lineView().setHidden(last);
    if (indexPath.item == 0)
        cell->setLocation(SettingCellLocation::top);
    else
        cell->setLocation(last ? SettingCellLocation::bottom : SettingCellLocation::standard);
    cell->setContentLeft(16);
    cell->titleLabel().setText(label);
    cell->nextMark().setImage(ui::ImageAssets::named("setting_language_select_icon"));
    cell->nextMark().setHidden(label != std::to_string(m_defaultResolution) + "P");
    cell->imageView().setHidden(true);
    cell->setNeedsLayout();
    return cell;
}

std::shared_ptr<ui::CollectionReusableView>
ResolutionController::viewForSupplementaryElement(ui::CollectionView& collectionView, std::string_view kind,
                                                  const ui::IndexPath& indexPath) {
    return SettingScreenParts::sectionBackground(collectionView, kind, indexPath, std::nullopt);
}

void ResolutionController::didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
    if (indexPath.item < 0 || size_t(indexPath.item) >= m_dataSource.size())
        return;
    m_defaultResolution = heightOfLabel(m_dataSource[size_t(indexPath.item)]);
    defaults().setInteger(SettingController::kDefaultResolutionKey, m_defaultResolution);
    collectionView.reloadData();
}

void ResolutionController::backAction() {
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}

} // namespace home
