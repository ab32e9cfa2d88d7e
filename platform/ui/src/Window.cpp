#include <ui/Application.h>
#include <ui/Layer.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

#include "LayerRenderer.h"
#include "TouchDispatcher.h"

#include <core/RunLoop.h>

#include <vector>

namespace ui {

Window::Window(const gfx::Rect& frame, double scale)
    : View(frame), m_scale(scale > 0 ? scale : 1.0), m_touches(std::make_unique<TouchDispatcher>(*this)) {}

Window::~Window() {
    auto& loop = core::RunLoop::main();
    if (m_layoutObserver)
        loop.removeObserver(m_layoutObserver);
    if (m_displayObserver)
        loop.removeObserver(m_displayObserver);
}

void Window::initialize() {
    View::initialize();
    std::weak_ptr<Window> weak = sharedAs<Window>();
    auto& loop = core::RunLoop::main();
    m_layoutObserver = loop.addObserver(core::TurnPhase::Layout, [weak] {
        if (auto window = weak.lock())
            window->layoutIfNeeded();
    });
    Application::shared().addWindow(sharedAs<Window>());
    m_displayObserver = loop.addObserver(core::TurnPhase::Display, [weak] {
        auto window = weak.lock();
        if (window && window->onDisplay && window->needsRender())
            window->onDisplay(*window);
    });
}

void Window::setScale(double scale) {
    if (scale <= 0 || scale == m_scale)
        return;
    std::vector<std::pair<std::shared_ptr<View>, TraitCollection>> before;
    // Every view's display scale changes with the window's.
    std::function<void(View&)> collect = [&](View& view) {
        before.emplace_back(view.sharedAs<View>(), view.traitCollection());
        for (auto& subview : view.subviews())
            collect(*subview);
    };
    collect(*this);
    m_scale = scale;
    m_needsRender = true;
    for (auto& [view, previous] : before)
        view->applyTraitChange(previous);
}

void Window::setSafeAreaInsets(const gfx::EdgeInsets& insets) {
    if (m_safeAreaInsets == insets)
        return;
    m_safeAreaInsets = insets;
    std::function<void(View&)> mark = [&](View& view) {
        view.setNeedsLayout();
        for (auto& subview : view.subviews())
            mark(*subview);
    };
    mark(*this);
}

void Window::setRootView(std::shared_ptr<View> view) {
    if (m_rootView == view)
        return;
    if (m_rootView)
        m_rootView->removeFromSuperview();
    m_rootView = std::move(view);
    if (m_rootView) {
        m_rootView->setFrame(bounds());
        addSubview(m_rootView);
    }
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    if (m_rootViewController == controller)
        return;
    auto self = sharedAs<Window>();
    auto old = m_rootViewController;
    if (old && old->presentedViewController())
        old->dismiss(false);
    if (old)
        old->beginAppearanceTransition(false, false);
    if (controller)
        controller->beginAppearanceTransition(true, false);
    m_rootViewController = controller;
    setRootView(controller ? controller->view() : nullptr);
    layoutIfNeeded();
    if (old)
        old->endAppearanceTransition();
    if (controller)
        controller->endAppearanceTransition();
}

void Window::layoutSubviews() {
    if (m_rootView && m_rootView->superview() == this)
        m_rootView->setFrame(bounds());
}

void Window::makeKeyAndVisible() {
    setHidden(false);
    Application::shared().setKeyWindow(sharedAs<Window>());
}

bool Window::isKeyWindow() const {
    return Application::shared().keyWindow().get() == this;
}

void Window::setSystemUserInterfaceStyle(gfx::UserInterfaceStyle style) {
    if (m_systemStyle == style)
        return;
    std::vector<std::pair<std::shared_ptr<View>, TraitCollection>> before;
    std::function<void(View&)> collect = [&](View& view) {
        before.emplace_back(view.sharedAs<View>(), view.traitCollection());
        for (auto& subview : view.subviews())
            collect(*subview);
    };
    collect(*this);
    m_systemStyle = style;
    for (auto& [view, previous] : before) {
        if (view->traitCollection() != previous)
            view->applyTraitChange(previous);
    }
}

Responder* Window::firstResponder() const {
    return dynamic_cast<Responder*>(m_firstResponder.lock().get());
}

void Window::setFirstResponder(Responder* responder) {
    if (responder)
        m_firstResponder = responder->shared_from_this();
    else
        m_firstResponder.reset();
}

void Window::viewLeavingWindow(View& view) {
    if (auto* responder = dynamic_cast<View*>(firstResponder())) {
        if (responder->isDescendant(view))
            m_firstResponder.reset();
    }
    m_touches->cancelTouches(&view);
}

void Window::sendTouches(double timestamp, std::span<const TouchInput> touches) {
    auto self = sharedAs<Window>();
    std::vector<TouchDispatcher::Input> inputs;
    inputs.reserve(touches.size());
    for (const auto& touch : touches)
        inputs.push_back({touch.identifier, touch.phase, touch.location});
    m_touches->handle(timestamp, inputs);
}

void Window::sendScroll(gfx::Point location, gfx::Point delta) {
    auto self = sharedAs<Window>();
    if (View* view = hitTest(location, nullptr))
        view->scrollWheel(delta);
}

void Window::insertText(std::string_view text) {
    if (auto* responder = firstResponder())
        responder->insertText(text);
}

void Window::deleteBackward() {
    if (auto* responder = firstResponder())
        responder->deleteBackward();
}

std::shared_ptr<gfx::Image> Window::render() {
    m_needsRender = false;
    return LayerRenderer::renderToImage(*layer(), m_scale, core::RunLoop::main().now());
}

bool Window::needsRender() const {
    return m_needsRender || layer()->hasRunningAnimations(core::RunLoop::main().now());
}

Responder* Window::nextResponder() const {
    return &Application::shared();
}

} // namespace ui
