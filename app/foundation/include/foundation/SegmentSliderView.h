#pragma once

#include <ui/View.h>

#include <functional>
#include <memory>

namespace media {
class Haptics;
}

namespace ui {
class ImageView;
class Layer;
class ShapeLayer;
} // namespace ui

namespace foundation {

// A track with five positions (0, 0.25, 0.5, 0.75, 1) drawn with layers: a grey line with dots, the part
// up to the position in the accent colour, and a thumb. A touch snaps to the nearest position and is
// reported at once; touch-down and each change of position give a light tick (a short sound where the
// hardware has no haptics). Touches up to 10 points beside the view still move it. Main thread only.
class SegmentSliderView : public ui::View {
public:
    using ui::View::View;

    // Told the position after every touch-down and touch move, changed or not.
    using ValueChanged = std::function<void(double position)>;
    const ValueChanged& valueChanged() const { return m_valueChanged; }
    void setValueChanged(ValueChanged callback) { m_valueChanged = std::move(callback); }

    // The position; writing snaps it and moves the drawing at once, without callback or tick.
    double value() const { return m_progressValue; }
    void setValue(double value);

    double progressValue() const { return m_progressValue; }
    void setProgressValue(double value) { m_progressValue = value; }

    // The nearest of the five positions to `x` (a fraction of the width), within 0...1.
    static double snap(double x);

    const std::shared_ptr<ui::ShapeLayer>& backgroundLayer() const { return m_backgroundLayer; }
    const std::shared_ptr<ui::ShapeLayer>& progressLayer() const { return m_progressLayer; }
    const std::shared_ptr<ui::Layer>& maskLayer() const { return m_maskLayer; }
    const std::shared_ptr<ui::ImageView>& indicatorView() const { return m_indicatorView; }

    // Builds the layers and the thumb; runs once, on creation.
    virtual void setupUI();
    // Moves the accent drawing's mask and the thumb to progressValue.
    virtual void refreshProgress();

    ui::View* hitTest(gfx::Point point, const ui::Event* event) override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    void playFeedback();
    media::Haptics& feedback();

    ValueChanged m_valueChanged;
    std::shared_ptr<media::Haptics> m_feedback;
    double m_progressValue{0.25};
    std::shared_ptr<ui::ShapeLayer> m_backgroundLayer;
    std::shared_ptr<ui::ShapeLayer> m_progressLayer;
    std::shared_ptr<ui::Layer> m_maskLayer;
    std::shared_ptr<ui::ImageView> m_indicatorView;
};

} // namespace foundation
