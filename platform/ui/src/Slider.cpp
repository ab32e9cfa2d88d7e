/*
 * Shows a value as a thumb between two coloured bars and turns drags on the thumb back into
 * values. Values flow through setValue() into updateParts(), which places the parts using
 * thumbRect(). Dragging goes the other way through valueForThumbCenter(), which inverts the same
 * geometry. Colour, image and state changes go through updateLook(), which ends in updateParts()
 * because a new image can change the thumb's size.
 */
#include <ui/Slider.h>

#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/Touch.h>

#include <gfx/Image.h>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr double defaultTrackHeight = 4;
constexpr double knobDiameter = 28;
// How far beyond the thumb a touch still grabs it.
constexpr double thumbTouchMargin = 15;
constexpr double defaultHeight = 31;

} // namespace

Slider::~Slider() = default;

// The three parts must exist before updateLook() runs, since it dereferences them.
void Slider::constructParts() {
    Control::constructParts();
    m_minimumTrack = make<View>();
    m_maximumTrack = make<View>();
    m_thumb = make<ImageView>();
    for (auto& part : {m_minimumTrack, m_maximumTrack})
        part->setUserInteractionEnabled(false);
    addSubview(m_minimumTrack);
    addSubview(m_maximumTrack);
    addSubview(m_thumb);
    updateLook();
}

// ---- Value -------------------------------------------------------------------

void Slider::setValue(float value, bool animated) {
    // Clamping needs minimum <= maximum, which both range setters restore before calling here. No
    // event is sent from this method; the tracking methods do that.
    value = std::clamp(value, m_minimumValue, m_maximumValue);
    m_value = value;
    // The stored value changes at once, and the parts' frames are what gets animated.
    if (animated)
        View::animate(0.2, [this] { updateParts(); });
    else
        updateParts();
}

void Slider::setMinimumValue(float value) {
    m_minimumValue = value;
    // A minimum above the maximum pulls the maximum along: with a range of 0 to 1, setting 5 gives
    // 5 to 5, and the value is then clamped to 5.
    m_maximumValue = std::max(m_maximumValue, value);
    setValue(m_value);
}

void Slider::setMaximumValue(float value) {
    m_maximumValue = value;
    m_minimumValue = std::min(m_minimumValue, value);
    setValue(m_value);
}

// ---- Look --------------------------------------------------------------------

gfx::Color Slider::minimumTrackTintColor() const {
    return m_minimumTrackTint.value_or(tintColor());
}

void Slider::setMinimumTrackTintColor(std::optional<gfx::Color> color) {
    m_minimumTrackTint = std::move(color);
    updateLook();
}

gfx::Color Slider::maximumTrackTintColor() const {
    return m_maximumTrackTint.value_or(
        gfx::Color::dynamic(gfx::Color::rgb(0.47, 0.47, 0.5, 0.2), gfx::Color::rgb(0.47, 0.47, 0.5, 0.36)));
}

void Slider::setMaximumTrackTintColor(std::optional<gfx::Color> color) {
    m_maximumTrackTint = std::move(color);
    updateLook();
}

gfx::Color Slider::thumbTintColor() const {
    return m_thumbTint.value_or(gfx::Color::white());
}

void Slider::setThumbTintColor(std::optional<gfx::Color> color) {
    m_thumbTint = std::move(color);
    updateLook();
}

void Slider::setThumbImage(std::shared_ptr<gfx::Image> image, ControlState state) {
    // A null image removes the entry instead of being stored, so that thumbImage() can fall back
    // to the normal one.
    if (image)
        m_thumbImages[state] = std::move(image);
    else
        m_thumbImages.erase(state);
    updateLook();
}

std::shared_ptr<gfx::Image> Slider::thumbImage(ControlState state) const {
    // The match is on the exact combination of state flags. Null at the end makes updateLook()
    // draw the plain knob.
    if (auto it = m_thumbImages.find(state); it != m_thumbImages.end())
        return it->second;
    if (auto it = m_thumbImages.find(ControlState::Normal); it != m_thumbImages.end())
        return it->second;
    return nullptr;
}

std::shared_ptr<gfx::Image> Slider::currentThumbImage() const {
    // The thumb is highlighted while dragged, whether or not the finger is
    // still inside the control.
    ControlState current = ControlState(unsigned(state()) & ~unsigned(ControlState::Highlighted));
    if (m_dragging)
        current |= ControlState::Highlighted;
    return thumbImage(current);
}

void Slider::updateLook() {
    m_minimumTrack->setBackgroundColor(minimumTrackTintColor());
    m_maximumTrack->setBackgroundColor(maximumTrackTintColor());
    auto image = currentThumbImage();
    m_thumb->setImage(image);
    auto& knob = *m_thumb->layer();
    // Both branches set corner, border and shadow opacity, because the layer keeps what the
    // previous look left there.
    if (image) {
        m_thumb->setBackgroundColor(std::nullopt);
        knob.setCornerRadius(0);
        knob.setBorderWidth(0);
        knob.setShadowOpacity(0);
    } else {
        m_thumb->setBackgroundColor(thumbTintColor());
        knob.setCornerRadius(knobDiameter / 2);
        knob.setBorderWidth(0.5);
        knob.setBorderColor(gfx::Color::grey(0, 0.04));
        knob.setShadowColor(gfx::Color::black());
        knob.setShadowOpacity(0.15);
        knob.setShadowOffset({0, 3});
        knob.setShadowRadius(4);
    }
    updateParts();
}

