#pragma once

#include <home/NetworkAnimationView.h>

#include <memory>

namespace avatar {
class AvatarAnimation;
}

namespace home {

// A cover package holding a before-and-after sample (an "images" folder with the model and effect
// images), played by the sample view filling the view (aspect fill). Its timing follows the sample
// view's own referenceTime, which the host sets. Main thread only.
class CoreNetworkAnimationView : public NetworkAnimationView {
public:
    using NetworkAnimationView::NetworkAnimationView;

    const std::shared_ptr<avatar::AvatarAnimation>& animationView() const { return m_animationView; }

    // Hides the view and stops the sample.
    void hideAnimation() override;
    // Shows the view and starts the sample over `folder`'s "images".
    void showAnimation(const std::filesystem::path& folder) override;

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<avatar::AvatarAnimation> m_animationView;
};

} // namespace home
