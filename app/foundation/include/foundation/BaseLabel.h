#pragma once

#include <ui/Label.h>

#include <gfx/EdgeInsets.h>

namespace foundation {

// A label that draws its text inside inner margins (contentInset); its intrinsic size stays the plain
// label's. Main thread only.
class BaseLabel : public ui::Label {
public:
    using ui::Label::Label;

    const gfx::EdgeInsets& contentInset() const { return m_contentInset; }
    void setContentInset(const gfx::EdgeInsets& inset);

protected:
    void drawText(gfx::Context& context, const gfx::Rect& rect) override;

private:
    gfx::EdgeInsets m_contentInset;
};

} // namespace foundation
