#pragma once

#include <ui/View.h>

#include <memory>

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

namespace home {

// One tile of the save page's tool row: a round coloured button with the tool's icon, the tool's name
// under it (at most two lines) and a small badge at the top right. The row fills in the parts. Main
// thread only.
class MoreToolsItemView : public ui::View {
public:
    using ui::View::View;

    static constexpr double kBadgeX = 43;
    static constexpr double kBadgeHeight = 12;
    static constexpr double kLabelGap = 8;
    static constexpr double kFontSize = 10;
    static constexpr int kLabelLines = 2;

    const std::shared_ptr<ui::Button>& button() const { return m_button; }
    const std::shared_ptr<ui::Label>& label() const { return m_label; }
    // The badge; without an image when the tile has none.
    const std::shared_ptr<ui::ImageView>& typeIcon() const { return m_typeIcon; }

    // How wide the name may be; negative means the tile's own width.
    double labelMaxWidth() const { return m_labelMaxWidth; }
    void setLabelMaxWidth(double width);

protected:
    void initialize() override;
    // Adds the button, the name and, above the button, the badge.
    virtual void setupUI();
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Button> m_button;
    std::shared_ptr<ui::Label> m_label;
    std::shared_ptr<ui::ImageView> m_typeIcon;
    double m_labelMaxWidth{-1};
};

} // namespace home
