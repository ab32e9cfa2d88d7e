#pragma once

#include <ui/View.h>

#include <functional>
#include <memory>
#include <vector>

namespace ui {
class ImageView;
class Label;
} // namespace ui

namespace foundation {

class SegmentSliderView;

// A choice of five enlargement factors, 100 % to 200 % in steps of 25 %, on a SegmentSliderView with a
// label under each step; the chosen step's label is highlighted and 125 % carries a recommendation mark.
// Main thread only.
class ProportionSliderView : public ui::View {
public:
    using ui::View::View;

    // Told the chosen factor (1.0 ... 2.0) on every touch-down and touch move of the track.
    using ValueChanged = std::function<void(double factor)>;
    const ValueChanged& valueChanged() const { return m_valueChanged; }
    void setValueChanged(ValueChanged callback) { m_valueChanged = std::move(callback); }
    // The factor shown; storing one moves the track to the nearest step and highlights the label that
    // reads exactly that factor (none when no label does). valueChanged is not called.
    double defaultValue() const { return m_defaultValue; }
    void setDefaultValue(double value);

    const std::shared_ptr<SegmentSliderView>& sliderView() const { return m_sliderView; }
    const std::vector<std::shared_ptr<ui::Label>>& valueLabels() const { return m_valueLabels; }
    const std::shared_ptr<ui::ImageView>& recommendImageView() const { return m_recommendImageView; }

    // Builds the track, labels and mark; runs once, on creation.
    virtual void setupUI();
    // Highlights the label reading `factor` as a percentage and tints the mark.
    virtual void updateLabels(double factor);

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    ValueChanged m_valueChanged;
    double m_defaultValue{1.25};
    std::shared_ptr<SegmentSliderView> m_sliderView;
    std::vector<std::shared_ptr<ui::Label>> m_valueLabels;
    std::shared_ptr<ui::ImageView> m_recommendImageView;
};

} // namespace foundation
