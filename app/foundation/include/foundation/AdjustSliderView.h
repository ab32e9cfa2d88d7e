#pragma once

#include <ui/View.h>

#include <functional>
#include <memory>

namespace media {
class Haptics;
}

namespace ui {
class Label;
}

namespace foundation {

// A slider for adjustments that run to both sides of a neutral value (brightness, warmth): a grey track,
// a dot at the start value, an accent bar from the start to the thumb, and a label at the right end
// showing how far the thumb is from the start in hundredths of the range. Returning to the start gives a
// light tick. Drawn with plain views. Main thread only.
class AdjustSliderView : public ui::View {
public:
    using ui::View::View;

    // Told the value on every touch-down and touch move: the position rounded down to hundredths, turned
    // into a value of the range.
    using ValueChanged = std::function<void(double value)>;
    const ValueChanged& valueChanged() const { return m_valueChanged; }
    void setValueChanged(ValueChanged callback) { m_valueChanged = std::move(callback); }

    double maxValue() const { return m_maxValue; }
    double minValue() const { return m_minValue; }
    double startValue() const { return m_startValue; }
    // Where startValue lies in the range, 0...1.
    double startProgress() const { return m_startProgress; }
    double valueLabelWidth() const { return m_valueLabelWidth; }
    void setValueLabelWidth(double width) { m_valueLabelWidth = width; }
    // Whether the thumb was more than 0.01 from the start at the last touch.
    bool isChanged() const { return m_isChanged; }

    // The thumb's place in the range, 0...1 (clamped); setting it moves the thumb, the bar and the label
    // (once the view is wide enough) and tells nobody.
    double progressValue() const { return m_progressValue; }
    void setProgressValue(double value);

    const std::shared_ptr<ui::View>& indicatorView() const { return m_indicatorView; }
    const std::shared_ptr<ui::View>& startPointView() const { return m_startPointView; }
    const std::shared_ptr<ui::View>& valueIndicatorView() const { return m_valueIndicatorView; }
    const std::shared_ptr<ui::View>& backgroundView() const { return m_backgroundView; }
    const std::shared_ptr<ui::Label>& valueLabel() const { return m_valueLabel; }

    // Builds the subviews; runs once, on creation.
    virtual void setupUI();
    // Shows an adjustment: its range, neutral value and current value. An empty or reversed range keeps
    // the positions as they were. Tells nobody.
    virtual void configure(double minValue, double maxValue, double startValue, double value);
    // Places the start dot, hidden when the start is an end of the range.
    virtual void layoutStartPoint();
    // A finger at `x`: moves the thumb there, ticks on coming back to the start, reports the value.
    virtual void handleTouch(double x);

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    // The thumb's travel: the width less the label area and one thumb.
    double usableLength() const;

    ValueChanged m_valueChanged;
    double m_maxValue{1};
    double m_minValue{0};
    double m_startValue{0};
    double m_startProgress{0};
    std::shared_ptr<media::Haptics> m_feedback;
    double m_valueLabelWidth{29};
    std::shared_ptr<ui::View> m_indicatorView;
    double m_progressValue{0};
    std::shared_ptr<ui::View> m_startPointView;
    std::shared_ptr<ui::View> m_valueIndicatorView;
    std::shared_ptr<ui::View> m_backgroundView;
    std::shared_ptr<ui::Label> m_valueLabel;
    bool m_isChanged{false};
};

} // namespace foundation
