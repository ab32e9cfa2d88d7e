#pragma once

#include <foundation/CanvasSetting.h>

#include <ui/View.h>

#include <functional>
#include <memory>
#include <optional>

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

namespace foundation {

// One tappable canvas-aspect choice: a box of the choice's proportions (fitting a 55-point square, a
// landscape box standing on its bottom edge) with the choice's icon, and its caption below. Main thread
// only.
class AspectSettingItemView : public ui::View {
public:
    using ui::View::View;

    const std::optional<CanvasSetting>& setting() const { return m_setting; }
    // Shows the setting's icon (as a template), title and aspect; no relayout is asked for.
    void setSetting(std::optional<CanvasSetting> setting);

    bool isSelected() const { return m_isSelected; }
    // Selected: main-colour box with a white icon and a main-colour title; otherwise greys.
    void setSelected(bool selected);

    // Width ÷ height of the box: the setting's layoutAspect, 1 without a setting.
    double aspect() const { return m_aspect; }

    // Runs on a tap, with this item.
    std::function<void(AspectSettingItemView&)> action;

    const std::shared_ptr<ui::ImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Button>& button() const { return m_button; }

    static constexpr double kBoxSide = 55;
    static constexpr double kTitleGap = 8;

protected:
    void initialize() override;
    virtual void setupViews();
    void layoutSubviews() override;
    void handleButtonClick();

private:
    std::optional<CanvasSetting> m_setting;
    bool m_isSelected{false};
    double m_aspect{1};
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Button> m_button;
};

} // namespace foundation
