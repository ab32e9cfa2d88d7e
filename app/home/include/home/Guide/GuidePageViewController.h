#pragma once

#include <foundation/BaseController.h>

#include <ui/ScrollViewDelegate.h>

#include <core/Forward.h>

#include <functional>
#include <memory>
#include <vector>

namespace ui {
class ScrollView;
}

namespace home {

class GuideCutoutViewController;
class GuideEditViewController;

// The first-launch guide: three pages side by side in one paging scroll view (a welcome, removing a
// background, changing it). Each page's next button scrolls to the following page; the last one runs
// `complete`. Arriving on one demonstration page puts the other back to its before state. The guide
// counts as seen ("kHasShowGuide") as soon as it has appeared. Main thread only.
class GuidePageViewController : public foundation::BaseController, public ui::ScrollViewDelegate {
public:
    static constexpr const char* kHasShowGuideKey = "kHasShowGuide";

    // `defaults` null: the standard defaults.
    explicit GuidePageViewController(core::UserDefaults* defaults = nullptr);
    ~GuidePageViewController() override;

    // Set by the opener; run by the last page's next button.
    std::function<void()> complete;

    const std::shared_ptr<GuideCutoutViewController>& cutoutVC();
    const std::shared_ptr<GuideEditViewController>& editVC();
    // The pages in order, made on first use.
    const std::vector<std::shared_ptr<ui::ViewController>>& dataArray();
    // Paging, without bounce; made on first use.
    const std::shared_ptr<ui::ScrollView>& scrollView();

    // Resets the demonstration page that is not at `index`; nothing for the welcome page or an index
    // outside the pages.
    virtual void pageDidChange(int index);

    // ui::ScrollViewDelegate
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(ui::ScrollView& scrollView) override;

protected:
    void viewDidLoad() override;
    void viewIsAppearing(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    void scrollToPage(int page);
    void scrollDidEnd();

    core::UserDefaults* m_defaults;
    std::shared_ptr<GuideCutoutViewController> m_cutoutVC;
    std::shared_ptr<GuideEditViewController> m_editVC;
    std::vector<std::shared_ptr<ui::ViewController>> m_dataArray;
    std::shared_ptr<ui::ScrollView> m_scrollView;
};

} // namespace home
