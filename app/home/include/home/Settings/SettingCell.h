#pragma once

#include <home/Settings/SettingCellLocation.h>

#include <ui/CollectionViewCell.h>

#include <memory>

namespace ui {
class ImageView;
class Label;
class ShapeLayer;
} // namespace ui

namespace home {

// The row of the settings screen and of its language and export-resolution lists: an icon, a title, a
// value at the right, an arrow (a check mark in the lists) and a separator, with a pressed overlay whose
// corners follow the row's place in its card. Built in code; the screens set its parts directly.
// Main thread only.
class SettingCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;

    ui::ImageView& imageView() const { return *m_imageView; }
    ui::Label& titleLabel() const { return *m_titleLabel; }
    ui::Label& subLabel() const { return *m_subLabel; }
    ui::ImageView& nextMark() const { return *m_nextMark; }
    ui::View& lineView() const { return *m_lineView; }
    ui::ShapeLayer& highlightedLayer() const { return *m_highlightedLayer; }

    SettingCellLocation location() const { return m_location; }
    virtual void setLocation(SettingCellLocation location);
    // True puts the value where the arrow would stand (20 points from the right, else 40).
    bool isSubLabelToRight() const { return m_isSubLabelToRight; }
    virtual void setSubLabelToRight(bool toRight);
    // Where the title and the separator start (60 points: after the icon; the lists use 16).
    double contentLeft() const { return m_contentLeft; }
    void setContentLeft(double left);

    void setHighlighted(bool highlighted) override;

    static constexpr double kCornerRadius = 8;

protected:
    void initialize() override;
    virtual void setupUI();
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_subLabel;
    std::shared_ptr<ui::ImageView> m_nextMark;
    std::shared_ptr<ui::View> m_lineView;
    std::shared_ptr<ui::ShapeLayer> m_highlightedLayer;
    SettingCellLocation m_location{SettingCellLocation::standard};
    bool m_isSubLabelToRight{false};
    double m_contentLeft{60};
};

} // namespace home
