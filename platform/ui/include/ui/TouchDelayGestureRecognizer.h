#pragma once

#include <ui/GestureRecognizer.h>

#include <core/Forward.h>

namespace ui {

// Holds touches back from the views under it for a short delay, so that a
// recogniser of a containing view (a scroll view's pan) can claim a drag
// before the content sees it. It never recognises: it fails once the delay
// has passed or the fingers lift, which releases the held touches (a quick
// tap then reaches the content as began + ended at once). If another
// recogniser claims the touches first, the content never hears of them.
class TouchDelayGestureRecognizer : public GestureRecognizer {
public:
    explicit TouchDelayGestureRecognizer(double delay = 0.15);
    ~TouchDelayGestureRecognizer() override;

    double delay() const { return m_delay; }
    void setDelay(double seconds) { m_delay = seconds; }

    bool canPrevent(const GestureRecognizer&) const override { return false; }

protected:
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    void stopTimer();

    double m_delay;
    std::shared_ptr<core::Timer> m_timer;
};

} // namespace ui
