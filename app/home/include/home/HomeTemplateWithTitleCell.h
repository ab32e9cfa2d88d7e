#pragma once

#include <home/HomeTemplateCell.h>

#include <optional>
#include <string>

namespace ui {
class Label;
}

namespace home {

// A template tile with its title: the image area is as wide as the cell and `imageAspect` (width over
// height) decides its height (0: the whole cell), the title lies centred 4 points below it in up to two
// lines. Main thread only.
class HomeTemplateWithTitleCell : public HomeTemplateCell {
public:
    using HomeTemplateCell::HomeTemplateCell;

    static constexpr double kTitleGap = 4;

    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(std::optional<std::string> title);
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    double imageAspect() const { return m_imageAspect; }
    void setImageAspect(double aspect);

protected:
    gfx::Rect containerFrame() const override;
    void addTitleLabel() override;
    void layoutSubviews() override;

private:
    void placeTitle();

    std::optional<std::string> m_title;
    std::shared_ptr<ui::Label> m_titleLabel;
    double m_imageAspect{1.0};
};

} // namespace home
