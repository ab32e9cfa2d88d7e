#pragma once

namespace ui {

// Maps an animation's linear time fraction (0..1) to its progress fraction.
// Either a cubic Bézier through (0,0), c1, c2, (1,1), as the named curves are,
// or a damped spring that settles at 1 by the end of the fraction range.
class TimingFunction {
public:
    TimingFunction() = default; // linear
    TimingFunction(double c1x, double c1y, double c2x, double c2y);

    static TimingFunction linear() { return {}; }
    static TimingFunction easeIn() { return {0.42, 0.0, 1.0, 1.0}; }
    static TimingFunction easeOut() { return {0.0, 0.0, 0.58, 1.0}; }
    static TimingFunction easeInEaseOut() { return {0.42, 0.0, 0.58, 1.0}; }
    // The gentle curve layer animations use when none is given.
    static TimingFunction standard() { return {0.25, 0.1, 0.25, 1.0}; }

    // A spring settling within `duration` seconds. `dampingRatio` is in
    // (0, 1] (1 = no overshoot); `initialVelocity` is in whole distances per
    // second (1 = the full distance covered in one second at the start).
    static TimingFunction spring(double dampingRatio, double initialVelocity, double duration);

    double operator()(double fraction) const;

    bool isSpring() const { return m_kind == Kind::Spring; }
    bool operator==(const TimingFunction&) const = default;

private:
    enum class Kind { Bezier, Spring };
    double bezier(double x) const;
    double springProgress(double fraction) const;

    Kind m_kind{Kind::Bezier};
    double m_c1x{0.0};
    double m_c1y{0.0};
    double m_c2x{1.0};
    double m_c2y{1.0};
    // Spring in fraction units: damping ratio, natural frequency and initial
    // velocity, both scaled by the duration.
    double m_damping{1.0};
    double m_omega{0.0};
    double m_velocity{0.0};
};

} // namespace ui
