#pragma once

#include <ui/ContextMenuInteractionDelegate.h>
#include <ui/GestureRecognizerDelegate.h>
#include <ui/Interaction.h>

#include <gfx/Point.h>

#include <memory>

namespace ui {

// A long-press menu for a view: attach it with view->addInteraction(). A
// press held still for the long-press minimum (0.5 s) asks the delegate for a
// configuration; with one, the menu opens over the whole window (presented by
// the window's top controller): a blurred backdrop, the preview where the
// pressed view is (scaled down to fit the safe area, keeping proportions) and
// the actions under it, or above it when there is no room below.
//
// Tapping an enabled action closes the menu and then, once the dismissal has
// finished, runs the action's handler. Tapping outside the actions closes it
// with no action, and so does dismissMenu(). The preview controller and the
// configuration are released when the menu has closed. Main thread only.
// Create with make<ContextMenuInteraction>(delegate).
class ContextMenuInteraction : public Interaction, public GestureRecognizerDelegate {
public:
    explicit ContextMenuInteraction(std::weak_ptr<ContextMenuInteractionDelegate> delegate)
        : m_delegate(std::move(delegate)) {}
    ~ContextMenuInteraction() override;

    std::weak_ptr<ContextMenuInteractionDelegate> delegate() const { return m_delegate; }

    // Where the press that asked for the current (or last) menu was, in
    // `view`'s space (the window for null).
    gfx::Point locationInView(const View* view) const;

    // The menu on screen (also while it opens or closes); null otherwise.
    ContextMenuController* menuController() const;
    bool isMenuVisible() const { return menuController() != nullptr; }
    // Closes the open menu without running any action (does nothing when no
    // menu is open).
    void dismissMenu();

    // The recogniser that opens the menu (on the interaction's view).
    const std::shared_ptr<LongPressGestureRecognizer>& gestureRecognizer() const { return m_recognizer; }

protected:
    void initialize() override;
    void willMoveToView(View* view) override;
    void didMoveToView(View* view) override;

    // GestureRecognizerDelegate.
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;

private:
    void openMenu();
    void menuDidClose();

    std::weak_ptr<ContextMenuInteractionDelegate> m_delegate;
    std::shared_ptr<LongPressGestureRecognizer> m_recognizer;
    // Asked for when the press is recognised, shown when it begins.
    std::shared_ptr<ContextMenuConfiguration> m_pending;
    // The presenter holds the menu while it is up.
    std::weak_ptr<ContextMenuController> m_menu;
    gfx::Point m_windowLocation;
};

} // namespace ui
