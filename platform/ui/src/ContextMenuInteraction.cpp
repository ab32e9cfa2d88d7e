/*
 * Opens a context menu on a long press. gestureRecognizerShouldBegin asks the delegate for a
 * configuration and parks it in m_pending; once the recogniser reports Began, openMenu takes it,
 * gathers the preview and the actions, and presents a ContextMenuController from the window's top
 * controller. m_menu follows that controller only weakly, so the interaction does not keep a menu
 * alive.
 */
#include <ui/ContextMenuConfiguration.h>
#include <ui/ContextMenuController.h>
#include <ui/ContextMenuInteraction.h>
#include <ui/LongPressGestureRecognizer.h>
#include <ui/TopViewController.h>
#include <ui/View.h>
#include <ui/Window.h>

#include <core/Logger.h>

namespace ui {

ContextMenuInteraction::~ContextMenuInteraction() = default;

void ContextMenuInteraction::initialize() {
    Interaction::initialize();
    // The interaction holds the recogniser, so its callback must not hold the interaction strongly
    // in return.
    std::weak_ptr<ContextMenuInteraction> weak = weakAs<ContextMenuInteraction>();
    m_recognizer = make<LongPressGestureRecognizer>([weak](GestureRecognizer& recognizer) {
        auto self = weak.lock();
        if (self && recognizer.state() == GestureRecognizer::State::Began)
            self->openMenu();
    });
    m_recognizer->setDelegate(weak);
}

void ContextMenuInteraction::willMoveToView(View*) {
    // view() is cleared when the view dies; the recogniser went with it then.
    if (View* old = view())
        old->removeGestureRecognizer(*m_recognizer);
}

void ContextMenuInteraction::didMoveToView(View* view) {
    if (view)
        view->addGestureRecognizer(m_recognizer);
}

// The press is stored in window coordinates and converted on request, so it can be given for any
// view; null returns it as stored.
gfx::Point ContextMenuInteraction::locationInView(const View* view) const {
    return view ? view->convertFrom(m_windowLocation, nullptr) : m_windowLocation;
}

// A closed menu counts as none, even while someone else still holds the controller.
ContextMenuController* ContextMenuInteraction::menuController() const {
    auto menu = m_menu.lock();
    return menu && !menu->isClosed() ? menu.get() : nullptr;
}

void ContextMenuInteraction::dismissMenu() {
    if (auto menu = m_menu.lock())
        menu->close();
}

bool ContextMenuInteraction::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    // Dropped first, so that a refused press cannot open the menu of an earlier one.
    m_pending.reset();
    auto delegate = m_delegate.lock();
    if (!delegate || !view() || isMenuVisible())
        return false;
    m_windowLocation = recognizer.location(nullptr);
    // Asked here rather than when the press begins, so that a press with no
    // menu fails and leaves its touches to the view.
    m_pending = delegate->configurationForMenuAtLocation(*this, recognizer.location(view()));
    return m_pending != nullptr;
}

void ContextMenuInteraction::openMenu() {
    // Moved out so that each configuration serves one press, even when the method returns early.
    auto configuration = std::move(m_pending);
    m_pending.reset();
    Window* window = view() ? view()->window() : nullptr;
    if (!configuration || !window)
        return;
    ViewController* presenter = topViewController(window->rootViewController().get());
    if (!presenter) {
        core::Logger::error("ContextMenuInteraction: the window has no controller to show the menu");
        return;
    }
    auto delegate = m_delegate.lock();
    std::shared_ptr<View> source = delegate ? delegate->sourceViewForMenu(*this, *configuration) : nullptr;
    // The delegate may name no source, for instance when the collection cell has gone; the menu
    // then rises from the interaction's own view.
    if (!source)
        source = view()->sharedAs<View>();

    std::shared_ptr<ViewController> preview;
    if (configuration->previewProvider())
        preview = configuration->previewProvider()();
    // A snapshot is taken only when no preview controller was provided.
    std::shared_ptr<View> snapshot = preview ? nullptr : source->snapshotView();
    Menu menu = configuration->actionProvider() ? configuration->actionProvider()() : Menu{};
    auto controller =
        make<ContextMenuController>(configuration, std::move(preview), std::move(snapshot),
                                    source->convert(source->bounds(), nullptr), std::move(menu));

    std::weak_ptr<ContextMenuInteraction> weak = weakAs<ContextMenuInteraction>();
    std::weak_ptr<ContextMenuController> weakController = controller;
    // The controller stores this callback, so capturing it strongly would make it own itself. The
    // delegate is looked up again at the end, as it may have gone while the menu was up.
    controller->onWillEnd = [weak, weakController] {
        auto self = weak.lock();
        auto menu = weakController.lock();
        auto delegate = self ? self->m_delegate.lock() : nullptr;
        if (delegate && menu && menu->configuration())
            delegate->willEndMenu(*self, *menu->configuration());
    };
    controller->onDidClose = [weak, weakController] {
        auto self = weak.lock();
        // Compared first, so that an old menu closing late does not clear the pointer to a newer
        // one.
        if (self && self->m_menu.lock() == weakController.lock())
            self->m_menu.reset();
    };

    if (delegate)
        delegate->willDisplayMenu(*this, *configuration);
    // Set before presenting, so that menuController already answers while the presentation starts;
    // taken back below if the controller ends up with no presenter.
    m_menu = controller;
    presenter->present(controller, true);
    if (!controller->presentingViewController())
        m_menu.reset();
}

} // namespace ui
