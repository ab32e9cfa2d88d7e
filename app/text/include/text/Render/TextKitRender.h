#pragma once

#include <text/Render/TextRenderData.h>

#include <gfx/TextLayout.h>

#include <ui/View.h>

#include <optional>

namespace text {

// A plain view that lays out and draws one styled text filling its bounds (the text preview hosts it).
// Create with ui::make<TextKitRender>(frame); main thread only.
class TextKitRender : public ui::View {
public:
    TextKitRender();
    explicit TextKitRender(const gfx::Rect& frame);

    const std::optional<TextRenderData>& data() const { return m_data; }
    void setData(std::optional<TextRenderData> data);
    // The laid-out text; none before data is set.
    const std::optional<gfx::TextLayout>& layout() const { return m_layout; }

protected:
    void initialize() override;
    void layoutSubviews() override;
    void draw(gfx::Context& context, const gfx::Rect& rect) override;

private:
    void relayout();
    double wrapWidth() const;

    std::optional<TextRenderData> m_data;
    // Wrapping width: the view's width less the padding on both sides.
    double m_wrapWidth{0};
    std::optional<gfx::TextLayout> m_layout;
};

} // namespace text
