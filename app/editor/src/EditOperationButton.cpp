/*
 * A square picture button that runs a stored callback when a touch ends inside it.
 */
#include <editor/EditOperationButton.h>

#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>

namespace editor {

EditOperationButton::EditOperationButton(std::string imageName, std::function<void()> action)
    : action(std::move(action)), m_imageName(std::move(imageName)) {}

void EditOperationButton::initialize() {
    ui::Button::initialize();
    // The constructor just stores the name; picture, target and size are set here, once the base
    // button is initialised.
    setup(m_imageName);
}

void EditOperationButton::setup(const std::string& imageName) {
    setAdjustsImageWhenHighlighted(false);
    if (!imageName.empty())
        setImage(ui::ImageAssets::named(imageName), ui::ControlState::Normal);
    addTarget(*this, &EditOperationButton::handleButtonClick, ui::ControlEvent::TouchUpInside);
    setImageEdgeInsets({imageInset, imageInset, imageInset, imageInset});
    setBounds({0, 0, side, side});
    setAccessibilityIdentifier(imageName);
}

// An empty callback makes the tap do nothing.
void EditOperationButton::handleButtonClick() {
    if (action)
        action();
}

} // namespace editor
