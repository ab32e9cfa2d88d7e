#pragma once

#include <media/AnimationView.h>

#include <ui/View.h>

#include <memory>

namespace foundation {

// A view that carries one vector-animation player view, keeps it its own size, plays it while visible
// and stops it while hidden. Only subclasses are made: each one loads its own animation. setupUI() runs
// once, from initialize() (so through ui::make), after the player view exists; an override does not call
// the base version but repeats its steps (installAnimationView()) before loading its animation. Main
// thread only.
class AnimationView : public ui::View {
public:
    using ui::View::View;

    // The player view: made with the view, never replaced, never null. Owners start it through here.
    const std::shared_ptr<media::AnimationView>& animationView() const { return m_animationView; }

    // Plays the player; `completion` receives its finished flag.
    virtual void play(media::AnimationView::Completion completion = {});
    virtual void stop();

protected:
    void initialize() override;
    virtual void setupUI();
    // The base set-up: adds the player view, lets it wait while the app is inactive and continue where it
    // was on return, and gives it the view's size at the origin.
    void installAnimationView();

    void layoutSubviews() override;
    // A hidden view stops its player; a visible one plays it (every set, whether or not it changed).
    void didSetHidden(bool hidden) override;

private:
    std::shared_ptr<media::AnimationView> m_animationView;
};

} // namespace foundation
