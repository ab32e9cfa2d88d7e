/*
 * Runs the text editing screen: a live preview, a size slider and a bottom area that holds the
 * font list or the style panel. The preview's model is the working copy: the slider, the list and
 * the panel each read it, pass it through an edit function and set the result back, and confirm
 * hands it to the opener. defaultTextModel only supplies starting values and must be filled before
 * the preview receives it. The list and the panel are made on first use, then kept and brought to
 * the front. Callbacks hold the screen weakly, so none of them keeps it alive.
 */
#include <text/EditTextViewController.h>

#include <text/Font/FontListView.h>
#include <text/FontSizeSliderView.h>
#include <text/MaxFontSize.h>
#include <text/Render/TextContainerView.h>
#include <text/Style/TextStyleView.h>
#include <text/TextModelEdits.h>

#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ControlEvent.h>
#include <ui/KeyboardNotifications.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/Transaction.h>
#include <ui/View.h>

#include <core/RunLoop.h>

#include <gfx/Font.h>

#include <algorithm>
#include <any>
#include <string>

namespace text {

namespace {

constexpr const char* kDefaultFontName = "SFUIText-Semibold";
constexpr double kDefaultFontSize = 20;
constexpr double kUnderlineAnimationDuration = 0.25;
constexpr const char* kToastKey = "type_something_toast";
constexpr const char* kToastFontName = "SFUIText-Regular";
constexpr double kToastFontSize = 14;
// The notice's text may use the view's width less these points; the label adds its own margins.
constexpr double kToastSideMargins = 128;
constexpr double kToastExtraWidth = 25;
constexpr double kToastExtraHeight = 32;
// High enough that the measured height of the notice is set by its text alone.
constexpr double kToastMeasureHeight = 1'000'000;
// The size read-out counts 1 to 100 over the slider's travel.
constexpr double kReadOutSteps = 99;

} // namespace

EditTextViewController::EditTextViewController() = default;

EditTextViewController::~EditTextViewController() = default;

// The title is empty, so a screen opened without a model starts with the confirm button hidden.
TextModel EditTextViewController::defaultModel() {
    TextModel model;
    model.title.clear();
    model.fontSize = kDefaultFontSize;
    model.fontName = kDefaultFontName;
    return model;
}

void EditTextViewController::viewDidLoad() {
    BaseController::viewDidLoad();
    // The underline does not exist yet, so this call only tints the button. The underline gets its
    // first place in viewDidLayoutSubviews.
    selectButton(keyboardButton);

    auto weak = weakAs<EditTextViewController>();
    m_keyboardObservation = core::NotificationCenter::defaultCenter().addObserver(
        ui::keyboardWillShowNotification, [weak](const core::Notification& notification) {
            if (auto screen = weak.lock())
                screen->handleKeyboardWillShow(notification);
        });

    if (auto button = confirmButton.lock())
        button->addTarget(*this, &EditTextViewController::confirm, ui::ControlEvent::TouchUpInside);
    if (auto button = cancelButton.lock())
        button->addTarget(*this, &EditTextViewController::dismiss, ui::ControlEvent::TouchUpInside);
    keyboardButton->addTarget(*this, &EditTextViewController::showKeyboard, ui::ControlEvent::TouchUpInside);
    fontButton->addTarget(*this, &EditTextViewController::showFont, ui::ControlEvent::TouchUpInside);
    styleButton->addTarget(*this, &EditTextViewController::showStyle, ui::ControlEvent::TouchUpInside);

    setupUI();
}

void EditTextViewController::setupUI() {
    auto area = textView.lock();
    m_textRenderView = ui::make<TextContainerView>(gfx::Rect{});
    if (area)
        area->addSubview(m_textRenderView);

    fontSizeLabel->setHidden(true);

    m_underLineView = ui::make<ui::View>(gfx::Rect{0, 0, kUnderlineWidth, kUnderlineHeight});
    m_underLineView->layer()->setCornerRadius(kUnderlineHeight / 2);
    m_underLineView->setBackgroundColor(foundation::ColorUtilities::mainColor());
    toolBar->addSubview(m_underLineView);

    // The slider runs from 0 to 1, so the size is turned into its share of the range between
    // minFontSize and maxFontSize, the inverse of the sum in fontSizeChanged. This comes before
    // the change callback is attached, so the starting position cannot reach the preview as an
    // edit.
    const double size = defaultTextModel ? defaultTextModel->fontSize : kDefaultFontSize;
    sliderView->setProgressValue((size - minFontSize) / (maxFontSize - minFontSize));
    auto weak = weakAs<EditTextViewController>();
    sliderView->setProgressValueChanged([weak](double progress) {
        if (auto screen = weak.lock())
            screen->fontSizeChanged(progress);
    });
    sliderView->setProgressValueChangedFinished([weak] {
        if (auto screen = weak.lock())
            screen->fontSizeLabel->setHidden(true);
    });

    // The opener may leave the model out. From here on it is present, which the dereference of its
    // title below relies on.
    if (!defaultTextModel)
        defaultTextModel = defaultModel();

    m_textRenderView->setTextDidChange([weak](const std::string& text) {
        auto screen = weak.lock();
        if (!screen)
            return;
        if (auto button = screen->confirmButton.lock())
            button->setHidden(text.empty());
    });
    // Applies the callback's rule to the starting title at once, without waiting for the first
    // change of text.
    if (auto button = confirmButton.lock())
        button->setHidden(defaultTextModel->title.empty());

    m_textRenderView->setData(defaultTextModel);
    // Only the width matters here, as viewDidLayoutSubviews sets the height. Without a renderWidth
    // the width is 0, which makes the layout pass fill the area instead of scaling.
    m_textRenderView->setBounds({0, 0, renderWidth.value_or(0), 0});
}

void EditTextViewController::viewDidAppear(bool animated) {
    BaseController::viewDidAppear(animated);
    // The preview asks for the keyboard while it is built, before it is in a window, where the toolkit
    // refuses; asked again once on screen, the keyboard comes up as the screen opens.
    if (m_selectedButton == keyboardButton)
        m_textRenderView->becomeFirstResponder();
}

void EditTextViewController::fontSizeChanged(double progress) {
    // No font name is passed, so the model keeps its own. The edit starts from the preview's
    // current model, not from defaultTextModel, so earlier edits survive.
    m_textRenderView->setData(modelWithFont(m_textRenderView->data(), std::nullopt,
                                            minFontSize + (maxFontSize - minFontSize) * progress));
    // Shows the place on the slider, not the point size. The cast drops the fraction: progress 0
    // gives 1, 0.5 gives int(49.5) + 1 = 50, and 1 gives 100.
    fontSizeLabel->setText(std::to_string(int(progress * kReadOutSteps) + 1));
    fontSizeLabel->setHidden(false);
}

// The old button loses its highlight before the new one gains it, so selecting the same button
// twice leaves it highlighted.
void EditTextViewController::selectButton(const std::shared_ptr<ui::Button>& button) {
    if (m_selectedButton)
        m_selectedButton->setTintColor(foundation::ColorUtilities::text1());
    m_selectedButton = button;
    updateSelectedButton();
}

void EditTextViewController::updateSelectedButton() {
    if (!m_selectedButton)
        return;
    m_selectedButton->setTintColor(foundation::ColorUtilities::mainColor());
    if (!m_underLineView)
        return;
    // The centre lies half the underline's height above the tool bar's lower edge, so the
    // underline rests on that edge.
    const gfx::Point target{m_selectedButton->center().x, toolBar->bounds().height() - kUnderlineHeight / 2};
    auto underline = m_underLineView;
    ui::View::animate(kUnderlineAnimationDuration, [underline, target] { underline->setCenter(target); });
}

void EditTextViewController::viewDidLayoutSubviews() {
    BaseController::viewDidLayoutSubviews();
    // Set directly, without the animation of updateSelectedButton. It gives the underline its
    // first position and keeps it under its button when the tool bar changes size.
    if (m_selectedButton && m_underLineView)
        m_underLineView->setCenter(
            {m_selectedButton->center().x, toolBar->bounds().height() - kUnderlineHeight / 2});

    auto area = textView.lock();
    if (!area || !m_textRenderView)
        return;
    // Fitted without implicit animations: the preview must not drift into place.
    ui::Transaction::withoutActions([&] {
        const gfx::Rect areaBounds = area->bounds();
        m_textRenderView->setCenter({areaBounds.midX(), areaBounds.midY()});
        // A width of 0 would make the division below meaningless, so it counts as a ratio of 1 and
        // leads to the filling branch.
        const double width = m_textRenderView->bounds().width();
        const double ratio = width != 0 ? areaBounds.width() / width : 1;
        // With a preview 600 wide in an area 300 wide the ratio is 0.5: the bounds stay 600 wide,
        // so lines break as before, and the scale draws them 300 wide. Because the width is put
        // back unchanged, the next pass finds the same ratio.
        if (width != 0 && ratio < 1) {
            // A layer wider than the area keeps its own line breaks and is shown scaled down.
            m_textRenderView->setBounds({0, 0, width, areaBounds.height()});
            m_textRenderView->setTransform(gfx::AffineTransform::scale(ratio, ratio));
        } else {
            m_textRenderView->setBounds(areaBounds);
        }
    });
}

void EditTextViewController::handleKeyboardWillShow(const core::Notification& notification) {
    auto found = notification.userInfo.find(ui::keyboardFrameEndUserInfoKey);
    if (found == notification.userInfo.end())
        return;
    // The pointer form of any_cast gives null for a value of another type, where the reference
    // form would throw.
    const auto* frame = std::any_cast<gfx::Rect>(&found->second);
    if (!frame || !isViewLoaded())
        return;
    selectButton(keyboardButton);
    // The bottom area ends at the safe area's edge while the keyboard reaches down to the screen's
    // edge, so the inset is taken off. A keyboard 336 high over an inset of 34 gives a constant of
    // 302, and the tool bar then sits right on top of the keyboard.
    bottomHeightConstraint->setConstant(frame->height() - view()->safeAreaInsets().bottom);
    view()->setNeedsLayout();
    // Layout is forced now so that the preview already has its new bounds when it is refreshed.
    // Without it, refresh would work with the size from before the keyboard came.
    view()->layoutIfNeeded();
    m_textRenderView->refresh();
}

void EditTextViewController::showKeyboard(ui::Button&) {
    selectButton(keyboardButton);
    m_textRenderView->becomeFirstResponder();
}

void EditTextViewController::confirm(ui::Button&) {
    // Taken first: the opener may drop this screen's last owner while it is told.
    auto keep = sharedAs<EditTextViewController>();
    // The edited model is handed over before the screen closes. Without a handler the screen just
    // closes.
    if (complete)
        complete(m_textRenderView->data());
    dismiss(true);
}

void EditTextViewController::dismiss(ui::Button&) {
    dismiss(true);
}

void EditTextViewController::showFont(ui::Button&) {
    selectButton(fontButton);
    // The keyboard would otherwise cover the bottom area in which the list appears.
    m_textRenderView->resignFirstResponder();
    // A list made earlier is reused as it stands. Its frame is renewed because a keyboard may have
    // changed the bottom area's height since it was last shown.
    if (m_fontListView) {
        m_fontListView->setFrame(bottomContainerView->bounds());
        bottomContainerView->bringSubviewToFront(*m_fontListView);
        return;
    }

    m_fontListView = ui::make<FontListView>(bottomContainerView->bounds());
    auto weak = weakAs<EditTextViewController>();
    // The list asks this before a selection. A screen that is gone answers no.
    m_fontListView->canSelected = [weak] {
        auto screen = weak.lock();
        return screen && screen->canSelectItem();
    };
    m_fontListView->hasSelectedFont = [weak](const std::string& fontName) {
        if (auto screen = weak.lock())
            screen->edit([&](const std::optional<TextModel>& model) {
                return modelWithFont(model, fontName, std::nullopt);
            });
    };
    bottomContainerView->addSubview(m_fontListView);

    // A turn later, once the new list is in place.
    std::weak_ptr<FontListView> weakList = m_fontListView;
    // Both pointers are weak because the screen may close before this turn comes, and then there
    // is nothing left to select in.
    core::RunLoop::main().post([weak, weakList] {
        auto screen = weak.lock();
        auto list = weakList.lock();
        if (!screen || !list)
            return;
        // The name has to be stored first, as selectDefaultFont takes no argument.
        list->defaultFontName = screen->defaultTextModel
                                    ? std::optional<std::string>(screen->defaultTextModel->fontName)
                                    : std::nullopt;
        list->selectDefaultFont();
    });
}

void EditTextViewController::showStyle(ui::Button&) {
    selectButton(styleButton);
    m_textRenderView->resignFirstResponder();
    if (m_textStyleView) {
        bottomContainerView->bringSubviewToFront(*m_textStyleView);
    } else {
        m_textStyleView = ui::make<TextStyleView>(makeTextStyleModel(defaultTextModel));
        bindTextStyleView(*m_textStyleView);
        bottomContainerView->addSubview(m_textStyleView);
    }
    // Done for a new panel and a reused one alike, since the bottom area may have another height
    // than when the panel was last laid out.
    m_textStyleView->setFrame(bottomContainerView->bounds());
}

// Reads, changes and writes back the preview's model in one step, so successive edits build on
// each other. A change that returns nothing passes nothing on to the preview.
void EditTextViewController::edit(
    const std::function<std::optional<TextModel>(const std::optional<TextModel>&)>& change) {
    m_textRenderView->setData(change(m_textRenderView->data()));
}

void EditTextViewController::bindTextStyleView(TextStyleView& styleView) {
    auto weak = weakAs<EditTextViewController>();
    // Each report runs its edit on the preview's current model; none arrives once the screen is gone.
    auto editing = [weak](auto change) {
        // Generic in its arguments, so one wrapper serves a single switch as well as a colour with
        // alpha, blur and offset. The weak pointer and the change are captured by copy because the
        // callback outlives this function.
        return [weak, change](auto&&... values) {
            if (auto screen = weak.lock())
                screen->edit([&](const std::optional<TextModel>& model) { return change(model, values...); });
        };
    };

    // The text colour page reports through this one from the moment it is set.
    styleView.setTextColorChanged(
        editing([](const std::optional<TextModel>& model, const std::optional<panels::ColorModel>& color,
                   double alpha) { return modelWithTextColor(model, color, alpha); }));
    styleView.backgroundColorChanged =
        editing([](const std::optional<TextModel>& model, const std::optional<panels::ColorModel>& color,
                   double alpha) { return modelWithBackground(model, color, alpha); });
    styleView.outLineChanged =
        editing([](const std::optional<TextModel>& model, const std::optional<panels::ColorModel>& color,
                   double width) { return modelWithOutline(model, color, width); });
    styleView.shadowChanged =
        editing([](const std::optional<TextModel>& model, const std::optional<panels::ColorModel>& color,
                   double alpha, double blur,
                   gfx::Size offset) { return modelWithShadow(model, color, alpha, blur, offset); });
    styleView.textAlignmentChanged = editing([](const std::optional<TextModel>& model, int alignment) {
        return modelWithAlignment(model, alignment);
    });
    styleView.textBoldChanged =
        editing([](const std::optional<TextModel>& model, bool on) { return modelWithBold(model, on); });
    styleView.textItalicChanged =
        editing([](const std::optional<TextModel>& model, bool on) { return modelWithItalic(model, on); });
    styleView.textUnderLineChanged =
        editing([](const std::optional<TextModel>& model, bool on) { return modelWithUnderline(model, on); });
    styleView.textMiddleLineChanged = editing(
        [](const std::optional<TextModel>& model, bool on) { return modelWithStrikethrough(model, on); });
    styleView.textWordSpaceChanged = editing([](const std::optional<TextModel>& model, double points) {
        return modelWithWordSpace(model, points);
    });
    styleView.textLineSpaceChanged = editing([](const std::optional<TextModel>& model, double points) {
        return modelWithLineSpace(model, points);
    });
    // The whole style is one edit, so the preview receives a single new model instead of one for
    // each part.
    styleView.textStyleChanged =
        editing([](const std::optional<TextModel>& model, const TextStyleModel& style) {
            return applyTextStyle(model, style);
        });
    styleView.setCanSelected([weak] {
        auto screen = weak.lock();
        return screen && screen->canSelectItem();
    });
}

// More than a query: a refusal also shows the notice, so call it only in answer to an attempt to
// select something.
bool EditTextViewController::canSelectItem() {
    if (m_textRenderView && m_textRenderView->data() && !m_textRenderView->data()->title.empty())
        return true;
    showTypeSomethingToast();
    return false;
}

void EditTextViewController::showTypeSomethingToast() {
    if (!isViewLoaded())
        return;
    const auto& root = view();
    const gfx::Rect bounds = root->bounds();

    auto toast = ui::make<ui::Label>();
    toast->setText(foundation::LanguageUtil::stringWithKey(kToastKey));
    toast->setFont(gfx::Font::namedOrSystem(kToastFontName, kToastFontSize));
    toast->setTextColor(foundation::ColorUtilities::black1());
    toast->setBackgroundColor(gfx::Color::white());
    toast->setTextAlignment(gfx::TextAlignment::Center);
    toast->setClipsToBounds(true);
    // The text wraps at the view's width less the side margins: 390 points leave 262. A text
    // measured at 200 by 17 then gives a label of 225 by 49, and a corner radius of 24.5 makes its
    // ends round.
    const gfx::Size fit = toast->sizeThatFits({bounds.width() - kToastSideMargins, kToastMeasureHeight});
    const gfx::Size size{fit.width + kToastExtraWidth, fit.height + kToastExtraHeight};
    toast->setBounds({0, 0, size.width, size.height});
    toast->layer()->setCornerRadius(size.height / 2);
    // The highest y the centre may have while leaving room for the bottom area, the safe inset,
    // the gap and the label itself. The smaller of this and the view's middle is used, so a tall
    // bottom area pushes the notice up but a low one never takes it below the middle.
    const double lowest = bounds.height() - bottomHeightConstraint->constant() - size.height - kToastGap -
                          root->safeAreaInsets().bottom;
    toast->setCenter({bounds.width() / 2, std::min(lowest, bounds.height() / 2)});
    root->addSubview(toast);

    // The view tree owns the label. The timer holds it weakly, so a screen closed early is not
    // followed by work on a label that has gone.
    std::weak_ptr<ui::Label> weakToast = toast;
    auto& loop = core::RunLoop::main();
    loop.schedule(loop.now() + kToastDuration, [weakToast] {
        if (auto shown = weakToast.lock())
            shown->removeFromSuperview();
    });
}

} // namespace text
