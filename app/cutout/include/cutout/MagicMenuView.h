#pragma once

#include <ui/View.h>

#include <functional>
#include <memory>
#include <string>

namespace foundation {
class BaseLabel;
class EditSlider;
} // namespace foundation

namespace cutout {

// The settings panel of the magic tool (touch offset 0...50 and brush size 30...50), also used for the auto
// tool, whose host turns the right column into the colour threshold (range, value and title). The host
// creates it with the screen's width and a height of 90. Main thread only.
class MagicMenuView : public ui::View {
public:
    using ui::View::View;

    // Each called with the slider's whole value on every value change, also when it repeats.
    std::function<void(int)> offsetHandle;
    std::function<void(int)> sizeHandle;

    void updateOffset(double value);
    void updateSize(double value);
    // The right column's title, re-measured.
    void setSizeTitle(const std::string& title);

    void offsetAction();
    void sizeAction();

    ui::View& offsetView() const { return *m_offsetView; }
    foundation::BaseLabel& offsetTitleLabel() const { return *m_offsetTitleLabel; }
    foundation::EditSlider& offsetSliderView() const { return *m_offsetSliderView; }
    foundation::BaseLabel& offsetSliderLabel() const { return *m_offsetSliderLabel; }
    ui::View& sizeView() const { return *m_sizeView; }
    foundation::BaseLabel& sizeTitleLabel() const { return *m_sizeTitleLabel; }
    foundation::EditSlider& sizeSliderView() const { return *m_sizeSliderView; }
    foundation::BaseLabel& sizeSliderLabel() const { return *m_sizeSliderLabel; }

protected:
    void initialize() override;

private:
    std::shared_ptr<ui::View> m_offsetView;
    std::shared_ptr<foundation::BaseLabel> m_offsetTitleLabel;
    std::shared_ptr<foundation::EditSlider> m_offsetSliderView;
    std::shared_ptr<foundation::BaseLabel> m_offsetSliderLabel;
    std::shared_ptr<ui::View> m_sizeView;
    std::shared_ptr<foundation::BaseLabel> m_sizeTitleLabel;
    std::shared_ptr<foundation::EditSlider> m_sizeSliderView;
    std::shared_ptr<foundation::BaseLabel> m_sizeSliderLabel;
};

} // namespace cutout
