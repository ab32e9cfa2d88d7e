#pragma once

#include <ui/CollectionViewCell.h>

#include <memory>
#include <optional>
#include <string>

namespace foundation {
class BaseLabel;
}

namespace cutout {

// One category tab of the shape menu: its title, and a bar under it while chosen. Main thread only.
class ShapeTitleCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;

    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(std::optional<std::string> title);

    foundation::BaseLabel& titleLabel();
    ui::View& seletedView();

    void setSelected(bool selected) override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    void applyColors();

    std::optional<std::string> m_title;
    std::shared_ptr<foundation::BaseLabel> m_titleLabel;
    std::shared_ptr<ui::View> m_seletedView;
};

} // namespace cutout
