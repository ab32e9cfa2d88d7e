/*
 * Shows a photo in a rounded frame, asks the Core ML manager for a mask of it, and hands the
 * cut-out photo with that mask to `complete`. Loading the view starts the request. The answer
 * comes back on another queue and hops to the main one, where the result is shown and the loading
 * animation is told to end. The end of that animation leads to finish(), which may put an
 * interstitial ad in front of `complete`. The callbacks hold the controller weakly, so once it is
 * released they end without calling `complete`.
 */
#include <cutout/SimplifyAICutoutViewController.h>

#include <cutout/CoreMLManager.h>

#include <help/AiLoadingAnimationView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ImageUtilities.h>
#include <foundation/ads/GADManager.h>
#include <foundation/ads/UnitID.h>

#include <core/DispatchQueue.h>

#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/TraitCollection.h>

#include <gfx/Image.h>

namespace cutout {

namespace {

// An empty pattern when the tile is missing: the frame then shows no backdrop.
gfx::Color backdrop(bool dark) {
    auto tile = ui::ImageAssets::named(dark ? "bg_alpha_black" : "bg_alpha_white");
    return gfx::Color::pattern(
        tile ? tile
             : gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 1, 1, std::vector<std::uint8_t>(4, 0)));
}

} // namespace

// Both views must be in place before viewDidLoad runs, because startCutout returns without making
// a request when either is null.
void SimplifyAICutoutViewController::setOutlets(std::shared_ptr<ui::View> containerView,
                                                std::shared_ptr<ui::ImageView> imageView) {
    m_containerView = std::move(containerView);
    m_imageView = std::move(imageView);
}

CoreMLManager& SimplifyAICutoutViewController::coreMLManager() {
    // Created on first use and then kept, so later requests share one manager.
    if (!m_coreMLManager)
        m_coreMLManager = std::make_shared<CoreMLManager>();
    return *m_coreMLManager;
}

void SimplifyAICutoutViewController::viewDidLoad() {
    foundation::BaseController::viewDidLoad();
    startCutout();
}

// The backdrop is a pattern image picked for one interface style, so a change of style has to pick
// it again.
void SimplifyAICutoutViewController::traitCollectionDidChange(const ui::TraitCollection& previous) {
    foundation::BaseController::traitCollectionDidChange(previous);
    updateBackground();
}

void SimplifyAICutoutViewController::updateBackground() {
    // A trait change that comes before the outlets are set has nothing to paint; startCutout
    // paints the frame later.
    if (!m_containerView)
        return;
    const bool dark = traitCollection().userInterfaceStyle == gfx::UserInterfaceStyle::Dark;
    m_containerView->setBackgroundColor(backdrop(dark));
}

void SimplifyAICutoutViewController::startCutout() {
    if (!m_containerView || !m_imageView)
        return;
    m_imageView->setImage(image);
    m_containerView->layer()->setCornerRadius(8);
    m_containerView->setClipsToBounds(true);
    updateBackground();
    // Without a photo the frame keeps its backdrop, but no animation starts and no mask is
    // requested.
    if (!image)
        return;
    auto loading = ui::make<help::AiLoadingAnimationView>(m_containerView->bounds());
    loading->play();
    m_containerView->addSubview(loading);

    // The controller owns the manager that receives this callback, so a strong capture could keep
    // both alive. The photo is captured by value because `image` may be replaced before the mask
    // arrives, and the mask fits only the photo it was made from.
    std::weak_ptr<SimplifyAICutoutViewController> weak = weakAs<SimplifyAICutoutViewController>();
    std::weak_ptr<help::AiLoadingAnimationView> weakLoading = loading;
    const std::shared_ptr<gfx::Image> photo = image;
    coreMLManager().requestMask(photo, false, [weak, weakLoading, photo](std::shared_ptr<gfx::Image> mask) {
        // On the segmentation's queue: only looked at, so the sheet is never released off the main thread.
        if (weak.expired())
            return;
        core::DispatchQueue::main().async([weak, weakLoading, photo, mask] {
            auto self = weak.lock();
            if (!self)
                return;
            // With no mask, or one of zero width, the whole photo stands in for the cutout, so the
            // flow still reaches finish().
            auto cut =
                mask && mask->pixelWidth() > 0 ? foundation::ImageUtilities::masked(photo, *mask) : photo;
            // Only the copy for `complete` is trimmed. The frame shows the untrimmed cut, which
            // keeps the photo's size, so the subject does not jump when it replaces the photo.
            auto trimmed = foundation::ImageUtilities::trimmedToAlpha(cut);
            auto container = self->m_containerView;
            // The container may have been laid out since the animation was added during loading,
            // so the animation is fitted to the current bounds.
            if (auto shown = weakLoading.lock())
                shown->setFrame(container->bounds());
            self->m_imageView->setImage(cut);
            // The result shows tinted until the end animation is over.
            auto overlay = ui::make<ui::ImageView>(self->m_imageView->frame());
            overlay->setContentMode(self->m_imageView->contentMode());
            overlay->setAlpha(0.6);
            overlay->setTintColor(foundation::ColorUtilities::mainColor());
            overlay->setImage(cut ? cut->withRenderingMode(gfx::Image::RenderingMode::AlwaysTemplate)
                                  : nullptr);
            container->addSubview(overlay);
            auto loadingView = weakLoading.lock();
            // With the animation view gone there is no end to wait for, so the result is delivered
            // at once.
            if (!loadingView) {
                self->finish(trimmed, mask);
                overlay->removeFromSuperview();
                return;
            }
            std::weak_ptr<ui::ImageView> weakOverlay = overlay;
            // This callback is given to the loading view itself, so a strong capture of that view
            // could keep it alive.
            loadingView->finish([weak, weakLoading, weakOverlay, trimmed, mask](bool) {
                if (auto sheet = weak.lock())
                    sheet->finish(trimmed, mask);
                if (auto shown = weakLoading.lock())
                    shown->removeFromSuperview();
                if (auto tinted = weakOverlay.lock())
                    tinted->removeFromSuperview();
            });
        });
    });
}

// Without a ready ad, `complete` runs before this method returns. Otherwise the first callback
// runs it only when told false; when told true it leaves that to the last callback.
void SimplifyAICutoutViewController::finish(std::shared_ptr<gfx::Image> cutout,
                                            std::shared_ptr<gfx::Image> mask) {
    auto& ads = foundation::GADManager::shared();
    const auto unit = foundation::UnitID::pickerInterstitial();
    if (!ads.isReady(unit)) {
        if (complete)
            complete(cutout, mask);
        return;
    }
    std::weak_ptr<SimplifyAICutoutViewController> weak = weakAs<SimplifyAICutoutViewController>();
    ads.show(
        unit, sharedAs<ui::ViewController>(), true,
        [weak, cutout, mask](bool willShow) {
            auto self = weak.lock();
            if (self && !willShow && self->complete)
                self->complete(cutout, mask);
        },
        [](bool) {},
        [weak, cutout, mask](bool) {
            auto self = weak.lock();
            if (self && self->complete)
                self->complete(cutout, mask);
        });
}

void SimplifyAICutoutViewController::cancelAiCutout() {
    removeFromParent();
    // Asking for the view only if it is loaded matters: loading it here would run viewDidLoad and
    // start a cutout just to remove it.
    if (auto root = viewIfLoaded())
        root->removeFromSuperview();
}

} // namespace cutout
