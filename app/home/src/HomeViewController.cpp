/*
 * Runs the home screen: it turns template lists into sections of a collection view, puts a fixed
 * section of creation kits in front, and places a create button above and a feedback footer below
 * the list, inside its insets. Lists come through loadTemplate; a download refreshes the stored
 * copy and loads again when it changed. Both paths end in setData, which rebuilds m_dataArray, the
 * array that the cells, headers and section layouts read. Callbacks that may run later hold the
 * screen weakly, and notifications are handled on the main thread.
 */
#include <home/CreationKitsCell.h>
#include <home/FeatureScreens.h>
#include <home/HomeBottomView.h>
#include <home/HomeListLayout.h>
#include <home/HomeTemplateCell.h>
#include <home/HomeTemplateCoverCell.h>
#include <home/HomeTemplateSectionHeader.h>
#include <home/HomeTemplateWithTitleCell.h>
#include <home/HomeViewController.h>
#include <home/TryBadge.h>

#include <foundation/AppConfig.h>
#include <foundation/ColorUtilities.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/FileMD5.h>
#include <foundation/ImageViewLoading.h>
#include <foundation/LanguageUtil.h>
#include <foundation/NetworkImageView.h>
#include <foundation/ScreenFonts.h>

#include <materials/Managers/MaterialDownloader.h>

#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/CollectionViewCompositionalLayout.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/GradientLayer.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/InterfaceRegistry.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/NavigationController.h>
#include <ui/VisualEffectView.h>

#include <core/Capitalized.h>
#include <core/DispatchQueue.h>
#include <core/FileManager.h>
#include <core/Logger.h>
#include <core/RunLoop.h>
#include <core/UUID.h>
#include <core/UserDefaults.h>

#include <gfx/Font.h>

#include <any>

