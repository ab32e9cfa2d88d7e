#pragma once

#include <gfx/Color.h>
#include <ui/Forward.h>

#include <optional>

namespace panels {

// What the shadow panel changes on a layer. Each call names the panel that makes it (none when the
// outline panel closes without a shadow panel). Main thread.
class ShadowSettingDelegate {
public:
    virtual ~ShadowSettingDelegate() = default;
    virtual void setShadowColor(ui::View* panel, std::optional<gfx::Color> color) = 0;
    virtual void setShadowDegree(ui::View* panel, double degree) = 0;
    virtual void setShadowBlur(ui::View* panel, double blur) = 0;
    // A pan step in screen points.
    virtual void moveShadow(ui::View* panel, double dx, double dy) = 0;
    virtual void moveShadow3D(ui::View* panel, double dx, double dy) = 0;
    virtual std::optional<gfx::Color> shadowColor(ui::View* panel) const = 0;
    virtual double shadowDegree(ui::View* panel) const = 0;
    virtual double shadowBlur(ui::View* panel) const = 0;
    virtual void shadowSettingCancelled(ui::View* panel) = 0;
    virtual void shadowSettingConfirmed(ui::View* panel) = 0;
};

} // namespace panels
