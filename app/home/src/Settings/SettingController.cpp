/*
 * Runs the main settings screen: three sections of rows that open another page, change a setting
 * in place or show a value. The rows live in m_dataSource, and both filling a cell and handling a
 * tap find their row through model() and then switch on its type. Values come from the user
 * defaults and the app configuration. loadData reads the rows and the resolution again each time
 * the screen is about to appear, so a choice made on a pushed page shows on return; a language
 * change reloads the texts through a notification.
 */
#include <home/Settings/FeedbackMailViewController.h>
#include <home/Settings/LanguageController.h>
#include <home/Settings/ResolutionController.h>
#include <home/Settings/SettingCell.h>
#include <home/Settings/SettingController.h>
#include <home/Settings/SettingScreenParts.h>
#include <home/Settings/WebController.h>

#include <foundation/AppConfig.h>
#include <foundation/AppSettings.h>
#include <foundation/BaseButton.h>
#include <foundation/BaseLabel.h>
#include <foundation/ColorUtilities.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/LanguageUtil.h>

#include <services/ShareService.h>

#include <media/Haptics.h>

#include <ui/Application.h>
#include <ui/CollectionView.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/NavigationController.h>
#include <ui/Window.h>

#include <core/Bundle.h>
#include <core/DispatchQueue.h>
#include <core/Logger.h>
#include <core/PropertyValue.h>
#include <core/URL.h>
#include <core/UserDefaults.h>