namespace home {

namespace {

constexpr double kTopBarHeight = 44;
// The create button's height is the screen width × 128 / 375.
constexpr double kCreateButtonRatio = 128.0 / 375.0;
constexpr double kBlurThreshold = 30;

using materials::TemplateListItemModel;
using materials::TemplateListModel;

// Builds one tile of the kits section. `id` also forms the keys of the click and usage counters,
// while `router` is kept apart from it; the filter tile uses different values for the two.
TemplateListItemModel kit(std::string id, std::string key, std::string router, std::string icon,
                          std::optional<bool> showTryIcon, std::optional<bool> showNewIcon) {
    TemplateListItemModel item;
    item.id = std::move(id);
    item.localizableNameKey = std::move(key);
    item.router = std::move(router);
    item.localThumbnail = std::move(icon);
    item.showTryIcon = showTryIcon;
    item.showNewIcon = showNewIcon;
    item.hideBorder = true;
    item.ratio = {1, 1, std::nullopt};
    item.isKits = true;
    return item;
}

// A value of another type gives nothing, which compares equal to neither true nor false.
std::optional<bool> flag(const std::any& value) {
    if (const bool* b = std::any_cast<bool>(&value))
        return *b;
    return std::nullopt;
}

// Runs `work` on the main thread: at once when already there, else on the main queue.
void onMain(std::function<void()> work) {
    // On the main thread the work is finished when this returns; from another thread it runs
    // later, so `work` must own what it uses.
    if (core::RunLoop::isMainThread())
        work();
    else
        core::DispatchQueue::main().async(std::move(work));
}

} // namespace

HomeViewController::HomeViewController() : HomeViewController(Dependencies{}) {}

HomeViewController::HomeViewController(Dependencies dependencies)
    : BaseController("HomeViewController"), m_dependencies(dependencies) {}

HomeViewController::~HomeViewController() = default;

// An injected object wins over the shared one; defaults() follows the same rule.
foundation::AppConfig& HomeViewController::config() const {
    return m_dependencies.config ? *m_dependencies.config : foundation::AppConfig::shared();
}

core::UserDefaults& HomeViewController::defaults() const {
    return m_dependencies.defaults ? *m_dependencies.defaults : core::UserDefaults::standard();
}

// ---- Data --------------------------------------------------------------------------------------------

TemplateListModel HomeViewController::creationKitsSection() {
    TemplateListModel section;
    section.name = "";
    // A new id is made on each call, so the kits section cannot be recognised by its id after a
    // reload; its place at index 0 is what identifies it.
    section.id = core::UUID().uuidString();
    section.showMoreIcon = false;
    // The last two arguments are the try flag and the new flag. Of these tiles only the expand one
    // asks for both.
    section.templates = {
        kit("RemoveObjects", "remove_objects", "RemoveObjects", "icon_remove", std::nullopt, std::nullopt),
        kit("kAIExpandRouter", "text_ai_expansion", "kAIExpandRouter", "icon_ai_expansion", true, true),
        kit("AIBackground", "text_ai_background", "AIBackground", "icon_ai_bg", true, std::nullopt),
        kit("Canvas", "canvas", "Canvas", "icon_canvas", std::nullopt, std::nullopt),
        kit("AIEnhancer", "text_ai_enhance", "AIEnhancer", "icon_enhance", std::nullopt, std::nullopt),
        kit("kHomeKitsFilterID", "text_ai_filter", "AIAvatarList", "icon_ai_filter", true, std::nullopt),
    };
    return section;
}

TemplateListItemModel HomeViewController::mapCoverItem(const TemplateListItemModel& item) {
    // A cover of a feature shares that feature's click and usage counters.
    if (item.router && (*item.router == "AIEnhancer" || *item.router == "RemoveObjects" ||
                        *item.router == "kAIExpandRouter")) {
        // A cover with the router "RemoveObjects" gets that as its id, so its counters are
        // "RemoveObjects_clickCount" and "RemoveObjects_usageCount", the same as those of the kit
        // tile. The change is made on a copy, and the list as it arrived keeps its own ids.
        TemplateListItemModel copy = item;
        copy.id = *item.router;
        return copy;
    }
    return item;
}

// Covers come first: a list that has them shows them instead of its templates, and `showInHome` is
// not asked. Without covers, a template is shown unless that flag is explicitly false. A list with
// nothing to show gives no section, so that no header stands above an empty row.
std::optional<TemplateListModel> HomeViewController::makeSection(const TemplateListModel& list) {
    std::vector<TemplateListItemModel> items;
    if (list.covers && !list.covers->empty()) {
        for (const auto& cover : *list.covers)
            items.push_back(mapCoverItem(cover));
    } else {
        for (const auto& item : list.templates) {
            if (item.showInHome.value_or(true))
                items.push_back(item);
        }
    }
    if (items.empty())
        return std::nullopt;
    // The copy keeps the list's other fields, such as its id and layout flags, and only the items
    // are exchanged.
    TemplateListModel section = list;
    section.templates = std::move(items);
    return section;
}

// Starts from the lists as they arrived and not from m_dataArray, so templates hidden on the home
// screen are still included, and covers have not taken their place. A missing `onlyInHome` counts
// as false.
std::vector<TemplateListModel> HomeViewController::templateListSections() const {
    std::vector<TemplateListModel> sections;
    for (const auto& list : m_originalDataArray) {
        if (!list.onlyInHome.value_or(false))
            sections.push_back(list);
    }
    return sections;
}

// Replaces both the stored lists and the sections made from them. The kits are added first even
// when `lists` is empty; cellForItem and HomeListLayout::sectionLayout treat index 0 as the kits
// without further checks.
void HomeViewController::setData(const std::vector<TemplateListModel>& lists) {
    m_originalDataArray = lists;
    std::vector<TemplateListModel> sections;
    sections.push_back(creationKitsSection());
    for (const auto& list : lists) {
        if (auto section = makeSection(list))
            sections.push_back(std::move(*section));
    }
    m_dataArray = std::move(sections);
    if (!collectionView)
        return;
    // The order matters: the old layout is dropped, the data is read again, and the layout pass is
    // forced at once, because updateLayout needs the new content height to place the footer.
    collectionView->collectionViewLayout()->invalidateLayout();
    collectionView->reloadData();
    collectionView->layoutIfNeeded();
    updateLayout();
}

void HomeViewController::loadLists() {
    std::weak_ptr<HomeViewController> weak = weakAs<HomeViewController>();
    auto set = [weak](const std::vector<TemplateListModel>& lists) {
        if (auto self = weak.lock())
            self->setData(lists);
    };
    // The same handler serves as both callbacks, so one load may call setData more than once, with
    // the later lists replacing the earlier ones.
    loadTemplate(kFirstBatch, set, set);
}

// Lets the list lay itself out with no sections before filling it again, so that the new content
// does not build on what was shown. The lists are those already in memory; nothing is loaded.
void HomeViewController::resetCollection() {
    m_dataArray.clear();
    if (collectionView) {
        collectionView->collectionViewLayout()->invalidateLayout();
        collectionView->reloadData();
        collectionView->layoutIfNeeded();
    }
    // Passes a copy, because setData assigns to m_originalDataArray and goes on reading its
    // argument afterwards.
    setData(std::vector<TemplateListModel>(m_originalDataArray));
}

// Downloads the list over the stored copy and loads it again only when the file's checksum differs
// from the one taken before. `finished` also runs after a failure or an unchanged file, but not
// once the screen is gone. It runs on the main queue after a reload, and otherwise wherever the
// downloader calls back.
void HomeViewController::downloadTemplateList(std::function<void()> finished) {
    std::filesystem::path file = templateListContext().downloadedCopy;
    // Has to be taken before the download starts, since the same path is overwritten.
    std::optional<std::string> before = foundation::fileMD5(file);
    core::FileManager::createDirectory(file.parent_path());
    std::weak_ptr<HomeViewController> weak = weakAs<HomeViewController>();
    auto finish = [weak, finished] {
        if (finished && !weak.expired())
            finished();
    };
    materials::MaterialDownloader::downloadFile(
        config().templatePacksURL(), file,
        [weak, file, before, finish](const core::Expected<void>& replaced) {
            if (!replaced || weak.expired() || foundation::fileMD5(file) == before) {
                finish();
                return;
            }
            // Loading ends in view updates, so it moves to the main queue. `finish` comes second,
            // so that `finished` runs after the reload has been started.
            core::DispatchQueue::main().async([weak, finish] {
                if (auto self = weak.lock())
                    self->loadLists();
                finish();
            });
        },
        // Only a list that decodes into at least one category replaces the stored one.
        [](const std::string& body) {
            auto lists = TemplateListModel::decodeList(body);
            return lists && !lists->empty();
        });
}

// ---- Layout ------------------------------------------------------------------------------------------

void HomeViewController::updateLayout() {
    if (!collectionView)
        return;
    double w = view()->bounds().width();
    double t = view()->safeAreaInsets().top;
    // At a width of 375 the button is 128 high; with a top safe area of 44 the inset becomes 44 +
    // 44 + 128 = 216.
    double buttonHeight = w * kCreateButtonRatio;
    m_topInsert = t + kTopBarHeight + buttonHeight;
    // The negative y places the button in the inset above the first section: it scrolls with the
    // list but takes no part in the section layout.
    m_createButton->setFrame({0, -buttonHeight, w, buttonHeight});
    gfx::EdgeInsets previous = collectionView->contentInset();
    collectionView->setContentInset({m_topInsert, 0, kBottomInset, 0});
    // This method runs on every layout pass, so the list is moved back to its top only when the
    // inset has really changed; without the test each pass would undo the user's scrolling. The
    // old inset therefore has to be read before the new one is set.
    if (previous.top != m_topInsert)
        collectionView->setContentOffset({0, -m_topInsert});
    // The footer starts where the content ends and fills the bottom inset, which has the same
    // height. A changed content height needs another call to move it.
    double contentHeight = collectionView->collectionViewLayout()->collectionViewContentSize().height;
    m_bottomView->setFrame({0, contentHeight, w, kBottomInset});
    m_gradientLayer->setFrame({0, 0, w, kGradientHeight});
}

void HomeViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (&scrollView != collectionView.get())
        return;
    // The offset counts from the start of the content, so the list at rest at its top has y =
    // -m_topInsert, and y grows as the user scrolls down.
    double y = scrollView.contentOffset().y;
    // The blur appears after 30 points of scrolling: with an inset of 216 it is hidden while y is
    // below -186.
    if (effectView)
        effectView->setHidden(y < kBlurThreshold - m_topInsert);
    // Appears once the list has moved by the create button's height, when that button has left the
    // space below the top bar. With a height of 128 and an inset of 216, this is at y = -88.
    if (bottomButton)
        bottomButton->setHidden(y < m_createButton->bounds().height() - m_topInsert);
    if (topBarImageView) {
        double top = scrollView.contentInset().top;
        // Fades the image with the scroll: with an inset of 216 the alpha is 1 at y = -216, 0.5 at
        // y = -108 and 0 from y = 0 on. The test for 0 guards the division before the first layout
        // has set an inset.
        double alpha = top != 0 ? -y / top : 0;
        topBarImageView->setAlpha(alpha < 0 ? 0 : alpha);
    }
}

