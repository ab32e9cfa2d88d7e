#pragma once

#include <foundation/BaseController.h>

#include <functional>
#include <memory>

namespace help {

// The frame of the cutout screen's one-time tool tips: a full-screen dimming that fades in, a still copy
// of a tool panel laid over the real one (the anchor), and tips pointing at it. The first touch that
// reaches the dimming fades the overlay out, closes it and reports finished(true) once; later touches are
// ignored. The cutout screen presents it in the custom style, without animation, so it shows beneath.
// Main thread only.
class ToolTipsOverlayController : public foundation::BaseController {
public:
    using foundation::BaseController::BaseController;

    static constexpr double fadeDuration = 0.1;

    // The view whose frame the copy takes; without one in a view tree only the dimming shows.
    const std::shared_ptr<ui::View>& targetView() const { return m_targetView; }
    void setTargetView(std::shared_ptr<ui::View> view) { m_targetView = std::move(view); }
    // Called with true once the overlay has closed itself.
    std::function<void(bool)> finished;

    // Holds the panel copy; takes the anchor's frame.
    ui::View& contentView();

    // Fades the overlay out, closes it and reports; only the first call does anything.
    void dismissTips();

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;

protected:
    void viewDidLoad() override;
    void viewIsAppearing(bool animated) override;
    void viewDidAppear(bool animated) override;

    // Builds and adds the tips and the copy.
    virtual void setupUI() = 0;
    // Places them, `top` being the anchor's top and `width` the overlay's width.
    virtual void layoutTips(double top, double width) = 0;

private:
    std::shared_ptr<ui::View> m_targetView;
    std::shared_ptr<ui::View> m_contentView;
    bool m_closing{false};
};

} // namespace help
