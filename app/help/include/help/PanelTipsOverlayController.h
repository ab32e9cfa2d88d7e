#pragma once

#include <help/ToolTipsOverlayController.h>

#include <memory>
#include <string_view>

namespace ui {
class ImageView;
class Label;
} // namespace ui
namespace foundation {
class BaseButton;
class BaseLabel;
class EditSlider;
} // namespace foundation

namespace help {

// The tool tips over a brush panel: a still copy of the panel's columns (the offset column, and for some
// tools a second one), each with a curved arrow and a tip above the panel. Main thread only.
class PanelTipsOverlayController : public ToolTipsOverlayController {
public:
    using ToolTipsOverlayController::ToolTipsOverlayController;

    // Null until the view loads; the right column's parts stay null for an overlay without one.
    const std::shared_ptr<ui::Label>& offsetTips() const { return m_offsetTips; }
    const std::shared_ptr<ui::ImageView>& offsetImage() const { return m_offsetImage; }
    const std::shared_ptr<ui::Label>& sizeTips() const { return m_sizeTips; }
    const std::shared_ptr<ui::ImageView>& sizeImage() const { return m_sizeImage; }
    const std::shared_ptr<ui::View>& offsetView() const { return m_offsetView; }
    const std::shared_ptr<foundation::BaseLabel>& offsetTitleLabel() const { return m_offsetTitleLabel; }
    const std::shared_ptr<foundation::EditSlider>& offsetSliderView() const { return m_offsetSliderView; }
    const std::shared_ptr<foundation::BaseLabel>& offsetSliderLabel() const { return m_offsetSliderLabel; }
    const std::shared_ptr<ui::View>& sizeView() const { return m_sizeView; }
    const std::shared_ptr<foundation::BaseButton>& sizeTitleButton() const { return m_sizeTitleButton; }
    const std::shared_ptr<foundation::EditSlider>& sizeSliderView() const { return m_sizeSliderView; }
    const std::shared_ptr<foundation::BaseLabel>& sizeSliderLabel() const { return m_sizeSliderLabel; }

protected:
    void setupUI() override;
    void layoutTips(double top, double width) override;

    // The second column: its title and tip keys (an empty title: no second column) and its minimum.
    virtual std::string_view sizeTitleKey() const { return {}; }
    virtual std::string_view sizeTipKey() const { return {}; }
    virtual float sizeMinimum() const { return 1; }
    // Where the second arrow goes across the overlay `width` wide.
    virtual double sizeArrowX(double width);
    // The measured width (plus 1) of the second column's title.
    double sizeTitleWidth() const { return m_sizeTitleWidth; }

private:
    std::shared_ptr<ui::Label> m_offsetTips;
    std::shared_ptr<ui::ImageView> m_offsetImage;
    std::shared_ptr<ui::Label> m_sizeTips;
    std::shared_ptr<ui::ImageView> m_sizeImage;
    std::shared_ptr<ui::View> m_offsetView;
    std::shared_ptr<foundation::BaseLabel> m_offsetTitleLabel;
    std::shared_ptr<foundation::EditSlider> m_offsetSliderView;
    std::shared_ptr<foundation::BaseLabel> m_offsetSliderLabel;
    std::shared_ptr<ui::View> m_sizeView;
    std::shared_ptr<foundation::BaseButton> m_sizeTitleButton;
    std::shared_ptr<foundation::EditSlider> m_sizeSliderView;
    std::shared_ptr<foundation::BaseLabel> m_sizeSliderLabel;
    double m_sizeTitleWidth{0};
};

} // namespace help