namespace home {

namespace {

using foundation::LanguageUtil;

// The outer order is that of the sections, the inner one that of the rows. The first field is a
// string key, not a text: it is translated when a cell is filled, so a new language needs only a
// reload.
std::vector<std::vector<SettingModel>> settingRows() {
    return {
        {
            {"setting_language_title", "setting_language", SettingType::language},
            {"resolution", "setting_resolution", SettingType::resolution},
            {"text_appearance", "setting_appearance", SettingType::appearance},
        },
        {
            {"setting_feedback_title", "setting_feedback", SettingType::feedback},
            {"setting_share_title2", "setting_friends", SettingType::friends},
        },
        {
            {"setting_privacypolicy_title", "setting_privacy", SettingType::privacy},
            {"setting_terms_of_use_title", "setting_terms", SettingType::terms},
            {"setting_version", "setting_version", SettingType::version},
        },
    };
}

// Empty when the entry is missing or is not a string.
std::string bundleVersion() {
    const auto* value = core::Bundle::main().infoValue("CFBundleShortVersionString");
    const auto* text = value ? value->asString() : nullptr;
    return text ? *text : std::string();
}

// Maps the stored number to a style: 1 is light, 2 is dark. Zero and unknown numbers give
// Unspecified, which puts no style of its own on a window.
gfx::UserInterfaceStyle styleOf(int appearance) {
    switch (appearance) {
    case 1:
        return gfx::UserInterfaceStyle::Light;
    case 2:
        return gfx::UserInterfaceStyle::Dark;
    default:
        return gfx::UserInterfaceStyle::Unspecified;
    }
}

} // namespace

SettingController::SettingController() : SettingController(Dependencies{}) {}

SettingController::SettingController(Dependencies dependencies) : m_dependencies(dependencies) {}

SettingController::~SettingController() = default;

// A dependency left null falls back to the shared object. One that was passed in is not owned here
// and must outlive the controller.
foundation::AppConfig& SettingController::config() const {
    return m_dependencies.config ? *m_dependencies.config : foundation::AppConfig::shared();
}

core::UserDefaults& SettingController::defaults() const {
    return m_dependencies.defaults ? *m_dependencies.defaults : core::UserDefaults::standard();
}

// A missing entry counts as 0, and anything below 1 gives the fallback, so 1080 stays 1080 while 0
// and -5 do not pass. ResolutionController reads through this method too, which keeps the value
// shown here and the row checked there in step.
int SettingController::storedResolution(const core::UserDefaults& defaults) {
    const auto stored = defaults.integerForKey(kDefaultResolutionKey).value_or(0);
    return stored < 1 ? kFallbackResolution : int(stored);
}

foundation::BaseButton& SettingController::backButton() {
    if (!m_backButton) {
        m_backButton = SettingScreenParts::makeBackButton();
        m_backButton->addTarget(*this, &SettingController::backAction, ui::ControlEvent::TouchUpInside);
    }
    return *m_backButton;
}

foundation::BaseLabel& SettingController::titleLabel() {
    if (!m_titleLabel) {
        m_titleLabel = SettingScreenParts::makeTitleLabel();
        m_titleLabel->setText(LanguageUtil::stringWithKey("action_settings"));
    }
    return *m_titleLabel;
}

ui::CollectionView& SettingController::collectionView() {
    if (!m_collectionView) {
        // No inset is given here because insetForSection supplies one per section.
        m_collectionView = SettingScreenParts::makeListView({});
        m_collectionView->setDataSource(weakAs<SettingController>());
        m_collectionView->setDelegate(weakAs<SettingController>());
    }
    return *m_collectionView;
}

void SettingController::viewDidLoad() {
    foundation::BaseController::viewDidLoad();
    view()->setBackgroundColor(foundation::ColorUtilities::background2());
    setupUI();
    loadData();
    // The controller keeps the observer, so a strong pointer in its callback would keep the
    // controller alive for good.
    std::weak_ptr<SettingController> weak = weakAs<SettingController>();
    m_observers.push_back(core::NotificationCenter::defaultCenter().addObserver(
        "LanguageChanged", [weak](const core::Notification&) {
            // The notification may be posted from another thread, while views belong to the main
            // one. The weak pointer is locked only inside the queued block, as the controller may
            // be gone by then.
            core::DispatchQueue::main().async([weak] {
                auto self = weak.lock();
                if (!self)
                    return;
                self->titleLabel().setText(LanguageUtil::stringWithKey("action_settings"));
                self->collectionView().reloadData();
            });
        }));
}

void SettingController::setupUI() {
    view()->addSubview(collectionView().sharedAs<ui::View>());
    view()->addSubview(backButton().sharedAs<ui::View>());
    view()->addSubview(titleLabel().sharedAs<ui::View>());
}

void SettingController::viewWillAppear(bool animated) {
    foundation::BaseController::viewWillAppear(animated);
    // The resolution page writes to the user defaults, so the value is read again before the cells
    // are filled.
    loadData();
    collectionView().reloadData();
    foundation::EventAnalytics::track(foundation::PV{"SettingPage"});
}

// Tests the member and not collectionView(), which would build the list if the traits changed
// before it was needed.
void SettingController::traitCollectionDidChange(const ui::TraitCollection& previous) {
    foundation::BaseController::traitCollectionDidChange(previous);
    // The section shadows are resolved into their layers: reload so they follow light and dark.
    if (m_collectionView)
        m_collectionView->reloadData();
}

void SettingController::loadData() {
    // The values are set before the reload, since the cells are filled from them.
    m_defaultResolution = storedResolution(defaults());
    m_dataSource = settingRows();
    collectionView().reloadData();
}

// Null for an index outside the rows. The pointer leads into m_dataSource, so it must not be kept
// past loadData, which replaces the rows.
const SettingModel* SettingController::model(const ui::IndexPath& indexPath) const {
    if (indexPath.section < 0 || size_t(indexPath.section) >= m_dataSource.size())
        return nullptr;
    const auto& rows = m_dataSource[size_t(indexPath.section)];
    if (indexPath.item < 0 || size_t(indexPath.item) >= rows.size())
        return nullptr;
    return &rows[size_t(indexPath.item)];
}

int SettingController::numberOfSections(ui::CollectionView&) {
    return int(m_dataSource.size());
}

int SettingController::numberOfItemsInSection(ui::CollectionView&, int section) {
    if (section < 0 || size_t(section) >= m_dataSource.size())
        return 0;
    return int(m_dataSource[size_t(section)].size());
}

std::shared_ptr<ui::CollectionViewCell> SettingController::cellForItem(ui::CollectionView& collectionView,
                                                                       const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<SettingCell>(
        collectionView.dequeueReusableCell(SettingScreenParts::kCellIdentifier, indexPath));
    if (!cell)
        cell = ui::make<SettingCell>();
    const SettingModel* row = model(indexPath);
    if (!row)
        return cell;
    const int rows = numberOfItemsInSection(collectionView, indexPath.section);
    const bool last = indexPath.item == rows - 1;

    // Undoes what an earlier row left in a reused cell; the cases below then show a value or hide
    // the arrow where their row needs it.
    cell->subLabel().setHidden(true);
    cell->nextMark().setHidden(false);
    if (indexPath.item == 0)
        cell->setLocation(SettingCellLocation::top);
    else
        cell->setLocation(last ? SettingCellLocation::bottom : SettingCellLocation::standard);
    cell->titleLabel().setText(LanguageUtil::stringWithKey(row->title));
    cell->imageView().setImage(ui::ImageAssets::named(row->imageName));
    cell->lineView().setHidden(last);

    switch (row->type) {
    case SettingType::language:
        cell->setSubLabelToRight(false);
        cell->subLabel().setHidden(false);
        cell->subLabel().setText(LanguageUtil::currentLanguageName());
        break;
    case SettingType::resolution:
        cell->setSubLabelToRight(false);
        cell->subLabel().setHidden(false);
        cell->subLabel().setText(std::to_string(m_defaultResolution) + "P");
        break;
    case SettingType::appearance: {
        cell->subLabel().setHidden(false);
        // A tap changes this setting in place and opens no page, so the arrow goes and the value
        // moves into its room.
        cell->nextMark().setHidden(true);
        cell->setSubLabelToRight(true);
        const int appearance = config().appearance();
        // Any number but 1 and 2 reads as the system setting, matching styleOf.
        const char* key = appearance == 1 ? "text_light" : appearance == 2 ? "text_dark" : "text_system";
        cell->subLabel().setText(LanguageUtil::stringWithKey(key));
        break;
    }
    case SettingType::version:
        cell->setSubLabelToRight(false);
        cell->nextMark().setHidden(true);
        // Replaces the title set above: "Version" with a bundle version of 1.2 becomes "Version
        // 1.2".
        cell->titleLabel().setText(LanguageUtil::stringWithKey(row->title) + " " + bundleVersion());
        break;
    default:
        break;
    }
    cell->setNeedsLayout();
    return cell;
}

std::shared_ptr<ui::CollectionReusableView>
SettingController::viewForSupplementaryElement(ui::CollectionView& collectionView, std::string_view kind,
                                               const ui::IndexPath& indexPath) {
    return SettingScreenParts::sectionBackground(collectionView, kind, indexPath, 0.5);
}

std::optional<gfx::EdgeInsets> SettingController::insetForSection(ui::CollectionView&,
                                                                  ui::CollectionViewLayout&, int section) {
    // The first section sits closer to the title bar than the later ones do to each other. The
    // sides leave the cells enough room: on a screen 375 wide, 345 remain for cells of 343.
    return gfx::EdgeInsets{section == 0 ? 9.0 : 24.0, 15, 0, 15};
}

// The version row only shows a value and has no action, so it does not react to a press. An index
// without a row is left highlightable.
bool SettingController::shouldHighlightItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    const SettingModel* row = model(indexPath);
    return !row || row->type != SettingType::version;
}

