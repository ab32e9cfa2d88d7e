#pragma once

#include <ui/Control.h>

#include <gfx/Color.h>
#include <gfx/Forward.h>

#include <map>
#include <memory>
#include <optional>

namespace ui {

class ImageView;

// A value between a minimum and a maximum, chosen by dragging a thumb along a
// track. The track left of the thumb shows the minimum track tint (the tint
// colour by default), the rest the maximum track tint; the thumb is a round
// knob in the thumb tint unless a thumb image is set for the state (the
// value for the exact state, else for Normal; the thumb counts as
// highlighted while it is dragged).
//
// A touch on the thumb (or within 15 points of it) starts a drag; the value
// then follows the finger so that the thumb stays under it, and ValueChanged
// is sent for every change while dragging when `continuous` (the default),
// else once when the finger lifts. Touches elsewhere on the track change
// nothing. Setting the value from code sends no event.
//
// Geometry comes from the virtual trackRect() and thumbRect(), asked on every
// layout and value change. Create with make<Slider>().
class Slider : public Control {
public:
    using Control::Control;
    ~Slider() override;

    float value() const { return m_value; }
    // Clamped to the range.
    void setValue(float value, bool animated = false);
    float minimumValue() const { return m_minimumValue; }
    // The maximum follows a minimum raised above it (and the other way round).
    void setMinimumValue(float value);
    float maximumValue() const { return m_maximumValue; }
    void setMaximumValue(float value);
    bool isContinuous() const { return m_continuous; }
    void setContinuous(bool continuous) { m_continuous = continuous; }

    // Colours; none restores the default.
    gfx::Color minimumTrackTintColor() const;
    void setMinimumTrackTintColor(std::optional<gfx::Color> color);
    gfx::Color maximumTrackTintColor() const;
    void setMaximumTrackTintColor(std::optional<gfx::Color> color);
    gfx::Color thumbTintColor() const;
    void setThumbTintColor(std::optional<gfx::Color> color);

    void setThumbImage(std::shared_ptr<gfx::Image> image, ControlState state);
    std::shared_ptr<gfx::Image> thumbImage(ControlState state) const;
    std::shared_ptr<gfx::Image> currentThumbImage() const;

    // The track: the full width of `bounds`, centred vertically.
    virtual gfx::Rect trackRect(const gfx::Rect& bounds) const;
    // The thumb for `value`: the thumb image's size (or the knob's), centred
    // on the track's centre line, its centre moving from the track's start
    // plus half a thumb to its end minus half a thumb.
    virtual gfx::Rect thumbRect(const gfx::Rect& bounds, const gfx::Rect& trackRect, float value) const;

    gfx::Size sizeThatFits(gfx::Size size) const override;
    gfx::Size intrinsicContentSize() const override;

protected:
    void constructParts() override;
    void layoutSubviews() override;
    void stateDidChange() override;
    void tintColorDidChange() override;
    void traitCollectionDidChange(const TraitCollection& previous) override;

    bool beginTracking(const Touch& touch, const Event* event) override;
    bool continueTracking(const Touch& touch, const Event* event) override;
    void endTracking(const Touch* touch, const Event* event) override;

private:
    void updateParts();
    void updateLook();
    gfx::Size thumbSize() const;
    // The value whose thumb centre lies at `x` (bounds space).
    float valueForThumbCenter(double x) const;

    float m_value{0};
    float m_minimumValue{0};
    float m_maximumValue{1};
    bool m_continuous{true};

    std::optional<gfx::Color> m_minimumTrackTint;
    std::optional<gfx::Color> m_maximumTrackTint;
    std::optional<gfx::Color> m_thumbTint;
    std::map<ControlState, std::shared_ptr<gfx::Image>> m_thumbImages;

    std::shared_ptr<View> m_minimumTrack;
    std::shared_ptr<View> m_maximumTrack;
    std::shared_ptr<ImageView> m_thumb;

    // While dragging: the finger's distance from the thumb's centre, and the
    // value when the drag began.
    double m_grabOffset{0};
    float m_valueAtBegin{0};
    bool m_dragging{false};
};

} // namespace ui
