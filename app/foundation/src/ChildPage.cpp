/*
 * Embeds one view controller's view in another's, filling its bounds, and takes it out again.
 */
#include <foundation/ChildPage.h>

#include <ui/View.h>
#include <ui/ViewController.h>

namespace foundation {

void ChildPage::add(ui::ViewController& parent, const std::shared_ptr<ui::ViewController>& page) {
    const auto& view = page->view();
    const auto& parentView = parent.view();
    view->setFrame(parentView->bounds());
    parentView->addSubview(view);
    parent.addChild(page);
    page->didMove(&parent);
}

void ChildPage::remove(ui::ViewController& page) {
    // Asks only for a view that is already loaded, so removal never creates one.
    if (auto view = page.viewIfLoaded())
        view->removeFromSuperview();
    if (page.parent()) {
        page.willMove(nullptr);
        page.removeFromParent();
    }
}

} // namespace foundation
