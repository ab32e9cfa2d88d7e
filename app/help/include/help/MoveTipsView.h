#pragma once

#include <ui/View.h>

#include <memory>
#include <optional>
#include <string>

namespace ui {
class ImageView;
class Label;
} // namespace ui

namespace help {

// The shadow panel's hint that the shadow follows a drag: an icon left of one line of text, the text's
// centre 12 points right of the view's centre. Stays until its owner hides it. Main thread only.
class MoveTipsView : public ui::View {
public:
    using ui::View::View;

    const std::optional<std::string>& title() const { return m_title; }
    // Shows `title` (no text when empty) and lays the hint out at once.
    void setTitle(std::optional<std::string> title);

    const std::shared_ptr<ui::ImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<ui::Label>& label() const { return m_label; }

    // Builds the icon and the label with the move hint's text; once, on creation.
    virtual void setupUI();

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    std::optional<std::string> m_title;
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::Label> m_label;
};

} // namespace help
