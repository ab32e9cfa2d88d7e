/*
 * Shows a still, highlighted or animated image through the layer's contents. Changes to image,
 * highlight, tint, traits or superview end in updateContents, which asks displayedImage what to
 * show, picks the variant for the appearance and tints templates. While animating, a display link
 * calls animationTick, which derives the frame from elapsed time and updates the layer only when
 * that frame changes.
 */
#include <ui/ImageView.h>

#include <ui/DisplayLink.h>
#include <ui/ImageAssets.h>
#include <ui/Layer.h>

#include <core/RunLoop.h>

#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageRenderer.h>

#include <cmath>

namespace ui {

namespace {

// The image's alpha filled with `color`, at the image's size and scale.
std::shared_ptr<gfx::Image> tinted(const gfx::Image& image, const gfx::Color& color) {
    gfx::Size size = image.size();
    gfx::ImageRenderer renderer(size, image.scale());
    auto result = renderer.image([&](gfx::Context& context) {
        gfx::Rect rect{{0, 0}, size};
        context.drawImage(image, rect);
        // SourceIn keeps the colour only where the image has already put alpha, so the image must
        // be drawn first.
        context.setBlendMode(gfx::BlendMode::SourceIn);
        context.setFillColor(color);
        context.fillRect(rect);
    });
    return result ? result : nullptr;
}

} // namespace

ImageView::ImageView(std::shared_ptr<gfx::Image> image, std::shared_ptr<gfx::Image> highlightedImage)
    : m_image(std::move(image)), m_highlightedImage(std::move(highlightedImage)) {}

ImageView::~ImageView() {
    // The link's timer keeps the link alive, so dropping the pointer alone would leave it ticking
    // after the view is gone.
    if (m_animationLink)
        m_animationLink->invalidate();
}

void ImageView::initialize() {
    View::initialize();
    setUserInteractionEnabled(false);
    if (m_image)
        setFrame({frame().origin, m_image->size()});
    updateContents();
}

void ImageView::setImage(std::shared_ptr<gfx::Image> image) {
    if (image != m_image) {
        m_image = std::move(image);
        updateContents();
        invalidateIntrinsicContentSize();
    }
    // Runs even when the same image is set again, unlike the update above.
    didSetImage();
}

void ImageView::setHighlightedImage(std::shared_ptr<gfx::Image> image) {
    m_highlightedImage = std::move(image);
    updateContents();
}

void ImageView::setHighlighted(bool highlighted) {
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    updateContents();
}

void ImageView::setAnimationImages(std::vector<std::shared_ptr<gfx::Image>> images) {
    // Null entries are removed so that a frame index always leads to an image.
    std::erase(images, nullptr);
    m_animationImages = std::move(images);
    if (m_animationImages.empty())
        stopAnimating();
    else
        updateContents();
}

void ImageView::startAnimating() {
    if (m_animationImages.empty() || isAnimating())
        return;
    m_animationStart = core::RunLoop::main().now();
    m_animationFrame = 0;
    // A strong pointer here would form a cycle, with the view holding the link and the link's
    // callback holding the view.
    std::weak_ptr<ImageView> weak = weakAs<ImageView>();
    m_animationLink = DisplayLink::create([weak](DisplayLink&) {
        if (auto self = weak.lock())
            self->animationTick();
    });
    updateContents();
}

void ImageView::stopAnimating() {
    if (!m_animationLink)
        return;
    m_animationLink->invalidate();
    // Cleared before the update, because displayedImage would otherwise still choose an animation
    // frame.
    m_animationLink.reset();
    updateContents();
}

bool ImageView::isAnimating() const {
    return m_animationLink != nullptr;
}

void ImageView::animationTick() {
    const std::size_t count = m_animationImages.size();
    // Without a set duration the images run at 30 per second, so 15 images take half a second.
    const double duration = m_animationDuration > 0 ? m_animationDuration : double(count) / 30.0;
    // Clock times are sums of steps: allow for their rounding at frame edges.
    constexpr double slack = 1e-9;
    const double elapsed = core::RunLoop::main().now() - m_animationStart + slack;
    // The empty case must leave before the division and remainder below. With a duration of 2 and
    // 3 repeats, the animation stops at 6 seconds.
    if (count == 0 || (m_animationRepeatCount > 0 && elapsed >= duration * m_animationRepeatCount)) {
        stopAnimating();
        return;
    }
    // With 4 images over 2 seconds, 1.5 seconds gives frame 3, and 2.5 seconds gives 5, which
    // wraps to frame 1.
    const auto frame = std::size_t(std::floor(elapsed / duration * double(count))) % count;
    if (frame != m_animationFrame) {
        m_animationFrame = frame;
        updateContents();
    }
}

std::shared_ptr<gfx::Image> ImageView::displayedImage() const {
    // The index is checked because a shorter list may have been set since the last tick.
    if (isAnimating() && m_animationFrame < m_animationImages.size())
        return m_animationImages[m_animationFrame];
    if (m_highlighted && m_highlightedImage)
        return m_highlightedImage;
    return m_image;
}

void ImageView::updateContents() {
    // An asset image is shown in its variant for this view's appearance.
    auto image = ImageAssets::variantFor(displayedImage(), traitCollection());
    if (!image || image->renderingMode() != gfx::Image::RenderingMode::AlwaysTemplate) {
        layer()->setContents(image);
        return;
    }
    gfx::Color tint = tintColor();
    // The tinted copy is kept until the source image or the colour changes, so repeated updates do
    // not render it again.
    if (image != m_tintedSource || !(tint == m_tintedColor)) {
        m_tintedSource = image;
        m_tintedColor = tint;
        m_tinted = tinted(*image, tint);
    }
    layer()->setContents(m_tinted);
}

gfx::Size ImageView::sizeThatFits(gfx::Size) const {
    auto image = displayedImage();
    return image ? image->size() : gfx::Size{0, 0};
}

gfx::Size ImageView::intrinsicContentSize() const {
    auto image = displayedImage();
    // Without an image there is no natural size, which layout must be able to tell from a size of
    // zero.
    return image ? image->size() : gfx::Size{noIntrinsicMetric, noIntrinsicMetric};
}

void ImageView::tintColorDidChange() {
    View::tintColorDidChange();
    updateContents();
}

void ImageView::traitCollectionDidChange(const TraitCollection& previous) {
    View::traitCollectionDidChange(previous);
    updateContents();
}

void ImageView::didMoveToSuperview() {
    View::didMoveToSuperview();
    // The inherited tint may differ under the new superview.
    updateContents();
}

} // namespace ui
