/*
 * Builds an alert that asks whether to leave a screen: one action cancels and may call back, the
 * other closes the screen through leave. The alert is only returned here; presenting it is up to
 * the caller.
 */
#include <foundation/DiscardAlert.h>

#include <ui/AlertAction.h>
#include <ui/NavigationController.h>
#include <ui/ViewController.h>

namespace foundation {

std::shared_ptr<ui::AlertController> DiscardAlert::make(ui::ViewController& screen, std::string title,
                                                        std::string cancelTitle, std::string leaveTitle,
                                                        ui::AlertController::Style style,
                                                        std::function<void()> onCancel) {
    using Style = ui::AlertAction::Style;
    auto alert = ui::make<ui::AlertController>(std::move(title), "", style);
    ui::AlertAction::Handler cancelled;
    // An empty callback is not wrapped, since calling an empty std::function throws.
    if (onCancel)
        cancelled = [onCancel = std::move(onCancel)](ui::AlertAction&) { onCancel(); };
    alert->addAction(ui::AlertAction::make(std::move(cancelTitle), Style::Cancel, std::move(cancelled)));
    // The weak pointer keeps an open alert from prolonging the screen's life; if the screen is
    // gone, the action does nothing.
    alert->addAction(ui::AlertAction::make(std::move(leaveTitle), Style::Destructive,
                                           [weak = screen.weakAs<ui::ViewController>()](ui::AlertAction&) {
                                               if (auto self = weak.lock())
                                                   leave(*self);
                                           }));
    return alert;
}

void DiscardAlert::leave(ui::ViewController& screen) {
    // Inside a navigation controller the whole stack is dismissed, not just this screen.
    if (auto* navigation = screen.navigationController())
        navigation->dismiss(true);
    else
        screen.dismiss(true);
}

} // namespace foundation
