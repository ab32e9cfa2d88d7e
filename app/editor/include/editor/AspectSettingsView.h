#pragma once

#include <foundation/CanvasSetting.h>

#include <components/XibView.h>

#include <functional>
#include <memory>
#include <optional>

namespace ui {
class Label;
}

namespace foundation {
class AspectOptionsView;
}

namespace editor {

// The editor's bottom panel for the canvas aspect: a title, the aspect strip, a cancel and a confirm
// button. It only reports: the owner applies choices and removes the panel. Its look comes from the
// interface "AspectSettingsView". Main thread only; create with ui::make<AspectSettingsView>().
//
// The owner fills a new panel in this order: originalAspect of the panel and of its strip, the strip's
// updateOriginalAspect(), defaultSetting of the panel and of its strip, the strip's updateSelection(),
// then the three callbacks.
class AspectSettingsView : public XibView {
public:
    using XibView::XibView;

    // The cancel button.
    std::function<void()> cancel;
    // The confirm button, with the strip's selected choice (none when nothing is selected).
    std::function<void(const std::optional<foundation::CanvasSetting>&)> confirm;

    std::optional<foundation::CanvasSetting> defaultSetting;
    double originalAspect{1.0};

    double customAspect() const { return m_customAspect; }
    // Passes the ratio to the strip; when the custom choice was the last one tapped, it now carries the
    // ratio and becomes the strip's selection.
    void setCustomAspect(double aspect);

    // Outlets, connected by the interface (the interface's views keep them).
    std::weak_ptr<foundation::AspectOptionsView> aspectOptionsView;
    std::weak_ptr<ui::Label> titleLabel;

    // Asked with the tapped choice whether the strip may select it; unset answers false.
    std::function<bool(const foundation::CanvasSetting&)> aspectChanged;

    // The last choice tapped, whatever the answer to aspectChanged was.
    const std::optional<foundation::CanvasSetting>& selectedSetting() const { return m_selectedSetting; }

    // Button actions.
    void dismiss();
    void confirmSelected();
    // Calls confirm with the strip's selected choice.
    virtual void confirmSelection();

protected:
    void setupUI() override;

private:
    double m_customAspect{1.0};
    std::optional<foundation::CanvasSetting> m_selectedSetting;
};

} // namespace editor
