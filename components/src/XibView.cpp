/*
 * Fills a view with content loaded from the interface registry under its className(). The first
 * object loaded becomes the content if it is a view; otherwise the view stays empty, reports zero
 * insets and skips the content's layout.
 */
#include <components/XibView.h>

#include <ui/InterfaceRegistry.h>

void XibView::initialize() {
    ui::View::initialize();
    m_mainContentView = nullptr;
    setupUI();
}

void XibView::setupUI() {
    auto objects = ui::InterfaceRegistry::shared().load(className(), this);
    if (objects.empty())
        return;
    if (auto content = std::dynamic_pointer_cast<ui::View>(objects.front())) {
        m_mainContentView = content;
        addSubview(std::move(content));
    }
}

gfx::EdgeInsets XibView::safeAreaInsets() const {
    return m_mainContentView ? m_mainContentView->safeAreaInsets() : gfx::EdgeInsets{};
}

void XibView::layoutSubviews() {
    ui::View::layoutSubviews();
    if (m_mainContentView)
        m_mainContentView->setFrame(bounds());
}
