#pragma once

#include <ui/ViewController.h>

#include <core/NotificationCenter.h>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace ui {
class Button;
class Constraint;
class Label;
class TextField;
class View;
} // namespace ui

namespace photos {

// Asks for a custom width : height ratio in two number fields and reports width ÷ height when it lies in
// [0.5, 2]. Presented with the custom style and without animation; it slides its box in from below over a
// dimming backdrop and out again. Its view and outlets come from the interface "CustomAspectViewController".
// Main thread only.
class CustomAspectViewController : public ui::ViewController {
public:
    static constexpr double kSlideDuration = 0.25;
    static constexpr double kBackdropAlpha = 0.5;
    static constexpr float kMinimumRatio = 0.5F;
    static constexpr float kMaximumRatio = 2.0F;

    // Presents a new dialog over `presenter` as the crop screen and the canvas options do.
    static std::shared_ptr<CustomAspectViewController>
    present(ui::ViewController& presenter, std::function<void(std::optional<double>)> finished);

    // Outlets, connected by the interface.
    std::shared_ptr<ui::View> contentView;
    std::shared_ptr<ui::TextField> leftTextField;
    std::shared_ptr<ui::TextField> rightTextField;
    std::weak_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::Label> messageLabel;
    // Vertical offset of the box from the centre of the screen.
    std::shared_ptr<ui::Constraint> centerConstraint;
    std::weak_ptr<ui::Button> confirmButton;
    std::weak_ptr<ui::Button> cancelButton;

    // Gets the ratio, or none on cancel; called before the slide-out starts.
    std::function<void(std::optional<double>)> finished;

    void confirm();
    void cancel();
    virtual void dismissAnimated();
    virtual void validateAndFinish();

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;

    // A whole field as a single-precision number in the C locale: none for empty text, spaces, signs of
    // another locale or trailing characters.
    static std::optional<float> parseField(std::string_view text);

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    virtual void keyboardWillShow(const core::Notification& notification);

private:
    core::NotificationCenter::Token m_keyboardObservation;
};

} // namespace photos
