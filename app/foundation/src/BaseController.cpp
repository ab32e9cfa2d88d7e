#include <foundation/BaseController.h>

#include <utility>

namespace foundation {

void BaseController::whenAppeared(std::function<void()> action) {
    if (!action)
        return;
    if (appearanceState() == AppearanceState::Appeared) {
        action();
        return;
    }
    m_whenAppeared.push_back(std::move(action));
}

void BaseController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    // An action may ask for another or close the screen: run the ones waiting now, from a list of their own.
    auto waiting = std::exchange(m_whenAppeared, {});
    for (auto& action : waiting)
        action();
}

} // namespace foundation
