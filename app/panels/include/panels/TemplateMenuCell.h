#pragma once

#include <ui/CollectionViewCell.h>

#include <memory>

namespace ui {
class Label;
}

namespace panels {

// One title pill of TemplateMenuView, made by the interface "TemplateMenuCell": the pill fills the cell
// with fully rounded ends and the title lies centred on it. Selection switches the title and pill
// colours (accent pill when selected), each following the appearance. Main thread only.
class TemplateMenuCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;

    // Outlets.
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::View> containerView;

    void setSelected(bool selected) override;

protected:
    void layoutSubviews() override;

private:
    void applyColors();
};

} // namespace panels
