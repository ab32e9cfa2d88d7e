#pragma once

#include <ui/CollectionReusableView.h>

#include <memory>

namespace ui {

// One item of a collection view. Put content in contentView(); the optional
// background views lie behind it, the selected one shown only while the
// cell is selected or highlighted.
class CollectionViewCell : public CollectionReusableView {
public:
    using CollectionReusableView::CollectionReusableView;

    const std::shared_ptr<View>& contentView() const { return m_contentView; }
    const std::shared_ptr<View>& backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& selectedBackgroundView() const { return m_selectedBackgroundView; }
    void setSelectedBackgroundView(std::shared_ptr<View> view);

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    // Set while a finger presses the cell.
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);

    void prepareForReuse() override;

protected:
    void constructParts() override;
    void layoutSubviews() override;

private:
    void updateBackgrounds();

    std::shared_ptr<View> m_contentView;
    std::shared_ptr<View> m_backgroundView;
    std::shared_ptr<View> m_selectedBackgroundView;
    bool m_selected{false};
    bool m_highlighted{false};
};

} // namespace ui
