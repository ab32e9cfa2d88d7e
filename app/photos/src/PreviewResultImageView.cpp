/*
 * Shows one result image and loads it from a URL, retrying after a delay when no image arrives.
 * loadImage starts a series of attempts, and an attempt either succeeds, schedules the next one or
 * ends as failed once the tries run out. Status changes pass through setStatus, which tells the
 * listener and then brings the image, the reload mark and the loading animation in line. Set url
 * and tryCount before calling loadImage, as the attempts read both.
 */
#include <photos/PreviewResultImageView.h>

#include <help/DoubleBallLoadingView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ImageViewLoading.h>

#include <ui/ImageAssets.h>
#include <ui/ImageView.h>

#include <core/DispatchQueue.h>

#include <gfx/Color.h>

namespace photos {

void PreviewResultImageView::setupUI() {
    XibView::setupUI();
    setup();
}

void PreviewResultImageView::setup() {
    setBackgroundColor(
        foundation::ColorUtilities::dynamic(foundation::ColorUtilities::black1(), gfx::Color::grey(0.92)));
    m_imageView = ui::make<ui::ImageView>();
    m_imageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_imageView->setClipsToBounds(true);
    addSubview(m_imageView);
    // Added after the image view, so the mark and the animation lie on top of it.
    m_tryImageView = ui::make<ui::ImageView>(ui::ImageAssets::named("ai_ic_reload"));
    m_tryImageView->setBounds({0, 0, kMarkSide, kMarkSide});
    m_tryImageView->setHidden(true);
    addSubview(m_tryImageView);
    m_loadingAnimationView = ui::make<help::DoubleBallLoadingView>(gfx::Rect{0, 0, kMarkSide, kMarkSide});
    addSubview(m_loadingAnimationView);
}

void PreviewResultImageView::layoutSubviews() {
    XibView::layoutSubviews();
    const gfx::Rect area = bounds();
    m_imageView->setFrame(area);
    m_tryImageView->setCenter(area.center());
    m_loadingAnimationView->setCenter(area.center());
}

void PreviewResultImageView::traitCollectionDidChange(const ui::TraitCollection& previous) {
    XibView::traitCollectionDidChange(previous);
    updateImage();
}

void PreviewResultImageView::setStatus(ResultImageStatus status) {
    if (status == m_status)
        return;
    // Stored before the callback runs, so a listener that asks for the status gets the new one.
    m_status = status;
    if (statusDidChanged)
        statusDidChanged(status);
    updateUI();
}

void PreviewResultImageView::updateUI() {
    updateImage();
    m_tryImageView->setHidden(m_status != ResultImageStatus::failed);
    // The animation view plays while shown and stops while hidden.
    m_loadingAnimationView->setHidden(m_status != ResultImageStatus::loading);
}

void PreviewResultImageView::updateImage() {
    m_imageView->setImage(image ? image : placeholder);
}

void PreviewResultImageView::loadImage() {
    // A new number makes a retry still pending from an earlier load give up.
    attempt(++m_series);
}

void PreviewResultImageView::attempt(std::uint64_t series) {
    m_waitingToRetry = false;
    // tryCount goes down before each retry: 10 allows ten requests, and the eleventh call finds 0
    // and fails.
    if (!url || tryCount <= 0) {
        m_imageView->setImage(placeholder);
        setStatus(ResultImageStatus::failed);
        return;
    }
    setStatus(ResultImageStatus::loading);
    // Neither the request nor the retry timer keeps the view alive.
    auto weak = weakAs<PreviewResultImageView>();
    foundation::setImage(*m_imageView, *url, placeholder,
                         [weak, series](const net::ImageLoader::Result& result) {
                             auto view = weak.lock();
                             if (!view)
                                 return;
                             view->image = result.image;
                             if (result.image) {
                                 view->setStatus(ResultImageStatus::succeeded);
                                 return;
                             }
                             // Changes something only if another status was set from outside
                             // during the request.
                             view->setStatus(ResultImageStatus::loading);
                             view->m_waitingToRetry = true;
                             core::DispatchQueue::main().asyncAfter(kRetryDelay, [weak, series] {
                                 auto again = weak.lock();
                                 if (!again || again->m_series != series)
                                     return;
                                 again->tryCount -= 1;
                                 again->attempt(series);
                             });
                         });
}

} // namespace photos
