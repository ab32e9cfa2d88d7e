#pragma once

#include <ui/Button.h>

#include <gfx/EdgeInsets.h>
#include <gfx/Rect.h>

#include <optional>

namespace foundation {

// The app's button: its touch area is the bounds inset by edgeInsets (negative insets reach beyond the
// bounds, positive ones shrink it), and fixed rectangles may replace the placement of its image and title.
// Main thread only.
class BaseButton : public ui::Button {
public:
    using ui::Button::Button;

    const gfx::EdgeInsets& edgeInsets() const { return m_edgeInsets; }
    void setEdgeInsets(const gfx::EdgeInsets& insets) { m_edgeInsets = insets; }
    // Where the image goes, whatever the content rectangle; none: the button's own placement.
    const std::optional<gfx::Rect>& imageRect() const { return m_imageRect; }
    void setImageRect(std::optional<gfx::Rect> rect);
    // Where the title goes, likewise.
    const std::optional<gfx::Rect>& titleRect() const { return m_titleRect; }
    void setTitleRect(std::optional<gfx::Rect> rect);

    bool pointInside(gfx::Point point, const ui::Event* event) const override;
    gfx::Rect imageRect(const gfx::Rect& contentRect) const override;
    gfx::Rect titleRect(const gfx::Rect& contentRect) const override;

private:
    gfx::EdgeInsets m_edgeInsets;
    std::optional<gfx::Rect> m_imageRect;
    std::optional<gfx::Rect> m_titleRect;
};

} // namespace foundation
