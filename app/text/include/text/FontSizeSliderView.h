#pragma once

#include <ui/View.h>

#include <functional>
#include <memory>

namespace ui {
class ShapeLayer;
}

namespace text {

// The vertical text size slider: a grey triangle, wide at the top and pointed at the bottom, with a round
// white knob that follows the finger. Reports a progress from 0 (bottom) to 1 (top) while the knob is
// moved by touch, and the end of the touch separately. A view not taller than wide has no travel: its knob
// sits centred and its touches report nothing. Create with ui::make<FontSizeSliderView>(frame); main
// thread only.
class FontSizeSliderView : public ui::View {
public:
    FontSizeSliderView();
    explicit FontSizeSliderView(const gfx::Rect& frame);

    using ProgressValueChanged = std::function<void(double progress)>;
    void setProgressValueChanged(ProgressValueChanged callback) {
        m_progressValueChanged = std::move(callback);
    }
    using ProgressValueChangedFinished = std::function<void()>;
    void setProgressValueChangedFinished(ProgressValueChangedFinished callback) {
        m_progressValueChangedFinished = std::move(callback);
    }

    double progressValue() const { return m_progressValue; }
    // Clamps to 0...1, stores and moves the knob; reports nothing.
    void setProgressValue(double value);

    const std::shared_ptr<ui::View>& indicatorView() const { return m_indicatorView; }
    const std::shared_ptr<ui::ShapeLayer>& backgroundLayer() const { return m_backgroundLayer; }

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    void setupUI();
    void moveIndicator(double y);
    void placeIndicator();
    bool canTravel() const;

    ProgressValueChanged m_progressValueChanged;
    ProgressValueChangedFinished m_progressValueChangedFinished;
    std::shared_ptr<ui::View> m_indicatorView;
    std::shared_ptr<ui::ShapeLayer> m_backgroundLayer;
    double m_progressValue{0};
};

} // namespace text
