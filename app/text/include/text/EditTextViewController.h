#pragma once

#include <text/TextModel.h>

#include <foundation/BaseController.h>

#include <core/NotificationCenter.h>

#include <functional>
#include <memory>
#include <optional>

namespace ui {
class Button;
class Constraint;
class Label;
class View;
} // namespace ui

namespace text {

class FontListView;
class FontSizeSliderView;
class TextContainerView;
class TextStyleView;

// The screen on which the user types a text layer's text and styles it. It works on its own copy of the
// model (the live preview's); nothing reaches the opener until confirm, which hands the preview's model
// to `complete` once and closes the screen. Cancel closes it and hands back nothing. Below the tab bar
// one bottom area holds, by tab, the keyboard's place, the font list or the style panel; the panels are
// made on their first visit and kept. Its view and outlets come from the interface
// "EditTextViewController". Create with ui::make<EditTextViewController>(); main thread only.
class EditTextViewController : public foundation::BaseController {
public:
    EditTextViewController();
    ~EditTextViewController() override;

    // The height of the bottom area before the first keyboard report.
    static constexpr double kInitialBottomHeight = 260;
    static constexpr double kUnderlineWidth = 24;
    static constexpr double kUnderlineHeight = 4;
    // The empty-text notice: its time on screen and its distance above the bottom area.
    static constexpr double kToastDuration = 1;
    static constexpr double kToastGap = 44;

    // The model the screen starts from; set by the opener to edit a layer, else the default new text.
    std::optional<TextModel> defaultTextModel;
    // The preview's starting width: the layer's laid-out width, padding included; none for a new text.
    std::optional<double> renderWidth;
    // Told the preview's model on confirm, just before the screen closes.
    std::function<void(std::optional<TextModel>)> complete;

    // Outlets, connected by the interface.
    std::shared_ptr<ui::Label> fontSizeLabel;
    std::shared_ptr<FontSizeSliderView> sliderView;
    std::shared_ptr<ui::View> bottomContainerView;
    std::weak_ptr<ui::View> textView;
    std::weak_ptr<ui::Button> confirmButton;
    std::weak_ptr<ui::Button> cancelButton;
    std::shared_ptr<ui::View> toolBar;
    std::shared_ptr<ui::Button> keyboardButton;
    std::shared_ptr<ui::Button> fontButton;
    std::shared_ptr<ui::Button> styleButton;
    std::shared_ptr<ui::Constraint> bottomHeightConstraint;

    // A new text: empty, 20 points of "SFUIText-Semibold", white, centred, no other colours.
    static TextModel defaultModel();

    const std::shared_ptr<TextContainerView>& textRenderView() const { return m_textRenderView; }
    const std::shared_ptr<ui::Button>& selectedButton() const { return m_selectedButton; }
    const std::shared_ptr<ui::View>& underLineView() const { return m_underLineView; }
    const std::shared_ptr<FontListView>& fontListView() const { return m_fontListView; }
    const std::shared_ptr<TextStyleView>& textStyleView() const { return m_textStyleView; }

    // Actions of the controls.
    void confirm(ui::Button& sender);
    using ui::ViewController::dismiss;
    void dismiss(ui::Button& sender);
    void showKeyboard(ui::Button& sender);
    void showFont(ui::Button& sender);
    void showStyle(ui::Button& sender);

    // Makes `button` the selected tab: tinted, with the underline moving under it.
    void selectButton(const std::shared_ptr<ui::Button>& button);
    // Whether the panels may apply a choice: only once there is text. Otherwise shows the notice.
    bool canSelectItem();
    // The short notice that a text must be typed first; each is its own label, gone after a second.
    void showTypeSomethingToast();

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    virtual void handleKeyboardWillShow(const core::Notification& notification);

private:
    void setupUI();
    void updateSelectedButton();
    void fontSizeChanged(double progress);
    void bindTextStyleView(TextStyleView& styleView);
    // Runs an edit on the preview's current model and shows the result.
    void edit(const std::function<std::optional<TextModel>(const std::optional<TextModel>&)>& change);

    std::shared_ptr<TextContainerView> m_textRenderView;
    std::shared_ptr<ui::Button> m_selectedButton;
    std::shared_ptr<ui::View> m_underLineView;
    std::shared_ptr<FontListView> m_fontListView;
    std::shared_ptr<TextStyleView> m_textStyleView;
    core::NotificationCenter::Token m_keyboardObservation;
};

} // namespace text
