#include <home/CoreNetworkAnimationView.h>
#include <home/HomeListLayout.h>
#include <home/HomeTemplateCell.h>
#include <home/HomeTemplateWithTitleCell.h>
#include <home/HomeViewController.h>
#include <home/Template/TemplateListVC.h>
#include <home/Template/TemplateMasonry.h>

#include <avatar/AvatarAnimation.h>

#include <panels/TemplateMenuView.h>

#include <foundation/AppConfig.h>
#include <foundation/LanguageUtil.h>
#include <foundation/NetworkImageView.h>

#include <ui/CollectionView.h>
#include <ui/CollectionViewCompositionalLayout.h>
#include <ui/ImageAssets.h>
#include <ui/NavigationController.h>

#include <core/RunLoop.h>
#include <core/UserDefaults.h>

#include <algorithm>

namespace home {

namespace {

using materials::TemplateListItemModel;
using materials::TemplateListModel;

} // namespace

TemplateListVC::TemplateListVC() : TemplateListVC(Dependencies{}) {}

TemplateListVC::TemplateListVC(Dependencies dependencies)
    : BaseController("TemplateListVC"), m_dependencies(dependencies),
      m_referenceTime(core::RunLoop::main().now()) {}

TemplateListVC::~TemplateListVC() = default;

foundation::AppConfig& TemplateListVC::config() const {
    return m_dependencies.config ? *m_dependencies.config : foundation::AppConfig::shared();
}

core::UserDefaults& TemplateListVC::defaults() const {
    return m_dependencies.defaults ? *m_dependencies.defaults : core::UserDefaults::standard();
}

// ---- Loading -----------------------------------------------------------------------------------------

void TemplateListVC::viewDidLoad() {
    BaseController::viewDidLoad();
    // Categories left with covers only have no page here.
    std::erase_if(m_dataArray, [](const TemplateListModel& category) { return category.templates.empty(); });
    m_defaultSelectIndex = 0;
    if (selectedID) {
        auto found =
            std::find_if(m_dataArray.begin(), m_dataArray.end(),
                         [this](const TemplateListModel& category) { return category.id == *selectedID; });
        if (found != m_dataArray.end())
            m_defaultSelectIndex = int(found - m_dataArray.begin());
    }
    setupCollectionView();
    setupMenuView();
    refreshAdBanner();
}

void TemplateListVC::setupCollectionView() {
    if (!collectionView)
        return;
    std::weak_ptr<TemplateListVC> weak = weakAs<TemplateListVC>();
    ui::CollectionViewCompositionalLayout::Configuration configuration;
    configuration.scrollDirection = ui::CollectionViewCompositionalLayout::ScrollDirection::Horizontal;
    auto layout = std::make_shared<ui::CollectionViewCompositionalLayout>(
        [weak](int index, const ui::LayoutEnvironment& environment) {
            auto self = weak.lock();
            if (!self || index < 0 || size_t(index) >= self->m_dataArray.size()) {
                ui::LayoutItem item{{ui::LayoutDimension::absolute(0), ui::LayoutDimension::absolute(0)}, {}};
                ui::LayoutSection empty;
                empty.group = ui::LayoutGroup::horizontal(item.size, {item}, 1);
                return empty;
            }
            // Every relayout (a new size, an appearance change) keeps the strip's category in view.
            if (self->menuView && self->collectionView) {
                ui::CollectionView& pages = *self->collectionView;
                pages.setContentOffset(
                    {self->pageWidth() * self->menuView->selectedIndex(), pages.contentOffset().y});
            }
            double width = environment.contentSize.width;
            TemplateMasonry::Page page = TemplateMasonry::layout(self->m_dataArray[size_t(index)], width);
            auto frames = std::make_shared<const std::vector<gfx::Rect>>(std::move(page.frames));
            ui::LayoutSection section;
            section.group =
                ui::LayoutGroup::custom({ui::LayoutDimension::absolute(environment.containerSize.width),
                                         ui::LayoutDimension::absolute(page.height)},
                                        [frames](const ui::LayoutEnvironment&) { return *frames; });
            section.orthogonalScrollingBehavior =
                ui::CollectionViewLayout::OrthogonalScrollingBehavior::Continuous;
            return section;
        },
        configuration);
    collectionView->setCollectionViewLayout(layout);
    collectionView->setPagingEnabled(true);
    collectionView->setShowsHorizontalScrollIndicator(false);
    collectionView->registerCellClass<HomeTemplateCell>(kImageCellIdentifier);
    collectionView->registerCellClass<HomeTemplateWithTitleCell>(kTitleCellIdentifier);
    auto self = sharedAs<TemplateListVC>();
    collectionView->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(self));
    collectionView->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(self));
}

