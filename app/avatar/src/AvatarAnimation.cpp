/*
 * Plays an endless wipe between two images of the same subject. The model image lies at the back,
 * and the effect image lies over it in a container whose mask narrows and widens, with a thin line
 * following the mask's edge. Creation runs once and nests the views; after that, each layout pass
 * and each entry into a window restarts the loop. A restart clears the old animations, loads both
 * images again from the folder in imagesURL and adds four tracks that share one clock.
 */
#include <avatar/AvatarAnimation.h>

#include <ui/ImageView.h>
#include <ui/KeyframeAnimation.h>
#include <ui/Layer.h>
#include <ui/TimingFunction.h>
#include <ui/Transaction.h>

#include <core/FileManager.h>
#include <core/RunLoop.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace avatar {

namespace {

// The loop: hold the styled image 1 s, sweep to the model in 1.5 s, hold 1 s, sweep back in 1.5 s.
const std::vector<double> kKeyTimes{0, 0.2, 0.5, 0.7, 1};

// Gives null both for a file that can't be read and for one that can't be decoded, so the result
// can go straight to setImage.
std::shared_ptr<gfx::Image> loadImage(const std::filesystem::path& path) {
    auto bytes = core::FileManager::readFile(path);
    if (!bytes)
        return nullptr;
    // The span views the file's buffer without copying it, so bytes has to stay alive until
    // decoding is done.
    auto decoded = gfx::ImageDecoder::decode(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    return decoded ? *decoded : nullptr;
}

std::vector<ui::AnimationValue> values(std::initializer_list<double> list) {
    return {list.begin(), list.end()};
}

} // namespace

void AvatarAnimation::initialize() {
    View::initialize();
    // All six views must exist before setup(), which nests them and passes the content mode on to
    // three of them.
    m_modelEffectContainerView = ui::make<ui::View>();
    m_modelImageView = ui::make<ui::ImageView>();
    m_effectContainerView = ui::make<ui::View>();
    m_effectImageView = ui::make<ui::ImageView>();
    m_imageMaskView = ui::make<ui::View>();
    m_indicatorView = ui::make<ui::View>();
    setup();
}

void AvatarAnimation::setup() {
    // The line and the enlarged images reach past the bounds during the loop.
    setClipsToBounds(true);
    setContentMode(ui::ContentMode::ScaleAspectFit);
    addSubview(m_modelEffectContainerView);
    m_modelEffectContainerView->addSubview(m_modelImageView);
    m_modelEffectContainerView->addSubview(m_effectContainerView);
    m_effectContainerView->addSubview(m_effectImageView);
    m_modelEffectContainerView->addSubview(m_indicatorView);
    // The mask view is never added as a subview; its layer serves as a stencil, and the effect
    // image shows where that layer is opaque.
    m_effectContainerView->layer()->setMask(m_imageMaskView->layer());
    // With the anchor at the top left, a change of width moves the right edge alone. A centred
    // anchor would shrink the mask from both sides and part it from the line.
    m_imageMaskView->layer()->setAnchorPoint({0, 0});
    m_imageMaskView->setBackgroundColor(gfx::Color::white());
    m_indicatorView->setBackgroundColor(gfx::Color::white());
}

ui::ContentMode AvatarAnimation::contentMode() const {
    // The setter gives both image views the same mode, so either one could answer.
    return m_effectImageView->contentMode();
}

void AvatarAnimation::setContentMode(ui::ContentMode mode) {
    m_effectImageView->setContentMode(mode);
    m_modelImageView->setContentMode(mode);
    m_imageMaskView->setContentMode(mode);
}

void AvatarAnimation::layoutSubviews() {
    View::layoutSubviews();
    // Frames are set without implicit animations, which would otherwise drift alongside the loop.
    ui::Transaction::withoutActions([&] {
        const gfx::Rect whole = bounds();
        for (const auto& view : {m_modelEffectContainerView, m_effectContainerView, m_imageMaskView})
            view->setFrame(whole);
        m_effectImageView->setFrame(whole);
        m_modelImageView->setFrame(whole);
        m_indicatorView->setFrame({-kLineWidth / 2, 0, kLineWidth, whole.height()});
    });
    // The key values are computed from the width, so a new size needs new tracks.
    startAnimation();
}

void AvatarAnimation::didMoveToWindow() {
    View::didMoveToWindow();
    // This also runs when the view leaves a window; there is nothing to start then.
    if (window())
        startAnimation();
}

void AvatarAnimation::startAnimation() {
    // Stopping first also hides the line, which stays hidden when there is no image folder.
    stopAnimation();
    if (!imagesURL) {
        m_modelImageView->setImage(nullptr);
        m_effectImageView->setImage(nullptr);
        return;
    }
    m_modelImageView->setImage(loadImage(*imagesURL / "model.webp"));
    m_effectImageView->setImage(loadImage(*imagesURL / "effect.webp"));
    addAnimations();
}

void AvatarAnimation::stopAnimation() {
    for (const auto& view : {m_indicatorView, m_imageMaskView, std::shared_ptr<ui::View>(m_effectImageView),
                             std::shared_ptr<ui::View>(m_modelImageView)})
        view->layer()->removeAllAnimations();
    m_indicatorView->setHidden(true);
}

void AvatarAnimation::addAnimations() {
    const double W = bounds().width();
    const double w = m_indicatorView->bounds().width();
    // The end points lie half a line outside the view, so the line is out of sight during the
    // holds. For a width of 300 and a line of 4 they are 302 and -2.
    const double right = W + w / 2;
    const double left = -w / 2;

    struct Track {
        ui::View* view;
        const char* keyPath;
        std::vector<ui::AnimationValue> values;
    };
    // Each track needs five values, one per key time, and ends on its first so the loop repeats
    // without a jump. Line position and mask width use the same numbers, which keeps the line on
    // the mask's edge. The two scales run in opposite directions.
    const Track tracks[] = {
        {m_indicatorView.get(), "position.x", values({right, right, left, left, right})},
        {m_imageMaskView.get(), "bounds.size.width", values({right, right, left, left, right})},
        {m_effectImageView.get(), "transform.scale", values({1, 1, scale, scale, 1})},
        {m_modelImageView.get(), "transform.scale", values({scale, scale, 1, 1, scale})},
    };
    for (const Track& track : tracks) {
        ui::KeyframeAnimation animation(track.keyPath);
        animation.setValues(track.values);
        animation.setKeyTimes(kKeyTimes);
        configure(animation);
        track.view->layer()->addAnimation(animation, track.keyPath);
    }
    m_indicatorView->setHidden(false);
}

void AvatarAnimation::configure(ui::Animation& animation) {
    animation.setDuration(kDuration);
    animation.setRepeatCount(ui::Animation::infinity);
    if (auto* keyframes = dynamic_cast<ui::KeyframeAnimation*>(&animation)) {
        // Four curves serve the four intervals between five key times. The holds are linear, which
        // shows nothing because their values don't change; the sweeps ease in and out.
        const ui::TimingFunction sweep{0.8, 0, 0.2, 1};
        keyframes->setTimingFunctions(
            {ui::TimingFunction::linear(), sweep, ui::TimingFunction::linear(), sweep});
    }
    animation.setRemovedOnCompletion(false);
    // Views given the same reference time run in phase; without one, the loop begins at the
    // present moment.
    animation.setBeginTime(referenceTime.value_or(core::RunLoop::main().now()));
}

} // namespace avatar
