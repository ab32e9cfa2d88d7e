#pragma once

#include <ui/ModalPresentationStyle.h>

#include <cstddef>
#include <functional>
#include <memory>

namespace ui {

class View;
class ViewController;
class ViewControllerAnimatedTransitioning;
class ViewControllerInteractiveTransitioning;
class ViewControllerTransitionContext;

// Modal presentation: ViewController::present and dismiss, and the state of one presentation, kept by
// the presented controller for as long as it is presented. Main thread.
class ModalPresentation {
public:
    static void present(ViewController& from, std::shared_ptr<ViewController> controller, bool animated,
                        std::function<void()> completion);
    static void dismiss(ViewController& from, bool animated, std::function<void()> completion);

private:
    // Ends the presentation transition of `presented`: done, or cancelled (everything as before).
    static void finishPresenting(ViewController& presented, bool completed);
    // Ends the dismissal transition: done (the presentation is over), or cancelled (it stays).
    static void finishDismissing(const std::shared_ptr<ViewController>& presented,
                                 const std::shared_ptr<ViewController>& presenter, bool covers,
                                 bool completed);
    // Takes the presenter's view out of the window, remembering where it was.
    void removePresenterView(ViewController& presenter);
    bool covers() const { return m_style == ModalPresentationStyle::FullScreen; }

    ModalPresentationStyle m_style{ModalPresentationStyle::FullScreen};
    // Where the presenter's view was before a full-screen presentation took it out of the window.
    std::weak_ptr<View> m_presenterSuperview;
    std::size_t m_presenterIndex{0};
    bool m_presenterRemoved{false};
    // The transition under way, if any.
    std::shared_ptr<ViewControllerAnimatedTransitioning> m_animator;
    std::shared_ptr<ViewControllerInteractiveTransitioning> m_interaction;
    std::shared_ptr<ViewControllerTransitionContext> m_context;
};

} // namespace ui
