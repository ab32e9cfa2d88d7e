#include <help/ToolTipsOverlayController.h>

#include <ui/View.h>

namespace help {

namespace {

const ui::View::AnimationOptions easeIn{ui::View::AnimationCurve::EaseIn};

} // namespace

ui::View& ToolTipsOverlayController::contentView() {
    if (!m_contentView)
        m_contentView = ui::make<ui::View>();
    return *m_contentView;
}

void ToolTipsOverlayController::viewDidLoad() {
    foundation::BaseController::viewDidLoad();
    auto& root = *view();
    root.setBackgroundColor(gfx::Color::grey(0, 0.7));
    setupUI();
    root.setAlpha(0);
}

void ToolTipsOverlayController::viewIsAppearing(bool animated) {
    foundation::BaseController::viewIsAppearing(animated);
    if (!m_targetView || !m_targetView->superview())
        return;
    auto& root = *view();
    const gfx::Point origin = m_targetView->superview()->convert(m_targetView->frame().origin, &root);
    contentView().setFrame({origin, m_targetView->bounds().size});
    layoutTips(origin.y, root.bounds().size.width);
}

void ToolTipsOverlayController::viewDidAppear(bool animated) {
    foundation::BaseController::viewDidAppear(animated);
    std::weak_ptr<ui::View> root = view();
    ui::View::animate(fadeDuration, 0, easeIn, [root] {
        if (auto shown = root.lock())
            shown->setAlpha(1);
    });
}

void ToolTipsOverlayController::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    foundation::BaseController::touchesBegan(touches, event);
    dismissTips();
}

void ToolTipsOverlayController::dismissTips() {
    // One close and one report, however many touches follow during the fade.
    if (m_closing)
        return;
    m_closing = true;
    std::weak_ptr<ui::View> root = view();
    std::weak_ptr<ToolTipsOverlayController> weak = sharedAs<ToolTipsOverlayController>();
    ui::View::animate(
        fadeDuration, 0, easeIn,
        [root] {
            if (auto shown = root.lock())
                shown->setAlpha(0);
        },
        [weak](bool) {
            auto self = weak.lock();
            if (!self)
                return;
            self->dismiss(false);
            if (self->finished)
                self->finished(true);
        });
}

} // namespace help
