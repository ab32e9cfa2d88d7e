#pragma once

#include <ui/ContentMode.h>
#include <ui/View.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace ui {
class Animation;
class ImageView;
} // namespace ui

namespace avatar {

// The before-and-after sample of an avatar style: the model photo and the styled result in one frame,
// with a white line sweeping across that shows the styled image left of it and the model right of it,
// the hidden image zooming up while the revealed one settles, looping every 5 seconds. Samples given the
// same referenceTime run in step however late each starts. The loop restarts on every layout pass, on
// moving to a window and on startAnimation(). Create with ui::make<AvatarAnimation>(frame); main thread
// only.
class AvatarAnimation : public ui::View {
public:
    using ui::View::View;

    static constexpr double kDuration = 5;
    static constexpr double kLineWidth = 2;

    // Run-loop clock time at which the loop begins; none: when it starts.
    std::optional<double> referenceTime;
    // The zoom of the image being hidden.
    double scale{1.2};
    // The folder that holds "model.webp" and "effect.webp".
    std::optional<std::filesystem::path> imagesURL;

    // (Re)starts the loop from imagesURL: without it, no images and no line.
    virtual void startAnimation();
    // Removes the animations and hides the line.
    virtual void stopAnimation();

    // The effect image's mode; setting it sets the model's and the mask's too.
    ui::ContentMode contentMode() const;
    void setContentMode(ui::ContentMode mode);

    const std::shared_ptr<ui::View>& modelEffectContainerView() const { return m_modelEffectContainerView; }
    const std::shared_ptr<ui::ImageView>& modelImageView() const { return m_modelImageView; }
    const std::shared_ptr<ui::View>& effectContainerView() const { return m_effectContainerView; }
    const std::shared_ptr<ui::ImageView>& effectImageView() const { return m_effectImageView; }
    // Masks effectContainerView (through its layer); anchored at its left edge.
    const std::shared_ptr<ui::View>& imageMaskView() const { return m_imageMaskView; }
    const std::shared_ptr<ui::View>& indicatorView() const { return m_indicatorView; }

protected:
    void initialize() override;
    void layoutSubviews() override;
    void didMoveToWindow() override;

    virtual void setup();
    virtual void addAnimations();
    // Timing shared by every animation of the loop.
    virtual void configure(ui::Animation& animation);

private:
    std::shared_ptr<ui::View> m_modelEffectContainerView;
    std::shared_ptr<ui::ImageView> m_modelImageView;
    std::shared_ptr<ui::View> m_effectContainerView;
    std::shared_ptr<ui::ImageView> m_effectImageView;
    std::shared_ptr<ui::View> m_imageMaskView;
    std::shared_ptr<ui::View> m_indicatorView;
};

} // namespace avatar
