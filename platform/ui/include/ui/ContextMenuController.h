#pragma once

#include <ui/Menu.h>
#include <ui/ViewController.h>

#include <gfx/Rect.h>

#include <functional>
#include <memory>
#include <vector>

namespace ui {

// The screen of an open context menu (see ContextMenuInteraction, which makes
// and presents it over the full screen): a blurred backdrop, the preview and
// the list of actions. Tapping an enabled action closes it and runs the
// action's handler after the dismissal; tapping anywhere else closes it.
class ContextMenuController : public ViewController {
public:
    // `preview` is a controller shown as the preview (a child while the menu
    // is up), else `snapshot` is; `sourceFrame` (window space) is where the
    // pressed view is, whose size stands in for a zero preferred size.
    ContextMenuController(std::shared_ptr<ContextMenuConfiguration> configuration,
                          std::shared_ptr<ViewController> preview, std::shared_ptr<View> snapshot,
                          gfx::Rect sourceFrame, Menu menu);
    ~ContextMenuController() override;

    const std::shared_ptr<ContextMenuConfiguration>& configuration() const { return m_configuration; }
    const Menu& menu() const { return m_menu; }
    // Null once the menu has closed.
    ViewController* previewViewController() const { return m_preview.get(); }

    // Closes the menu; a non-null `action` has its handler run after the
    // dismissal. Only the first call counts.
    void close(std::shared_ptr<MenuAction> action = nullptr);
    bool isClosing() const { return m_closing; }
    // True once the dismissal has finished.
    bool isClosed() const { return m_closed; }

    // Once the view is loaded and laid out (view space, which is the window's).
    gfx::Rect previewFrame() const;
    gfx::Rect menuFrame() const;
    // The control standing for an action, if any.
    Control* controlFor(const MenuAction& action) const;

    // When the menu starts to close (however it is closed) and when it has
    // gone (before an action's handler runs).
    std::function<void()> onWillEnd;
    std::function<void()> onDidClose;

    void loadView() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // The preview may learn its size late (an image still loading).
    void preferredContentSizeDidChange(ViewController& child) override;

private:
    class ActionRow;
    class FadeTransition;
    void layoutMenu();
    void release();

    std::shared_ptr<ContextMenuConfiguration> m_configuration;
    std::shared_ptr<ViewController> m_preview;
    std::shared_ptr<View> m_snapshot;
    gfx::Rect m_sourceFrame;
    Menu m_menu;

    std::shared_ptr<FadeTransition> m_transition;
    std::shared_ptr<View> m_previewContainer;
    std::shared_ptr<View> m_card;
    std::shared_ptr<Label> m_titleLabel;
    std::vector<std::shared_ptr<ActionRow>> m_rows;

    bool m_closing{false};
    bool m_ended{false};
    bool m_closed{false};
    // A close asked for while the menu was still opening.
    bool m_closeWhenShown{false};
    std::shared_ptr<MenuAction> m_chosen;
};

} // namespace ui
