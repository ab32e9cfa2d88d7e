#pragma once

#include <ui/View.h>

#include <core/NotificationCenter.h>

#include <memory>

namespace ui {
class DisplayLink;
class GradientLayer;
} // namespace ui

namespace foundation {

class LoopImageView;

// An endless strip of one picture drifting slowly to the right (100 points a second, advanced once per
// screen frame), fading at its bottom edge into the page background ("Background3"). The drift pauses
// while the application is not active and resumes where it stopped. The picture is given through
// imageView()->setImage(). Main thread only.
class InfiniteScrollingImageView : public ui::View {
public:
    using ui::View::View;
    ~InfiniteScrollingImageView() override;

    static constexpr double kDriftSpeed = 100; // points per second
    static constexpr double kFadeHeight = 62;

    const std::shared_ptr<LoopImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<ui::View>& gradientView() const { return m_gradientView; }
    const std::shared_ptr<ui::GradientLayer>& gradientLayer() const { return m_gradientLayer; }
    const std::shared_ptr<ui::DisplayLink>& displayLink() const { return m_displayLink; }
    // True while the application is inactive.
    bool isStop() const { return m_isStop; }

    // Builds the strip, the fade and the frame link and starts watching the application's state; runs
    // once, on creation.
    virtual void setupStrip();
    // One frame of drift lasting `seconds`: moves the row, keeping its phase when it passes a tile.
    virtual void scrollStep(double seconds);

    void applicationDidBecomeActiveNotification();
    void applicationWillResignActiveNotification();

protected:
    void initialize() override;
    void layoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    void updateFadeColors();

    std::shared_ptr<ui::DisplayLink> m_displayLink;
    std::shared_ptr<LoopImageView> m_imageView;
    std::shared_ptr<ui::View> m_gradientView;
    std::shared_ptr<ui::GradientLayer> m_gradientLayer;
    bool m_isStop{false};
    core::NotificationCenter::Token m_becomeActiveToken;
    core::NotificationCenter::Token m_resignActiveToken;
};

} // namespace foundation