void Slider::stateDidChange() {
    Control::stateDidChange();
    updateLook();
}

void Slider::tintColorDidChange() {
    Control::tintColorDidChange();
    updateLook();
}

void Slider::traitCollectionDidChange(const TraitCollection& previous) {
    Control::traitCollectionDidChange(previous);
    updateLook();
}

// ---- Geometry ----------------------------------------------------------------

gfx::Size Slider::thumbSize() const {
    // Reads the image already given to the view, so updateLook() must set it before the parts are
    // laid out.
    auto image = m_thumb->image();
    return image ? image->size() : gfx::Size{knobDiameter, knobDiameter};
}

// The bar is centred vertically: in bounds 31 high starting at 0 it runs from 13.5 to 17.5.
gfx::Rect Slider::trackRect(const gfx::Rect& bounds) const {
    return {bounds.minX(), bounds.midY() - defaultTrackHeight / 2, bounds.size.width, defaultTrackHeight};
}

// The thumb stays within the track, so its centre travels the track's width less its own. On a
// track 200 wide with a thumb of 28, the travel is 172 and the middle value puts the centre at 14
// + 86 = 100. An empty range puts it at the start.
gfx::Rect Slider::thumbRect(const gfx::Rect&, const gfx::Rect& track, float value) const {
    const gfx::Size size = thumbSize();
    const double range = double(m_maximumValue) - double(m_minimumValue);
    const double fraction = range > 0 ? (double(value) - m_minimumValue) / range : 0;
    const double travel = std::max(0.0, track.size.width - size.width);
    const double centerX = track.minX() + size.width / 2 + fraction * travel;
    return {centerX - size.width / 2, track.midY() - size.height / 2, size.width, size.height};
}

void Slider::updateParts() {
    const gfx::Rect b = bounds();
    const gfx::Rect track = trackRect(b);
    const gfx::Rect thumb = thumbRect(b, track, m_value);
    // On a track narrower than half the thumb the centre lies past the end, for example 14 on a
    // width of 10. Clamping keeps the second bar's width from going negative.
    const double split = std::clamp(thumb.midX(), track.minX(), track.maxX());
    m_minimumTrack->setFrame({track.minX(), track.minY(), split - track.minX(), track.size.height});
    m_maximumTrack->setFrame({split, track.minY(), track.maxX() - split, track.size.height});
    for (auto& part : {m_minimumTrack, m_maximumTrack})
        part->layer()->setCornerRadius(track.size.height / 2);
    m_thumb->setFrame(thumb);
}

void Slider::layoutSubviews() {
    Control::layoutSubviews();
    updateParts();
}

gfx::Size Slider::sizeThatFits(gfx::Size) const {
    return {bounds().size.width, std::max(defaultHeight, thumbSize().height)};
}

// There is no natural width, while a thumb image taller than the default height raises the height.
gfx::Size Slider::intrinsicContentSize() const {
    return {noIntrinsicMetric, std::max(defaultHeight, thumbSize().height)};
}

// ---- Tracking ----------------------------------------------------------------

float Slider::valueForThumbCenter(double x) const {
    const gfx::Rect b = bounds();
    const gfx::Rect track = trackRect(b);
    // Measured through thumbRect() so that subclasses moving the thumb keep
    // it under the finger.
    const double start = thumbRect(b, track, m_minimumValue).midX();
    const double end = thumbRect(b, track, m_maximumValue).midX();
    // Both ends coincide when the range is empty or the track is no wider than the thumb, and the
    // division below would then be by zero.
    if (end == start)
        return m_minimumValue;
    // With ends at 14 and 186, x = 100 gives 86 / 172 = 0.5. Positions beyond either end stick to
    // that end.
    const double fraction = std::clamp((x - start) / (end - start), 0.0, 1.0);
    return float(m_minimumValue + fraction * (double(m_maximumValue) - m_minimumValue));
}

bool Slider::beginTracking(const Touch& touch, const Event*) {
    const gfx::Point p = touch.location(this);
    const gfx::Rect b = bounds();
    const gfx::Rect thumb = thumbRect(b, trackRect(b), m_value);
    // The default knob of 28 can be grabbed within a square of 58. A touch elsewhere on the track
    // is declined and leaves the value alone.
    if (!thumb.insetBy(-thumbTouchMargin, -thumbTouchMargin).contains(p))
        return false;
    // Remembering where the thumb was grabbed keeps it from jumping to centre itself under the
    // finger.
    m_grabOffset = p.x - thumb.midX();
    m_valueAtBegin = m_value;
    m_dragging = true;
    updateLook();
    return true;
}

bool Slider::continueTracking(const Touch& touch, const Event*) {
    const float next = valueForThumbCenter(touch.location(this).x - m_grabOffset);
    // Moves that give the same value, such as dragging on past an end, cause neither layout nor
    // event. Otherwise the value is set first, so that handlers read the new one.
    if (next != m_value) {
        setValue(next);
        if (m_continuous)
            sendActions(ControlEvent::ValueChanged);
    }
    return true;
}

void Slider::endTracking(const Touch*, const Event*) {
    // When not continuous, the drag reports once here, and not at all if it ended on the value it
    // began with.
    if (!m_continuous && m_value != m_valueAtBegin)
        sendActions(ControlEvent::ValueChanged);
    m_dragging = false;
    updateLook();
}

} // namespace ui
