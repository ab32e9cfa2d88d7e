#pragma once

#include <ui/View.h>

namespace help {

// A translucent dot in the app's main colour that pulses between 80 % and full size while visible; a
// highlight that draws the eye to a control beneath it, which still gets the touches. Main thread only.
class BreatheAnimationView : public ui::View {
public:
    using ui::View::View;

    // Starts the pulse unless it runs already.
    virtual void startAnimation();

protected:
    void initialize() override;
    virtual void setupUI();
    void layoutSubviews() override;
    // Hiding removes the pulse; showing starts it again from its smallest size.
    void didSetHidden(bool hidden) override;
};

} // namespace help
