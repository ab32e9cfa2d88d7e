/*
 * Shows a replace button centred above a text caption and passes taps on to a callback.
 * Initialization builds both parts and sizes the view from the measured caption; each layout pass
 * then places them again from the current width. A tap hands the callback the target view, which
 * is held weakly.
 */
#include <editor/ModelReplaceIndicatorView.h>

#include <editor/CutoutImageRenderView.h>

#include <foundation/LanguageUtil.h>

#include <gfx/Font.h>
#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/Label.h>

namespace editor {

void ModelReplaceIndicatorView::initialize() {
    ui::View::initialize();
    setupUI();
}

void ModelReplaceIndicatorView::setupUI() {
    m_button = ui::make<ui::Button>(ui::Button::Type::System);
    m_button->setBounds({0, 0, buttonWidth, buttonHeight});
    m_button->setImage(ui::ImageAssets::named("edit_model_replace"), ui::ControlState::Normal);
    m_button->addTarget(*this, &ModelReplaceIndicatorView::handleButtonClick,
                        ui::ControlEvent::TouchUpInside);
    addSubview(m_button);

    m_label = ui::make<ui::Label>();
    m_label->setText(foundation::LanguageUtil::stringWithKey("text_replace"));
    m_label->setTextColor(gfx::Color::white());
    m_label->setFont(gfx::Font::namedOrSystem("SFUIText-Medium", 14));
    addSubview(m_label);
    m_label->sizeToFit();

    // Read only after sizeToFit, since the caption's measured size sets the width of the whole
    // view.
    const auto caption = m_label->bounds().size;
    setBounds({0, 0, caption.width, caption.height + buttonHeight});
}

void ModelReplaceIndicatorView::layoutSubviews() {
    ui::View::layoutSubviews();
    const double width = bounds().width();
    m_button->setFrame({(width - buttonWidth) * 0.5, 0, buttonWidth, buttonHeight});
    m_label->setFrame({0, labelTop, width, m_label->bounds().height()});
}

void ModelReplaceIndicatorView::handleButtonClick() {
    // The callback may be unset; if the target is gone, it receives a null pointer.
    if (shouldReplaceModel)
        shouldReplaceModel(targetView.lock());
}

} // namespace editor
