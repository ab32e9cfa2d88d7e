/*
 * Shows a near-black full-screen controller titled with its purpose. The presentation style is set
 * during initialize(), after the base class has done its part, and the background once the view
 * has loaded.
 */
#include <services/FullScreenPlaceholderController.h>

#include <ui/ModalPresentationStyle.h>
#include <ui/View.h>

#include <gfx/Color.h>

namespace services {

FullScreenPlaceholderController::FullScreenPlaceholderController(std::string purpose) {
    setTitle(std::move(purpose));
}

void FullScreenPlaceholderController::initialize() {
    ui::ViewController::initialize();
    setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
}

void FullScreenPlaceholderController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::rgb(0.1, 0.1, 0.1));
}

} // namespace services
