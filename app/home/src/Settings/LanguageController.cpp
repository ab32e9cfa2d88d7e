#include <home/Settings/LanguageController.h>
#include <home/Settings/SettingCell.h>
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

#include <core/NotificationCenter.h>

namespace home {

namespace {

using foundation::LanguageUtil;

} // namespace

LanguageController::LanguageController()
    : m_dataSource{"en", "ru", "ja", "zh-Hans", "zh-Hant", "pt-PT", "de", "tr",
                   "fr", "id", "es", "vi",      "ko",      "ar",    "it", "th"} {}

LanguageController::~LanguageController() = default;

std::string LanguageController::displayName(const std::string& code) {
    const auto names = LanguageUtil::languageConfig();
    if (!names)
        return {};
    auto entry = names->find(code);
    if (entry == names->end())
        return {};
    const auto* text = entry->second.asString();
    return text ? *text : std::string();
}

foundation::BaseButton& LanguageController::backButton() {
    if (!m_backButton) {
        m_backButton = SettingScreenParts::makeBackButton();
        m_backButton->addTarget(*this, &LanguageController::backAction, ui::ControlEvent::TouchUpInside);
    }
    return *m_backButton;
}

foundation::BaseLabel& LanguageController::titleLabel() {
    if (!m_titleLabel) {
        m_titleLabel = SettingScreenParts::makeTitleLabel();
        m_titleLabel->setText(LanguageUtil::stringWithKey("setting_language_title"));
    }
    return *m_titleLabel;
}

ui::CollectionView& LanguageController::collectionView() {
    if (!m_collectionView) {
        m_collectionView = SettingScreenParts::makeListView({24, 16, foundation::safeAreaBottom() + 16, 16});
        m_collectionView->setDataSource(weakAs<LanguageController>());
        m_collectionView->setDelegate(weakAs<LanguageController>());
    }
    return *m_collectionView;
}

void LanguageController::viewDidLoad() {
    foundation::BaseController::viewDidLoad();
    view()->setBackgroundColor(foundation::ColorUtilities::background2());
    setupUI();
}

void LanguageController::setupUI() {
    view()->addSubview(collectionView().sharedAs<ui::View>());
    view()->addSubview(backButton().sharedAs<ui::View>());
    view()->addSubview(titleLabel().sharedAs<ui::View>());
}

int LanguageController::numberOfItemsInSection(ui::CollectionView&, int) {
    return int(m_dataSource.size());
}

std::shared_ptr<ui::CollectionViewCell> LanguageController::cellForItem(ui::CollectionView& collectionView,
                                                                        const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<SettingCell>(
        collectionView.dequeueReusableCell(SettingScreenParts::kCellIdentifier, indexPath));
    if (!cell)
        cell = ui::make<SettingCell>();
    if (indexPath.item < 0 || size_t(indexPath.item) >= m_dataSource.size())
        return cell;
    const std::string& code = m_dataSource[size_t(indexPath.item)];
    const bool last = size_t(indexPath.item) + 1 == m_dataSource.size();

    cell->subLabel().setHidden(true);
    cell->imageView().setHidden(true);
    if (indexPath.item == 0)
        cell->setLocation(SettingCellLocation::top);
    else
        cell->setLocation(last ? SettingCellLocation::bottom : SettingCellLocation::standard);
    cell->lineView().setHidden(last);
    cell->setContentLeft(16);
    const std::string name = displayName(code);
    cell->titleLabel().setText(name);

    cell->nextMark().setImage(ui::ImageAssets::named("setting_language_select_icon"));
    const std::string currentCode = LanguageUtil::currentLanguage().value_or("");
    const std::string currentName = displayName(currentCode);
    // Names decide (two codes may share one); without names only the code in force is checked.
    const bool checked = !name.empty() && !currentName.empty() ? name == currentName : code == currentCode;
    cell->nextMark().setHidden(!checked);
    cell->setNeedsLayout();
    return cell;
}

std::shared_ptr<ui::CollectionReusableView>
LanguageController::viewForSupplementaryElement(ui::CollectionView& collectionView, std::string_view kind,
                                                const ui::IndexPath& indexPath) {
    return SettingScreenParts::sectionBackground(collectionView, kind, indexPath, std::nullopt);
}

void LanguageController::didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
    if (indexPath.item < 0 || size_t(indexPath.item) >= m_dataSource.size())
        return;
    LanguageUtil::setSelectedLanguage(m_dataSource[size_t(indexPath.item)]);
    LanguageUtil::applyLanguage();
    core::NotificationCenter::defaultCenter().post("LanguageChanged",
                                                   {{"object", LanguageUtil::currentLanguageName()}});
    collectionView.reloadData();
    titleLabel().setText(LanguageUtil::stringWithKey("setting_language_title"));
}

void LanguageController::backAction() {
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}

} // namespace home
