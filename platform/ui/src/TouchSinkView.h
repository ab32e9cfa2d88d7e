#pragma once

#include <ui/View.h>

#include <functional>

namespace ui {

// A view that keeps the touches landing on it (or passed up from its
// subviews) from going further up the responder chain; `onTap`, when set,
// runs as such a touch ends. The backdrops and cards of modal screens are
// made of it, so that a tap on them is never taken for a tap elsewhere.
class TouchSinkView : public View {
public:
    std::function<void()> onTap;

    void touchesBegan(const TouchSet&, const Event&) override {}
    void touchesMoved(const TouchSet&, const Event&) override {}
    void touchesEnded(const TouchSet&, const Event&) override {
        if (onTap)
            onTap();
    }
    void touchesCancelled(const TouchSet&, const Event&) override {}
};

} // namespace ui
