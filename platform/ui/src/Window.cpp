#include <ui/Application.h>
#include <ui/KeyboardNotifications.h>
#include <ui/Layer.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

#include "LayerRenderer.h"
#include "TouchDispatcher.h"

#include <core/NotificationCenter.h>
#include <core/RunLoop.h>

#include <algorithm>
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
    if (m_keyboardDidTimer)
        loop.cancelScheduled(m_keyboardDidTimer);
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
    ++m_pictureChanges;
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
    updateKeyboard();
}

void Window::viewLeavingWindow(View& view) {
    if (auto* responder = dynamic_cast<View*>(firstResponder())) {
        if (responder->isDescendant(view)) {
            m_firstResponder.reset();
            updateKeyboard();
        }
    }
    m_touches->cancelTouches(&view);
}

// ---- Simulated keyboard ------------------------------------------------------

gfx::Rect Window::keyboardFrame() const {
    gfx::Rect b = bounds();
    return {b.minX(), b.maxY() - m_keyboardHeight, b.width(), m_keyboardHeight};
}

void Window::setKeyboardHeight(double height) {
    height = std::max(0.0, height);
    if (height == m_keyboardHeight)
        return;
    gfx::Rect before = keyboardFrame();
    m_keyboardHeight = height;
    if (m_keyboardVisible) {
        m_needsRender = true;
        KeyboardInfo info{before, keyboardFrame(), keyboardAnimationDuration, AnimationCurve::EaseInOut};
        auto& center = core::NotificationCenter::defaultCenter();
        center.post(keyboardWillShowNotification, info.userInfo());
        postKeyboardDid(true, info);
    }
}

void Window::updateKeyboard() {
    if (m_responderHandOver > 0)
        return;
    Responder* responder = firstResponder();
    bool wanted = responder && responder->isTextInput();
    if (wanted == m_keyboardVisible)
        return;
    m_keyboardVisible = wanted;
    m_needsRender = true;
    gfx::Rect shown = keyboardFrame();
    gfx::Rect hidden = shown.offsetBy(0, shown.height());
    KeyboardInfo info{wanted ? hidden : shown, wanted ? shown : hidden, keyboardAnimationDuration,
                      AnimationCurve::EaseInOut};
    auto keepAlive = weak_from_this().lock(); // observers may drop the last owner
    core::NotificationCenter::defaultCenter().post(
        wanted ? keyboardWillShowNotification : keyboardWillHideNotification, info.userInfo());
    postKeyboardDid(wanted, info);
}

// Posts the "did" notification once the keyboard's animation is over; a
// newer change replaces a pending one.
void Window::postKeyboardDid(bool show, const KeyboardInfo& info) {
    auto& loop = core::RunLoop::main();
    if (m_keyboardDidTimer)
        loop.cancelScheduled(m_keyboardDidTimer);
    auto weak = std::weak_ptr<Window>(std::static_pointer_cast<Window>(weak_from_this().lock()));
    m_keyboardDidTimer = loop.schedule(loop.now() + keyboardAnimationDuration, [weak, show, info] {
        auto window = weak.lock();
        if (!window)
            return;
        window->m_keyboardDidTimer = 0;
        core::NotificationCenter::defaultCenter().post(
            show ? keyboardDidShowNotification : keyboardDidHideNotification, info.userInfo());
    });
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

void Window::sendKeyCommand(KeyCommand command) {
    if (auto* responder = firstResponder())
        responder->handleKeyCommand(command);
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
