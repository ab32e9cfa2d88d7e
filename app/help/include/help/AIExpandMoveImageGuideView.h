#pragma once

#include <ui/View.h>

#include <gfx/Point.h>

#include <memory>
#include <optional>

namespace ui {
class ImageView;
class Label;
} // namespace ui

namespace help {

// The dimmed full-screen hint over the AI expand screen that the photo can be moved inside the new
// canvas: a picture with two lines of text below it. The first touch anywhere removes it. Main thread
// only.
class AIExpandMoveImageGuideView : public ui::View {
public:
    using ui::View::View;

    // Where the picture's centre goes, in the view's coordinates; the view's centre when absent.
    const std::optional<gfx::Point>& targetPoint() const { return m_targetPoint; }
    void setTargetPoint(std::optional<gfx::Point> point);

    const std::shared_ptr<ui::ImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<ui::Label>& label() const { return m_label; }

    // Dims the view and fills the picture and the text; once, on creation.
    virtual void setupUI();

protected:
    void initialize() override;
    void layoutSubviews() override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;

private:
    std::optional<gfx::Point> m_targetPoint;
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::Label> m_label;
};

} // namespace help
