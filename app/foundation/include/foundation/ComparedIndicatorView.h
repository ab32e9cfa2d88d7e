#pragma once

#include <foundation/ComparedIndicatorDelegate.h>

#include <ui/View.h>

#include <memory>

namespace ui {
class Button;
class GestureRecognizer;
class ImageView;
class Label;
} // namespace ui

namespace foundation {

// The draggable split line of a before/after comparison: a line, a "before" caption left of it, an
// "after" caption right of it and a handle that carries the drag. Touches on the handle's vertical band
// or on a caption go to the handle; every other touch falls through to the view beneath. Main thread only.
class ComparedIndicatorView : public ui::View {
public:
    using ui::View::View;

    std::weak_ptr<ComparedIndicatorDelegate> delegate;

    const std::shared_ptr<ui::ImageView>& lineImageView() const { return m_lineImageView; }
    const std::shared_ptr<ui::Label>& beforeLabel() const { return m_beforeLabel; }
    const std::shared_ptr<ui::Label>& afterLabel() const { return m_afterLabel; }
    const std::shared_ptr<ui::Button>& button() const { return m_button; }

    // The split as a fraction of the width; not clamped.
    double progress() const { return m_progress; }

    ui::View* hitTest(gfx::Point point, const ui::Event* event) override;

    static constexpr double kCaptionHeight = 26;
    static constexpr double kCaptionTop = 16;
    static constexpr double kCaptionGap = 16;
    static constexpr double kCaptionPadding = 24;
    static constexpr double kHandleWidth = 42;
    static constexpr double kHandleHeight = 30;
    // The handle's top as a fraction of the height.
    static constexpr double kHandleTop = 115.0 / 158.0;

protected:
    void initialize() override;
    void layoutSubviews() override;
    virtual void setupViews();
    virtual void panChanged(ui::GestureRecognizer& gesture);
    virtual void layoutIndicator();

private:
    std::shared_ptr<ui::ImageView> m_lineImageView;
    std::shared_ptr<ui::Label> m_beforeLabel;
    std::shared_ptr<ui::Label> m_afterLabel;
    std::shared_ptr<ui::Button> m_button;
    double m_progress{0.5};
};

} // namespace foundation
