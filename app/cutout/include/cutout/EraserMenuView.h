#pragma once

#include <ui/View.h>

#include <functional>
#include <memory>

namespace ui {
class ShapeLayer;
}
namespace foundation {
class BaseButton;
class BaseLabel;
class EditSlider;
} // namespace foundation

namespace cutout {

// The settings panel of the eraser and repair tools: a touch-offset slider, and a second slider that edits
// the brush size or the edge softness ("degree"). Tapping the second title only reports the mode; the
// host switches it with updateSize(). The host creates it with the screen's width and a height of 90.
// Main thread only.
class EraserMenuView : public ui::View {
public:
    using ui::View::View;

    bool isSize() const { return m_isSize; }

    // Each called with the slider's whole value on every value change, also when it repeats.
    std::function<void(int)> offsetHandle;
    std::function<void(int)> sizeHandle;
    // Called with isSize() when the second column's title is tapped.
    std::function<void(bool)> clickSizeHandle;

    void updateOffset(double value);
    // Sets the mode, retitles the second column ("size" or "degree") and shows `value` on its slider.
    void updateSize(bool isSize, double value);

    void offsetAction();
    void sizeAction();
    void sizeChange();

    ui::View& offsetView() const { return *m_offsetView; }
    foundation::BaseLabel& offsetTitleLabel() const { return *m_offsetTitleLabel; }
    foundation::EditSlider& offsetSliderView() const { return *m_offsetSliderView; }
    foundation::BaseLabel& offsetSliderLabel() const { return *m_offsetSliderLabel; }
    ui::View& sizeView() const { return *m_sizeView; }
    foundation::BaseButton& sizeTitleButton() const { return *m_sizeTitleButton; }
    ui::ShapeLayer& arrowLayer() const { return *m_arrowLayer; }
    foundation::EditSlider& sizeSliderView() const { return *m_sizeSliderView; }
    foundation::BaseLabel& sizeSliderLabel() const { return *m_sizeSliderLabel; }

protected:
    void initialize() override;
    // A shape layer's fill does not follow the appearance by itself.
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    void setSizeTitle(const std::string& title);
    void paintArrow();

    bool m_isSize{true};
    std::shared_ptr<ui::View> m_offsetView;
    std::shared_ptr<foundation::BaseLabel> m_offsetTitleLabel;
    std::shared_ptr<foundation::EditSlider> m_offsetSliderView;
    std::shared_ptr<foundation::BaseLabel> m_offsetSliderLabel;
    std::shared_ptr<ui::View> m_sizeView;
    std::shared_ptr<foundation::BaseButton> m_sizeTitleButton;
    std::shared_ptr<ui::ShapeLayer> m_arrowLayer;
    std::shared_ptr<foundation::EditSlider> m_sizeSliderView;
    std::shared_ptr<foundation::BaseLabel> m_sizeSliderLabel;
};

} // namespace cutout
