/*
 * Puts a banner at the top centre of a container and starts its first ad request, with a delegate
 * that is created on first use.
 */
#include <foundation/ads/ADBannerView.h>

#include <ui/Constraint.h>
#include <ui/ViewController.h>

namespace foundation {

const std::shared_ptr<ADBannerViewDelegate>& ADBannerView::bannerDelegate() {
    if (!m_bannerDelegate)
        m_bannerDelegate = std::make_shared<ADBannerViewDelegate>();
    return m_bannerDelegate;
}

void ADBannerView::attach(const std::shared_ptr<ui::View>& container,
                          const std::shared_ptr<ui::ViewController>& rootViewController) {
    // Starts the id chain afresh; the id, delegate and root controller are all set before load.
    setAdUnitID(bannerDelegate()->startChain().value_or(std::string()));
    setDelegate(bannerDelegate());
    container->addSubview(sharedAs<ui::View>());
    setTranslatesAutoresizingMaskIntoConstraints(false);
    // The banner must already be in the container, since these constraints relate the two views.
    ui::Constraint::activate({
        topAnchor().constraintEqualTo(container->topAnchor()),
        heightAnchor().constraintEqualToConstant(adSize().size.height),
        centerXAnchor().constraintEqualTo(container->centerXAnchor()),
    });
    setRootViewController(rootViewController);
    load();
}

} // namespace foundation
