#pragma once

#include <ui/Forward.h>

namespace panels {

// What the opacity panel changes on a layer. Main thread.
class OpacitySettingDelegate {
public:
    virtual ~OpacitySettingDelegate() = default;
    virtual void setOpacity(ui::View* panel, double opacity) = 0;
    virtual double opacity(ui::View* panel) const = 0;
    virtual void opacitySettingCancelled(ui::View* panel) = 0;
    virtual void opacitySettingConfirmed(ui::View* panel) = 0;
};

} // namespace panels
