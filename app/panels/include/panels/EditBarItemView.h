#pragma once

#include <panels/EditBarItem.h>

#include <gfx/EdgeInsets.h>
#include <gfx/Font.h>
#include <ui/View.h>

#include <functional>
#include <memory>
#include <optional>

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

namespace panels {

// The tile of one edit bar tool: the icon at the top inset, the capitalised title below it, the badge
// of a new tool over the icon's right half. It dims while pressed and shows the normal, selected or
// (while it takes no touches) disabled colours. Made with an item and never re-bound; a tile made
// without one shows nothing and ignores taps. Main thread.
class EditBarItemView : public ui::View {
public:
    // A tile for `item`; the bars set imageHeight and contentInsert before it lays out.
    EditBarItemView(std::optional<EditBarItem> item, gfx::EdgeInsets contentInsert);
    explicit EditBarItemView(const gfx::Rect& frame = {});

    // The icon's height (48 until a bar sets its own).
    double imageHeight{48};
    // Only the top inset is used: the icon's top offset.
    gfx::EdgeInsets contentInsert{8, 0, 8, 0};
    const std::optional<EditBarItem>& item() const { return m_item; }
    // Copied from the item.
    std::function<void(EditBarItemView&)> action;

    std::shared_ptr<ui::ImageView> imageView;
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::Button> button;
    std::shared_ptr<ui::ImageView> newIconImageView;

    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool selected);

    // Builds the subviews from the item; once, at creation.
    virtual void setupUI();
    void updateColors();
    // Also applies the colour state and, with a disabled icon, swaps the icon.
    void setUserInteractionEnabled(bool enabled) override;

    void handleTouchDown();
    void handleTouchFinish();
    void handleButtonClick();

protected:
    void initialize() override;
    void layoutSubviews() override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

private:
    // The title's font for a tile `width` points wide.
    void fitTitle(double width);

    std::optional<EditBarItem> m_item;
    bool m_isSelected{false};
    gfx::Color m_defaultTitleColor;
    // The title's font at its full size.
    std::optional<gfx::Font> m_titleFont;
};

} // namespace panels
