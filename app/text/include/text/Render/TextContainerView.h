#pragma once

#include <text/Render/TextRenderData.h>
#include <text/TextModel.h>

#include <ui/TextViewDelegate.h>
#include <ui/View.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class ScrollView;
class TextView;
} // namespace ui

namespace foundation {
class BaseLabel;
}

namespace text {

class TextKitRender;

// The live text preview: the user types into a text view whose own glyphs are invisible, while a
// TextKitRender underneath draws the same text in the model's full style, and a placeholder shows while
// the text is empty. Keeps the three in step (attributes, insets, size, place, scroll offset) and writes
// the measured wrapping width back into the model, so the text layer made from it wraps the same way.
// Create with ui::make<TextContainerView>(frame); main thread only.
class TextContainerView : public ui::View, public ui::TextViewDelegate {
public:
    TextContainerView();
    explicit TextContainerView(const gfx::Rect& frame);
    ~TextContainerView() override;

    const std::optional<TextModel>& data() const { return m_data; }
    // Stores the model and, while refreshing is on, rebuilds the preview from it.
    void setData(std::optional<TextModel> data);

    // Told the text after every edit the user makes.
    using TextDidChange = std::function<void(const std::string& text)>;
    void setTextDidChange(TextDidChange callback) { m_textDidChange = std::move(callback); }

    const std::optional<TextRenderData>& renderData() const { return m_renderData; }
    bool isRefresh() const { return m_isRefresh; }
    bool isLayouting() const { return m_isLayouting; }
    const gfx::Rect& preFrame() const { return m_preFrame; }

    // Rebuilds the preview from the stored model (after the space around it changed).
    void refresh();
    // Sizes and places the text view, placeholder and drawing for the current model and bounds.
    void updateLayout();

    const std::shared_ptr<ui::TextView>& textView() const { return m_textView; }
    const std::shared_ptr<foundation::BaseLabel>& placeholderView() const { return m_placeholderView; }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return m_scrollView; }
    const std::shared_ptr<TextKitRender>& renderView() const { return m_renderView; }

    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    void textViewDidChange(ui::TextView& textView) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    void followData();
    std::string description() const;

    std::optional<TextModel> m_data;
    TextDidChange m_textDidChange;
    std::optional<TextRenderData> m_renderData;
    bool m_isRefresh{true};
    bool m_isLayouting{false};
    gfx::Rect m_preFrame;
    std::shared_ptr<ui::TextView> m_textView;
    std::shared_ptr<foundation::BaseLabel> m_placeholderView;
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<TextKitRender> m_renderView;
};

} // namespace text
