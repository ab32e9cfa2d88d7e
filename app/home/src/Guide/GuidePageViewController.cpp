/*
 * Hosts the guide's three pages side by side in a horizontally paging scroll view and moves
 * between them. The pages are built once, on first need, and each gets a `showNext` callback: the
 * first two scroll on, the last calls `complete`. Frames wait for viewIsAppearing, since they
 * depend on the view's size. When a scroll comes to rest, by finger or by animation, the offset is
 * turned into a page index, and a demonstration page that is not the current one gets its tap
 * image back and its demo state updated.
 */
#include <home/Guide/GuidePageViewController.h>

#include <home/Guide/GuideCutoutViewController.h>
#include <home/Guide/GuideEditViewController.h>
#include <home/Guide/GuideWelcomeViewController.h>

#include <ui/ImageView.h>
#include <ui/ScrollView.h>
#include <ui/View.h>

#include <core/UserDefaults.h>

#include <cmath>

namespace home {

namespace {

void resetDemo(GuideDemoViewController& page) {
    page.tapImageView->setHidden(false);
    page.updateDemoState();
}

} // namespace

GuidePageViewController::GuidePageViewController(core::UserDefaults* defaults) : m_defaults(defaults) {}

GuidePageViewController::~GuidePageViewController() = default;

// Runs dataArray() first, because m_cutoutVC stays empty until the pages have been built; editVC()
// does the same.
const std::shared_ptr<GuideCutoutViewController>& GuidePageViewController::cutoutVC() {
    dataArray();
    return m_cutoutVC;
}

const std::shared_ptr<GuideEditViewController>& GuidePageViewController::editVC() {
    dataArray();
    return m_editVC;
}

// A filled vector marks the pages as built, so a second call returns them untouched. The callbacks
// hold the guide weakly: the guide owns the pages, and a strong capture would tie the two in a
// cycle.
const std::vector<std::shared_ptr<ui::ViewController>>& GuidePageViewController::dataArray() {
    if (!m_dataArray.empty())
        return m_dataArray;
    auto weak = weakAs<GuidePageViewController>();
    auto welcome = ui::make<GuideWelcomeViewController>();
    welcome->showNext = [weak] {
        if (auto self = weak.lock())
            self->scrollToPage(1);
    };
    m_cutoutVC = ui::make<GuideCutoutViewController>();
    m_cutoutVC->showNext = [weak] {
        if (auto self = weak.lock())
            self->scrollToPage(2);
    };
    m_editVC = ui::make<GuideEditViewController>();
    m_editVC->showNext = [weak] {
        auto self = weak.lock();
        if (!self || !self->complete)
            return;
        // A copy: completing replaces the window's root, which may release the guide.
        auto complete = self->complete;
        // Gives up the strong reference before the call, so that this callback does not keep the
        // guide alive while the root is replaced.
        self.reset();
        complete();
    };
    m_dataArray = {welcome, m_cutoutVC, m_editVC};
    return m_dataArray;
}

const std::shared_ptr<ui::ScrollView>& GuidePageViewController::scrollView() {
    if (!m_scrollView) {
        m_scrollView = ui::make<ui::ScrollView>();
        m_scrollView->setPagingEnabled(true);
        m_scrollView->setShowsHorizontalScrollIndicator(false);
    }
    return m_scrollView;
}

void GuidePageViewController::viewDidLoad() {
    BaseController::viewDidLoad();
    auto& scroll = *scrollView();
    scroll.setBounces(false);
    scroll.setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(sharedAs<GuidePageViewController>()));
    view()->setBackgroundColor(gfx::Color::white());
    view()->addSubview(scrollView());
    for (const auto& page : dataArray()) {
        scroll.addSubview(page->view());
        addChild(page);
    }
}

void GuidePageViewController::viewIsAppearing(bool animated) {
    BaseController::viewIsAppearing(animated);
    auto& scroll = *scrollView();
    scroll.setFrame(view()->bounds());
    const gfx::Size size = scroll.bounds().size;
    const auto& pages = dataArray();
    // With a width of 375 the pages start at x = 0, 375 and 750, and the content is 1125 wide.
    for (std::size_t i = 0; i < pages.size(); ++i)
        pages[i]->view()->setFrame({size.width * double(i), 0, size.width, size.height});
    scroll.setContentSize({size.width * double(pages.size()), size.height});
}

void GuidePageViewController::viewDidAppear(bool animated) {
    BaseController::viewDidAppear(animated);
    // Injected defaults win; without them the standard store is used.
    auto& defaults = m_defaults ? *m_defaults : core::UserDefaults::standard();
    defaults.setBool(kHasShowGuideKey, true);
    // Seen once is seen for good, even when the app is quit on this screen.
    defaults.synchronize();
}

void GuidePageViewController::scrollToPage(int page) {
    auto& scroll = *scrollView();
    scroll.setContentOffset({double(page) * scroll.bounds().size.width, 0}, true);
}

void GuidePageViewController::scrollViewDidEndDecelerating(ui::ScrollView&) {
    scrollDidEnd();
}

// An animated scroll such as that of scrollToPage ends here, while a swipe ends in the
// deceleration callback, so both are needed to notice every kind of page change.
void GuidePageViewController::scrollViewDidEndScrollingAnimation(ui::ScrollView&) {
    scrollDidEnd();
}

void GuidePageViewController::scrollDidEnd() {
    auto& scroll = *scrollView();
    const double width = scroll.bounds().size.width;
    // Without a width there is no page to be on.
    if (!(width > 0))
        return;
    // Truncating counts a page only once it is fully reached: an offset of 700 at a width of 375
    // gives 1.87, which is page 1.
    const double index = std::trunc(scroll.contentOffset().x / width);
    // Far outside the pages (and outside an int): no page either.
    if (!(std::fabs(index) < 1e6))
        return;
    pageDidChange(int(index));
}

void GuidePageViewController::pageDidChange(int index) {
    const auto& pages = dataArray();
    // Index 0 is left out as well, so going back to the welcome page leaves both demonstrations as
    // they are.
    if (index < 1 || index >= int(pages.size()))
        return;
    const auto& current = pages[std::size_t(index)];
    if (m_editVC && current != m_editVC)
        resetDemo(*m_editVC);
    if (m_cutoutVC && current != m_cutoutVC)
        resetDemo(*m_cutoutVC);
}

} // namespace home
