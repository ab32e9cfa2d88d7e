#pragma once

#include <home/NetworkAnimationView.h>

#include <cstdint>
#include <memory>

namespace media {
class AnimationPlayer;
class AnimationView;
} // namespace media

namespace home {

// A cover package holding a vector animation ("data.json" with its "images" folder), played in a loop
// filling the view (aspect fill). With a reference time the cover starts at the phase it would have
// reached had it been looping since then, so the covers of one list move in step. Main thread only.
class VectorNetworkAnimationView : public NetworkAnimationView {
public:
    using NetworkAnimationView::NetworkAnimationView;
    ~VectorNetworkAnimationView() override;

    const std::shared_ptr<media::AnimationView>& animationView() const { return m_animationView; }

    // Hides the view and empties its player.
    void hideAnimation() override;
    // Plays `folder`'s "data.json"; a folder without a loadable one hides the view like hideAnimation().
    void showAnimation(const std::filesystem::path& folder) override;

protected:
    void initialize() override;
    void layoutSubviews() override;
    // Makes the player, at construction.
    virtual void setupUI();

private:
    void stopObserving();

    std::shared_ptr<media::AnimationView> m_animationView;
    // The animation shown, whose refusal by the worker hides the cover.
    std::weak_ptr<media::AnimationPlayer> m_observed;
    std::uint64_t m_refusalToken{0};
};

} // namespace home
