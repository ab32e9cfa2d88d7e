#pragma once

#include <panels/BorderStyle.h>

#include <gfx/Color.h>
#include <ui/Forward.h>

#include <vector>

namespace panels {

// What the outline panel changes on a layer. Each call names the panel that makes it. Main thread.
class BorderSettingDelegate {
public:
    virtual ~BorderSettingDelegate() = default;
    virtual void setBorder(ui::View* panel, BorderStyle style, const std::vector<gfx::Color>& colors,
                           double width) = 0;
    virtual void setBorderWidth(ui::View* panel, double width) = 0;
    virtual void setBorderColors(ui::View* panel, const std::vector<gfx::Color>& colors) = 0;
    virtual double borderWidth(ui::View* panel) const = 0;
    virtual BorderStyle borderStyle(ui::View* panel) const = 0;
    virtual std::vector<gfx::Color> borderColors(ui::View* panel) const = 0;
    // When the panel closes.
    virtual void borderSettingCancelled(ui::View* panel) = 0;
    virtual void borderSettingConfirmed(ui::View* panel) = 0;
};

} // namespace panels