// ---- Cells -------------------------------------------------------------------------------------------

int HomeViewController::numberOfSections(ui::CollectionView&) {
    return int(m_dataArray.size());
}

int HomeViewController::numberOfItemsInSection(ui::CollectionView&, int section) {
    // The list may ask about a section that the data no longer has; it gets no items instead of a
    // stray read.
    if (section < 0 || size_t(section) >= m_dataArray.size())
        return 0;
    return int(m_dataArray[size_t(section)].templates.size());
}

// The setting 2 asks for dark thumbnails whatever the view's style is; with other values the style
// decides.
bool HomeViewController::wantsDarkThumbnail() {
    int appearance = config().appearance();
    if (appearance == 2)
        return true;
    return view()->traitCollection().userInterfaceStyle == gfx::UserInterfaceStyle::Dark;
}

void HomeViewController::loadThumbnail(foundation::NetworkImageView& imageView,
                                       const TemplateListItemModel& item) {
    std::string url = item.thumbnailURL(wantsDarkThumbnail(), true);
    // An empty address becomes no value at all. It is still set, so that a reused cell does not
    // keep the address of an earlier item.
    imageView.setImageURL(url.empty() ? std::nullopt : std::optional<std::string>(url));
}

// Chooses among four cells in a fixed order: the kits cell for section 0, the titled cell when the
// section shows titles, the cover cell when the item has a full cover URL, and the plain image
// cell otherwise. An item with a cover in a titled section thus gets the titled cell, and its
// cover is not used. Cells are reused, so each branch has to overwrite what an earlier item left
// behind.
std::shared_ptr<ui::CollectionViewCell> HomeViewController::cellForItem(ui::CollectionView& list,
                                                                        const ui::IndexPath& indexPath) {
    // `at` throws on an index path that does not fit the data, where plain indexing would read out
    // of bounds.
    const TemplateListModel& section = m_dataArray.at(size_t(indexPath.section));
    const TemplateListItemModel& item = section.templates.at(size_t(indexPath.item));
    if (indexPath.section == 0) {
        auto cell = std::dynamic_pointer_cast<CreationKitsCell>(
            list.dequeueReusableCell(kCreationKitsCellIdentifier, indexPath));
        if (!cell)
            return nullptr;
        if (cell->imageView)
            cell->imageView->setImage(item.localThumbnail ? ui::ImageAssets::named(*item.localThumbnail)
                                                          : nullptr);
        if (cell->label)
            cell->label->setText(HomeListLayout::itemTitle(item).value_or(""));
        if (cell->typeIcon)
            configureItemBadges(*cell->typeIcon, cell->tryIcon.get(), item);
        return cell;
    }
    if (section.showTitle.value_or(false)) {
        auto cell = std::dynamic_pointer_cast<HomeTemplateWithTitleCell>(
            list.dequeueReusableCell(kTitleCellIdentifier, indexPath));
        if (!cell)
            return nullptr;
        cell->setImageAspect(HomeListLayout::aspect(item.ratio));
        cell->setTitle(HomeListLayout::itemTitle(item));
        cell->setIsHiddenBorder(item.hideBorder.value_or(false));
        loadThumbnail(*cell->imageView(), item);
        // Comes after loadThumbnail, so that a picture bundled with the app is the last one set
        // here.
        if (item.localThumbnail)
            cell->imageView()->setImage(ui::ImageAssets::named(*item.localThumbnail));
        configureItemBadges(*cell->typeIcon(), cell->tryIcon().get(), item);
        return cell;
    }
    if (std::optional<std::string> cover = item.fullCoverURL()) {
        auto cell = std::dynamic_pointer_cast<HomeTemplateCoverCell>(
            list.dequeueReusableCell(kCoverCellIdentifier, indexPath));
        if (!cell)
            return nullptr;
        cell->setAnimationUrl(cover);
        loadThumbnail(*cell->imageView(), item);
        cell->titleLabel()->setText(
            item.localizableNameKey ? foundation::LanguageUtil::stringWithKey(*item.localizableNameKey) : "");
        // Passes no try badge for the cover cell, so the call only hides the type badge.
        configureItemBadges(*cell->typeIcon(), nullptr, item);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<HomeTemplateCell>(
        list.dequeueReusableCell(kImageCellIdentifier, indexPath));
    if (!cell)
        return nullptr;
    cell->setIsHiddenBorder(item.hideBorder.value_or(false));
    loadThumbnail(*cell->imageView(), item);
    if (item.localThumbnail)
        cell->imageView()->setImage(ui::ImageAssets::named(*item.localThumbnail));
    configureItemBadges(*cell->typeIcon(), cell->tryIcon().get(), item);
    return cell;
}

void HomeViewController::configureItemBadges(ui::ImageView& typeBadge, ui::ImageView* tryBadge,
                                             const TemplateListItemModel& item) const {
    configureItemBadges(typeBadge, tryBadge, item, defaults());
}

// Picks the badge from the item's flags and its stored counters. The new badge comes first: it
// needs `showNewIcon`, the stored update flag and no click so far. Otherwise the try badge shows
// while the item asks for it and has not been used. On an updated app, the expand tile starts with
// the new badge, changes to the try badge after the first click and loses it after the first use.
// A missing counter counts as 0.
void HomeViewController::configureItemBadges(ui::ImageView& typeBadge, ui::ImageView* tryBadge,
                                             const TemplateListItemModel& item, core::UserDefaults& store) {
    typeBadge.setHidden(true);
    bool updated = store.boolForKey("kIsUpdateFromOldVersion").value_or(false);
    if (item.showNewIcon.value_or(false) && updated &&
        store.integerForKey(item.id + "_clickCount").value_or(0) <= 0) {
        if (tryBadge) {
            tryBadge->setImage(ui::ImageAssets::named("cutout_new"));
            tryBadge->setHidden(false);
        }
        return;
    }
    if (!tryBadge)
        return;
    // The image is set again each time, because a reused cell may still hold the new badge.
    tryBadge->setImage(TryBadge::image());
    bool unused = store.integerForKey(item.id + "_usageCount").value_or(0) <= 0;
    tryBadge->setHidden(!(item.showTryIcon.value_or(false) && unused));
}

// Headers are reused, so the title, the action, the button and the icon are set or cleared on each
// call. A section beyond the data gives the header back as it was dequeued.
std::shared_ptr<ui::CollectionReusableView>
HomeViewController::viewForSupplementaryElement(ui::CollectionView& list, std::string_view kind,
                                                const ui::IndexPath& indexPath) {
    auto header = std::dynamic_pointer_cast<HomeTemplateSectionHeader>(
        list.dequeueReusableSupplementaryView(kind, kHeaderIdentifier, indexPath));
    if (!header || size_t(indexPath.section) >= m_dataArray.size())
        return header;
    const TemplateListModel& section = m_dataArray[size_t(indexPath.section)];
    if (header->titleLabel)
        header->titleLabel->setText(section.localizedName(foundation::LanguageUtil::currentLanguage()));
    // Cleared first, or a reused header would go on opening the list of its earlier section.
    header->showMore = nullptr;
    if (section.showsMoreButton() && FeatureScreens::shared().templateList) {
        std::weak_ptr<HomeViewController> weak = weakAs<HomeViewController>();
        // The action captures the id and not the index, because the sections may have been rebuilt
        // by the time of the tap.
        std::string id = section.id;
        header->showMore = [weak, id] {
            if (auto self = weak.lock())
                self->showTemplateList(id);
        };
    }
    // The button follows the callback, so it is visible only when a tap leads somewhere: the
    // section must ask for it and a template list screen must be hooked in.
    if (auto button = header->button.lock())
        button->setHidden(!header->showMore);
    if (header->iconImageView) {
        std::optional<std::string> icon = section.fullTabIconURL();
        if (icon)
            foundation::setImage(*header->iconImageView, *icon);
        else
            header->iconImageView->setImage(nullptr);
    }
    return header;
}

// ---- Screen ------------------------------------------------------------------------------------------

void HomeViewController::viewDidLoad() {
    BaseController::viewDidLoad();
    // Has to come before loadLists: setData ends in updateLayout, which uses the create button,
    // the footer and the gradient made here.
    setupUI();
    loadLists();
    addObservers();
    runStartupPrompts();
    if (auto& versionCheck = FeatureScreens::shared().versionCheck)
        versionCheck(*this);
    // Offline, the download is left to the observer of "NetworkReachableChanged", which starts it
    // when the connection returns.
    if (config().isReachable())
        downloadTemplateList();
}

void HomeViewController::viewIsAppearing(bool animated) {
    BaseController::viewIsAppearing(animated);
    updateLayout();
}

// The screen can appear (under a navigation controller at launch) before it has its size, and the lists
// may have arrived before that too: the create button and the insets follow every layout of the view.
void HomeViewController::viewDidLayoutSubviews() {
    BaseController::viewDidLayoutSubviews();
    updateLayout();
}

void HomeViewController::viewWillAppear(bool animated) {
    BaseController::viewWillAppear(animated);
    foundation::EventAnalytics::track(foundation::PV{"MainPage"});
}

void HomeViewController::traitCollectionDidChange(const ui::TraitCollection& previous) {
    BaseController::traitCollectionDidChange(previous);
    applyAppearance();
    // Cells choose their border colour and their dark or light thumbnail while being filled, so a
    // new appearance needs a reload too.
    reloadList();
}

void HomeViewController::setupUI() {
    m_gradientLayer = ui::make<ui::GradientLayer>();
    m_gradientLayer->setStartPoint({0.5, 0});
    m_gradientLayer->setEndPoint({0.5, 1});
    // Index 0 puts the gradient behind the view's other sublayers.
    view()->layer()->insertSublayer(m_gradientLayer, 0);

    m_createButton = ui::make<ui::Button>();
    // Both states get the same pictures, so these do not change while the button is pressed.
    for (ui::ControlState state : {ui::ControlState::Normal, ui::ControlState::Highlighted}) {
        m_createButton->setBackgroundImage(ui::ImageAssets::named("home_add"), state);
        m_createButton->setImage(ui::ImageAssets::named("home_create"), state);
    }
    // Opposite insets move the icon 4 points to the left without changing its size.
    m_createButton->setImageEdgeInsets({0, -4, 0, 4});
    setCreateTitle();
    m_createButton->setTitleColor(
        foundation::ColorUtilities::dynamic(gfx::Color::grey(0.98), gfx::Color::white()),
        ui::ControlState::Normal);
    m_createButton->titleLabel()->setFont(foundation::ScreenFonts::heavy(20));

    m_createButton->addTarget(*this, &HomeViewController::selectPhoto, ui::ControlEvent::TouchUpInside);

    m_bottomView = ui::make<HomeBottomView>();
    // The screen owns the footer, so a strong capture in its callback would keep both alive.
    std::weak_ptr<HomeViewController> weak = weakAs<HomeViewController>();
    m_bottomView->showFeedback = [weak] {
        if (auto self = weak.lock())
            self->sendFeedback();
    };
    // Needs the gradient layer made above, which it colours without a null check.
    applyAppearance();
    setupCollectionView();
}

// Separate from setupUI because the title has to be set again when the language changes.
void HomeViewController::setCreateTitle() {
    m_createButton->setTitle(core::capitalized(foundation::LanguageUtil::stringWithKey("create")),
                             ui::ControlState::Normal);
}

// The gradient's colours are fixed values that do not follow the style, so they are chosen at
// setup and again on each trait change. In the dark style both ends are equal, which gives a flat
// colour.
void HomeViewController::applyAppearance() {
    gfx::UserInterfaceStyle style = view()->traitCollection().userInterfaceStyle;
    bool dark = style == gfx::UserInterfaceStyle::Dark;
    if (dark)
        m_gradientLayer->setColors({gfx::Color::rgb(0.07, 0.07, 0.07), gfx::Color::rgb(0.07, 0.07, 0.07)});
    else
        m_gradientLayer->setColors({gfx::Color::grey(0.95), gfx::Color::white()});
    if (topBarImageView) {
        topBarImageView->setAlpha(dark ? 0.3 : 1);
        topBarImageView->setHidden(style != gfx::UserInterfaceStyle::Light);
    }
    // The logo's name is drawn in dark letters; the dark appearance has its own light-lettered copy.
    if (logoImageView)
        logoImageView->setImage(
            ui::ImageAssets::named("home_logo", core::Bundle::main(), view()->traitCollection()));
}

void HomeViewController::setupCollectionView() {
    if (!collectionView)
        return;
    std::weak_ptr<HomeViewController> weak = weakAs<HomeViewController>();
    // The layout asks for sections later and repeatedly, so the callback reads m_dataArray at that
    // moment instead of capturing it. It holds the screen weakly, because the screen's own list
    // keeps the layout.
    auto layout = std::make_shared<ui::CollectionViewCompositionalLayout>(
        [weak](int index, const ui::LayoutEnvironment& environment) {
            auto self = weak.lock();
            // A section has to be returned in any case, so an index beyond the data, or a screen
            // that is gone, gets one of zero size.
            if (!self || size_t(index) >= self->m_dataArray.size()) {
                ui::LayoutItem item{{ui::LayoutDimension::absolute(0), ui::LayoutDimension::absolute(0)}, {}};
                ui::LayoutSection empty;
                empty.group = ui::LayoutGroup::horizontal(item.size, {item}, 1);
                return empty;
            }
            return HomeListLayout::sectionLayout(index, self->m_dataArray[size_t(index)],
                                                 environment.containerSize.width);
        },
        ui::CollectionViewCompositionalLayout::Configuration{});
    collectionView->setCollectionViewLayout(layout);
    collectionView->registerCellClass<HomeTemplateCell>(kImageCellIdentifier);
    collectionView->registerCellClass<HomeTemplateWithTitleCell>(kTitleCellIdentifier);
    collectionView->registerCellClass<HomeTemplateCoverCell>(kCoverCellIdentifier);
    // The kits cell is loaded from an interface by name, unlike the three cells above, which are
    // created from their class.
    collectionView->registerCellInterface("CreationKitsCell", kCreationKitsCellIdentifier);
    collectionView->registerSupplementaryView(
        std::string(ui::CollectionView::elementKindSectionHeader), kHeaderIdentifier, [] {
            // Takes the first top-level object, so the interface has to list the header first. An
            // empty interface or an object of another type gives null.
            auto objects = ui::InterfaceRegistry::shared().load("HomeTemplateSectionHeader", nullptr);
            return objects.empty() ? nullptr
                                   : std::dynamic_pointer_cast<ui::CollectionReusableView>(objects.front());
        });
    // sharedAs needs a screen that is already held by a shared pointer, so this cannot run from
    // the constructor. The list gets weak references, because it must not keep its own screen
    // alive.
    auto self = sharedAs<HomeViewController>();
    collectionView->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(self));
    collectionView->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(self));
    // As subviews of the list both scroll with it. They have no size until updateLayout gives them
    // their frames.
    collectionView->addSubview(m_createButton);
    collectionView->addSubview(m_bottomView);
}