void SettingController::didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
    // Done first, so the row is not still selected when the user comes back from a page.
    collectionView.deselectItem(indexPath, true);
    const SettingModel* row = model(indexPath);
    if (!row)
        return;
    switch (row->type) {
    case SettingType::language: {
        auto list = ui::make<LanguageController>();
        list->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        // Without a navigation controller nothing opens, and the new page is released at the end
        // of the case.
        if (auto* navigation = navigationController())
            navigation->pushViewController(list, true);
        break;
    }
    case SettingType::resolution: {
        // Hands on the same defaults, null included, so both screens read and write one store.
        auto list = ui::make<ResolutionController>(m_dependencies.defaults);
        list->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        if (auto* navigation = navigationController())
            navigation->pushViewController(list, true);
        break;
    }
    case SettingType::appearance:
        switchAppearance();
        break;
    case SettingType::feedback:
        sendFeedbackMail(*this, {foundation::AppSettings::current().supportEmail});
        break;
    case SettingType::friends:
        shareApp();
        break;
    case SettingType::privacy:
        // The two web pages differ only in the address they take from the configuration and in
        // their title key.
        presentWebPage(
            *this, config(), [](const foundation::AppConfig& c) { return c.policyURL(); },
            "setting_privacypolicy_title");
        break;
    case SettingType::terms:
        presentWebPage(
            *this, config(), [](const foundation::AppConfig& c) { return c.termsURL(); },
            "setting_terms_of_use_title");
        break;
    default:
        break;
    }
}

void SettingController::backAction() {
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}

void SettingController::switchAppearance() {
    media::Haptics::shared()->playSystemSound(kAppearanceSound);
    const int current = config().appearance();
    // Each tap steps from system to light to dark and back: 0, 1, 2, 0. Any other stored number
    // goes to 2 and so joins the cycle.
    const int next = current == 0 ? 1 : current == 2 ? 0 : 2;
    // The configuration is what the cell reads back during the reload below; the defaults get the
    // same number under the configuration's key.
    config().setAppearance(next);
    defaults().setInteger(config().kAppearanceKey(), next);
    // The style is set on the windows, not on this view, so the other screens change along with
    // this one.
    for (const auto& window : ui::Application::shared().windows())
        window->setOverrideUserInterfaceStyle(styleOf(next));
    // The cells are made again in the layout pass: run it here, without animation.
    ui::View::performWithoutAnimation([this] {
        collectionView().reloadData();
        // Forces the layout while animations are off; left to a later pass, the new cells could be
        // animated.
        collectionView().layoutIfNeeded();
    });
}

void SettingController::shareApp() {
    services::ShareItems items;
    items.texts.push_back("Corvane");
    // A store address that is no URL leaves the name alone.
    if (core::URL::parse(config().iTunesUrl()))
        items.urls.push_back(config().iTunesUrl());
    // The items move into the block, which does not hold the controller, so sharing goes ahead
    // even if the screen closes first. A failure is only logged.
    core::DispatchQueue::main().async([items = std::move(items)] {
        services::ShareService::shared()->share(items, [](bool handedOff) {
            if (!handedOff)
                core::Logger::error("The app's link could not be shared");
        });
    });
}

} // namespace home