void TemplateListVC::setupMenuView() {
    if (!menuView)
        return;
    std::vector<std::string> titles;
    std::optional<std::string> language = foundation::LanguageUtil::currentLanguage();
    for (const auto& category : m_dataArray)
        titles.push_back(category.localizedName(language));
    menuView->setDataArray(std::move(titles));
    menuView->collectionView()->reloadData();
    menuView->layoutIfNeeded();
    menuView->defaultSelected = m_defaultSelectIndex;
    menuView->selectIndex(m_defaultSelectIndex, false);
    menuView->collectionView()->collectionViewLayout()->invalidateLayout();
    std::weak_ptr<TemplateListVC> weak = weakAs<TemplateListVC>();
    menuView->selectedIndexChanged = [weak](int index) {
        if (auto self = weak.lock())
            self->showPage(index);
    };
}

// ---- Pages and strip ---------------------------------------------------------------------------------

double TemplateListVC::pageWidth() const {
    return collectionView ? collectionView->bounds().width() : 0;
}

void TemplateListVC::showPage(int index) {
    if (!collectionView || index < 0 || index >= collectionView->numberOfSections())
        return;
    collectionView->setContentOffset({pageWidth() * index, collectionView->contentOffset().y});
}

void TemplateListVC::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (&scrollView != collectionView.get() || !menuView)
        return;
    double width = pageWidth();
    if (width > 0)
        menuView->scrollToProgress(true, scrollView.contentOffset().x / width);
}

void TemplateListVC::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    if (&scrollView != collectionView.get() || !menuView)
        return;
    double width = pageWidth();
    if (width > 0)
        menuView->selectIndex(int(scrollView.contentOffset().x / width), true);
}

void TemplateListVC::traitCollectionDidChange(const ui::TraitCollection& previous) {
    BaseController::traitCollectionDidChange(previous);
    if (collectionView)
        collectionView->reloadData();
}

void TemplateListVC::dismiss() {
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}

// ---- Cells -------------------------------------------------------------------------------------------

int TemplateListVC::numberOfSections(ui::CollectionView&) {
    return int(m_dataArray.size());
}

int TemplateListVC::numberOfItemsInSection(ui::CollectionView&, int section) {
    if (section < 0 || size_t(section) >= m_dataArray.size())
        return 0;
    return int(m_dataArray[size_t(section)].templates.size());
}

bool TemplateListVC::wantsDarkThumbnail() {
    int appearance = config().appearance();
    if (appearance == 2)
        return true;
    return appearance == 0 && view()->traitCollection().userInterfaceStyle == gfx::UserInterfaceStyle::Dark;
}

void TemplateListVC::loadThumbnail(foundation::NetworkImageView& imageView,
                                   const TemplateListItemModel& item) {
    if (item.localThumbnail) {
        if (auto image = ui::ImageAssets::named(*item.localThumbnail)) {
            imageView.setImageURL(std::nullopt);
            imageView.setImage(image);
            return;
        }
    }
    std::string url = item.thumbnailURL(wantsDarkThumbnail(), false);
    imageView.setImageURL(url.empty() ? std::nullopt : std::optional<std::string>(url));
}

std::shared_ptr<ui::CollectionViewCell> TemplateListVC::cellForItem(ui::CollectionView& list,
                                                                    const ui::IndexPath& indexPath) {
    const TemplateListModel& category = m_dataArray.at(size_t(indexPath.section));
    const TemplateListItemModel& item = category.templates.at(size_t(indexPath.item));
    std::shared_ptr<HomeTemplateCell> cell;
    if (category.showTitle.value_or(false)) {
        auto titled = std::dynamic_pointer_cast<HomeTemplateWithTitleCell>(
            list.dequeueReusableCell(kTitleCellIdentifier, indexPath));
        if (titled) {
            titled->setImageAspect(TemplateMasonry::aspect(item.ratio));
            std::optional<std::string> title = HomeListLayout::itemTitle(item);
            titled->setTitle(title && !title->empty() ? title : std::nullopt);
        }
        cell = titled;
    } else {
        cell = std::dynamic_pointer_cast<HomeTemplateCell>(
            list.dequeueReusableCell(kImageCellIdentifier, indexPath));
    }
    if (!cell)
        return nullptr;
    loadThumbnail(*cell->imageView(), item);
    CoreNetworkAnimationView& animation = *cell->animationView();
    animation.setReferenceTime(m_referenceTime);
    animation.animationView()->referenceTime = m_referenceTime;
    std::optional<std::string> animationUrl = item.fullAnimationURL();
    animation.setAnimationUrl(animationUrl);
    animation.setHidden(!animationUrl);
    animation.loadAnimation();
    HomeViewController::configureItemBadges(*cell->typeIcon(), cell->tryIcon().get(), item, defaults());
    return cell;
}

// ---- Taps --------------------------------------------------------------------------------------------

void TemplateListVC::didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    if (indexPath.section < 0 || size_t(indexPath.section) >= m_dataArray.size())
        return;
    const auto& templates = m_dataArray[size_t(indexPath.section)].templates;
    if (indexPath.item < 0 || size_t(indexPath.item) >= templates.size())
        return;
    // A copy: a route may change what the screen holds while the item is in use.
    TemplateListItemModel item = templates[size_t(indexPath.item)];
    if (!HomeViewController::showNewVersionIfNeeded(item, *this, config()))
        return;
    if (HomeViewController::openFeature(item, false, *this, config()))
        return;
    HomeViewController::openTemplate(item, *this, config());
}

} // namespace home
