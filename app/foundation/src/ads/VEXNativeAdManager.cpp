/*
 * Shows native ads inside a container and keeps one loaded ahead. If an ad is waiting, show fills
 * the view with it at once; otherwise it sets a flag and starts loading, and the delegate fills
 * the view when the ad arrives. Either way the ad is used once and the same loader is asked for
 * the next. Failures walk the ids in the order h, m, r, with a new loader for each step. One
 * manager serves one view at a time: a later show replaces the view, the page and the display
 * block.
 */
#include <foundation/ads/VEXNativeAdManager.h>

#include <foundation/ColorAssets.h>
#include <foundation/ColorUtilities.h>

#include <services/MediaView.h>
#include <services/NativeAdView.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ImageView.h>
#include <ui/InterfaceRegistry.h>
#include <ui/Label.h>
#include <ui/Layer.h>

#include <gfx/SystemColor.h>

#include <core/Logger.h>

namespace foundation {

namespace {

constexpr double kAdCornerRadius = 6;

// Absent text becomes an empty string, so nothing from an earlier ad stays behind. A null view or
// one that is not a label is ignored.
void setLabelText(const std::shared_ptr<ui::View>& view, const std::optional<std::string>& text) {
    if (auto label = std::dynamic_pointer_cast<ui::Label>(view))
        label->setText(text.value_or(std::string()));
}

void showWhen(const std::shared_ptr<ui::View>& view, bool present) {
    if (view)
        view->setHidden(!present);
}

} // namespace

VEXNativeAdManager& VEXNativeAdManager::shared() {
    static const std::shared_ptr<VEXNativeAdManager> manager = create(AdsUtil::resultNative());
    return *manager;
}

std::shared_ptr<VEXNativeAdManager> VEXNativeAdManager::create(const AdsUtil& ids) {
    return std::shared_ptr<VEXNativeAdManager>(new VEXNativeAdManager(ids));
}

const std::string& VEXNativeAdManager::idAt(Step step) const {
    switch (step) {
    case Step::h:
        return m_h;
    case Step::m:
        return m_m;
    case Step::r:
        break;
    }
    return m_r;
}

// Relies on h, m and r being consecutive values in that order. Called with the position after r,
// the loop does not run and the result is nullopt, which ends the chain.
std::optional<VEXNativeAdManager::Step> VEXNativeAdManager::stepFrom(int first) const {
    for (int position = first; position <= int(Step::r); ++position) {
        if (!idAt(Step(position)).empty())
            return Step(position);
    }
    return std::nullopt;
}

void VEXNativeAdManager::load() {
    if (auto step = stepFrom(int(Step::h)))
        startLoader(*step);
}

void VEXNativeAdManager::startLoader(Step step) {
    // The loader and its step are set before load is called, because the failure handler compares
    // against both. Replacing the loader also means that a late failure of the previous one no
    // longer moves the chain.
    m_adLoader = std::make_shared<services::NativeAdLoader>(idAt(step));
    m_loaderStep = step;
    m_adLoader->setDelegate(weak_from_this());
    m_adLoader->load();
}

void VEXNativeAdManager::show(const std::shared_ptr<ui::View>& container, std::weak_ptr<void> page,
                              DisplayBlock displayed) {
    m_displayBlock = std::move(displayed);
    m_page = std::move(page);
    // Drops a request left over from an earlier show, so that an ad arriving for it is kept for
    // later if no view can be made below.
    m_needReDisplay = false;

    auto objects = ui::InterfaceRegistry::shared().load("NativeAdView", nullptr);
    auto view =
        objects.empty() ? nullptr : std::dynamic_pointer_cast<services::NativeAdView>(objects.front());
    if (!view)
        return;
    m_nativeAdView = view;
    // Added to the container first, since the constraints tie the two views together.
    container->addSubview(view);
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    ui::Constraint::activate({
        view->topAnchor().constraintEqualTo(container->topAnchor()),
        view->leadingAnchor().constraintEqualTo(container->leadingAnchor()),
        view->bottomAnchor().constraintEqualTo(container->bottomAnchor()),
        view->trailingAnchor().constraintEqualTo(container->trailingAnchor()),
    });

    // The waiting ad is cleared once bound, so the next show cannot reuse it, and its successor is
    // requested before the page is told.
    if (m_nativeAd) {
        bind(m_nativeAd);
        m_nativeAd = nullptr;
        fetchAhead();
        reportDisplay();
    } else {
        // Set before load, so that the answer finds the flag and fills this view. The load starts
        // again at the first non-empty id.
        m_needReDisplay = true;
        load();
    }
}

// Asks the current loader again, so the request stays on the step reached. If h failed and m
// filled, the next ad is also requested from m.
void VEXNativeAdManager::fetchAhead() {
    if (m_adLoader)
        m_adLoader->load();
}

// Reports success only: the block gets true once an ad has been bound, and is not called when
// loading fails.
void VEXNativeAdManager::reportDisplay() {
    // A page that is gone is not told.
    if (m_page.lock() && m_displayBlock)
        m_displayBlock(true);
}

void VEXNativeAdManager::adLoaderDidReceiveNativeAd(services::NativeAdLoader& loader,
                                                    const std::shared_ptr<services::NativeAd>& ad) {
    // Without a show waiting, the ad is simply kept for the next one and replaces any ad already
    // held.
    m_nativeAd = ad;
    if (!m_needReDisplay)
        return;
    // Cleared before the next load, so that the following ad is stored instead of replacing the
    // one just shown.
    m_needReDisplay = false;
    bind(ad);
    m_nativeAd = nullptr;
    loader.load();
    reportDisplay();
}

void VEXNativeAdManager::adLoaderDidFailToReceiveAd(services::NativeAdLoader& loader,
                                                    const services::AdError& error) {
    core::Logger::log(core::LogLevel::Error,
                      loader.description() + " failed with error: " + error.localizedDescription, __FILE__,
                      "adLoader(_:didFailToReceiveAdWithError:)", __LINE__);
    // Only the current loader walks the chain; by position, so equal ids cannot loop.
    if (&loader != m_adLoader.get() || !m_loaderStep)
        return;
    // Starts after the failed step and skips empty ids: with m empty, a failed h goes on to r.
    // After r nothing more is requested until the next load.
    if (auto next = stepFrom(int(*m_loaderStep) + 1))
        startLoader(*next);
}

// Fills the current view with the ad's content and hides the parts the ad does not supply. The
// delegate is set even when there is no view to fill.
void VEXNativeAdManager::bind(const std::shared_ptr<services::NativeAd>& ad) {
    ad->setDelegate(weak_from_this());
    if (!m_nativeAdView)
        return;
    auto& view = *m_nativeAdView;
    view.layer()->setCornerRadius(kAdCornerRadius);
    view.setClipsToBounds(true);
    view.setBackgroundColor(gfx::Color::clear());

    if (auto headline = std::dynamic_pointer_cast<ui::Label>(view.headlineView()))
        headline->setTextColor(ColorUtilities::text1());
    // Falls back to the system's secondary label colour when the named asset is not found.
    if (auto body = std::dynamic_pointer_cast<ui::Label>(view.bodyView()))
        body->setTextColor(ColorAssets::named("Text2").value_or(gfx::SystemColor::secondaryLabel()));

    setLabelText(view.headlineView(), ad->headline());
    if (auto media = view.mediaView())
        media->setMediaContent(ad->mediaContent());
    setLabelText(view.bodyView(), ad->body());
    if (auto button = std::dynamic_pointer_cast<ui::Button>(view.callToActionView()))
        button->setTitle(ad->callToAction(), ui::ControlState::Normal);
    if (auto icon = std::dynamic_pointer_cast<ui::ImageView>(view.iconView()))
        icon->setImage(ad->icon());
    setLabelText(view.storeView(), ad->store());
    setLabelText(view.priceView(), ad->price());
    setLabelText(view.advertiserView(), ad->advertiser());

    // Visibility is set both ways, so a part hidden for one ad comes back when a later one
    // supplies it. Headline and media are not covered and stay visible.
    showWhen(view.bodyView(), ad->body().has_value());
    showWhen(view.callToActionView(), ad->callToAction().has_value());
    showWhen(view.iconView(), ad->icon() != nullptr);
    showWhen(view.starRatingView(), ad->starRating().has_value());
    showWhen(view.storeView(), ad->store().has_value());
    showWhen(view.priceView(), ad->price().has_value());
    showWhen(view.advertiserView(), ad->advertiser().has_value());

    // Taps on the button reach the ad view.
    if (auto callToAction = view.callToActionView())
        callToAction->setUserInteractionEnabled(false);

    // The ad is attached last, when the asset views already hold its content.
    view.setNativeAd(ad);
}

} // namespace foundation
