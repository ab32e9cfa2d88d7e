#pragma once

#include <ui/GestureRecognizer.h>

#include <deque>

namespace ui {

// Recognises a drag (continuous): begins once the centroid of between the
// minimum and maximum number of fingers has moved beyond a small distance,
// changes as they move, ends when fewer than the minimum remain. Fingers
// joining or leaving do not make the translation jump.
class PanGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;

    int minimumNumberOfTouches() const { return m_minimumTouches; }
    void setMinimumNumberOfTouches(int touches) { m_minimumTouches = touches < 1 ? 1 : touches; }
    int maximumNumberOfTouches() const { return m_maximumTouches; }
    void setMaximumNumberOfTouches(int touches) { m_maximumTouches = touches; }

    // Movement since the touches went down (or since setTranslation), as a
    // vector in `view`'s space (window for null).
    gfx::Point translation(const View* view) const;
    void setTranslation(gfx::Point translation, const View* view);
    // Points per second over the last tenth of a second, in `view`'s space.
    gfx::Point velocity(const View* view) const;

    // Distance (points) the fingers move before the pan begins.
    static constexpr double hysteresis = 10.0;

protected:
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    void rebase(const TouchSet& remaining);
    void record(double time);

    int m_minimumTouches{1};
    int m_maximumTouches{1 << 20};
    gfx::Point m_translation; // window space
    gfx::Point m_lastCentroid;
    struct Sample {
        double time;
        gfx::Point translation;
    };
    std::deque<Sample> m_samples;
};

} // namespace ui