// Fills the cells and headers again from the current sections; the data itself is not rebuilt.
void HomeViewController::reloadList() {
    if (collectionView)
        collectionView->reloadData();
}

void HomeViewController::addObservers() {
    auto& center = core::NotificationCenter::defaultCenter();
    std::weak_ptr<HomeViewController> weak = weakAs<HomeViewController>();
    // Wraps each handler in the same way. A notification may be posted on any thread, so the
    // handler moves to the main one and locks the screen only there; a screen released in the
    // meantime is skipped. The notification is captured by value, since the handler may run after
    // the post has returned.
    auto observe = [&](const char* name,
                       std::function<void(HomeViewController&, const core::Notification&)> act) {
        m_observers.push_back(center.addObserver(name, [weak, act](const core::Notification& note) {
            onMain([weak, act, note] {
                if (auto self = weak.lock())
                    act(*self, note);
            });
        }));
    };
    // Titles are looked up while cells and headers are filled, so a reload brings the new language
    // to them; the create button lies outside the cells and needs its own call.
    observe("LanguageChanged", [](HomeViewController& self, const core::Notification&) {
        self.setCreateTitle();
        self.reloadList();
    });
    // This and the next two are refreshes of different depth: load the lists again, refill the
    // visible cells, or empty the list and rebuild it from the lists in memory.
    observe("kReloadHomeDataNotification",
            [](HomeViewController& self, const core::Notification&) { self.loadLists(); });
    observe("kReloadHomeCollectionView",
            [](HomeViewController& self, const core::Notification&) { self.reloadList(); });
    observe("kResetHomeCollectionView",
            [](HomeViewController& self, const core::Notification&) { self.resetCollection(); });
    observe("NetworkReachableChanged", [](HomeViewController& self, const core::Notification& note) {
        auto old = note.userInfo.find("old");
        auto now = note.userInfo.find("new");
        if (old == note.userInfo.end() || now == note.userInfo.end())
            return;
        // Only the change from unreachable to reachable starts a download. Comparing the optional
        // with both values also rules out entries that are not a bool, since an empty optional
        // equals neither.
        if (flag(old->second) == false && flag(now->second) == true)
            self.downloadTemplateList();
    });
}

} // namespace home
