/*
 * Relays choices in the aspect strip to the host's callbacks and remembers the latest one. A
 * custom ratio arrives later through setCustomAspect, which hands it to the strip and selects it
 * there if the custom option was the latest choice. Confirming reads the strip's own selection,
 * not the remembered one.
 */
#include <editor/AspectSettingsView.h>

#include <foundation/AspectOptionsView.h>
#include <foundation/AspectSettingItemView.h>
#include <foundation/LanguageUtil.h>

#include <ui/Label.h>

namespace editor {

void AspectSettingsView::setupUI() {
    XibView::setupUI();
    if (auto strip = aspectOptionsView.lock()) {
        strip->aspectChanged = [weak =
                                    weakAs<AspectSettingsView>()](const foundation::CanvasSetting& setting) {
            auto self = weak.lock();
            if (!self)
                return false;
            bool answer = self->aspectChanged ? self->aspectChanged(setting) : false;
            // Stored even when the host answers false: setCustomAspect looks for the custom type
            // here once the ratio comes back.
            self->m_selectedSetting = setting;
            return answer;
        };
    }
    if (auto label = titleLabel.lock())
        label->setText(foundation::LanguageUtil::stringWithKey("text_resize"));
}

void AspectSettingsView::setCustomAspect(double aspect) {
    m_customAspect = aspect;
    auto strip = aspectOptionsView.lock();
    if (!strip)
        return;
    strip->setCustomAspect(aspect);
    strip->updateCustomAspect();
    if (m_selectedSetting && m_selectedSetting->type == foundation::CanvasSettingType::custom) {
        m_selectedSetting->customValue = aspect;
        strip->setDefaultSetting(m_selectedSetting);
        strip->updateSelection();
    }
}

void AspectSettingsView::dismiss() {
    if (cancel)
        cancel();
}

void AspectSettingsView::confirmSelected() {
    confirmSelection();
}

void AspectSettingsView::confirmSelection() {
    if (!confirm)
        return;
    // Stays empty when the strip is gone or has nothing selected; confirm is called all the same.
    std::optional<foundation::CanvasSetting> selected;
    if (auto strip = aspectOptionsView.lock(); strip && strip->selectedSetting())
        selected = strip->selectedSetting()->setting();
    confirm(selected);
}

} // namespace editor
