#pragma once

#include <ui/CollectionViewCell.h>

#include <memory>

namespace ui {
class Label;
}

namespace ai {

// One prompt chip: the prompt on a rounded background, "MainColor" with white text when selected, a pale
// pink with dark grey text otherwise. Main thread only.
class AIAvatarPromptListCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;

    bool hasSelected() const { return m_hasSelected; }
    // Restyles the chip.
    void setHasSelected(bool selected);

    const std::shared_ptr<ui::Label>& textLabel() const { return m_textLabel; }

    // Builds the label and the rounded look (from construction).
    virtual void setupViews();

    // Space left and right of the text.
    static constexpr double kTextInset = 12;

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    void updateSelection();

    bool m_hasSelected{false};
    std::shared_ptr<ui::Label> m_textLabel;
};

} // namespace ai
