#include <ui/TimingFunction.h>

#include <algorithm>
#include <cmath>

namespace ui {

TimingFunction::TimingFunction(double c1x, double c1y, double c2x, double c2y)
    : m_c1x(std::clamp(c1x, 0.0, 1.0)), m_c1y(c1y), m_c2x(std::clamp(c2x, 0.0, 1.0)), m_c2y(c2y) {}

TimingFunction TimingFunction::spring(double dampingRatio, double initialVelocity, double duration) {
    TimingFunction f;
    f.m_kind = Kind::Spring;
    f.m_damping = std::clamp(dampingRatio, 0.01, 1.0);
    // Pick the stiffness so the envelope decays to 1/1000 of the distance by
    // the end; the remainder is snapped away at fraction 1.
    f.m_omega = std::log(1000.0) / f.m_damping;
    f.m_velocity = initialVelocity * std::max(duration, 0.0);
    return f;
}

double TimingFunction::operator()(double fraction) const {
    if (fraction <= 0.0)
        return 0.0;
    if (fraction >= 1.0)
        return 1.0;
    return m_kind == Kind::Spring ? springProgress(fraction) : bezier(fraction);
}

namespace {

double cubic(double a, double b, double t) {
    // Bézier with end points 0 and 1 and inner control values a, b.
    double u = 1.0 - t;
    return 3.0 * u * u * t * a + 3.0 * u * t * t * b + t * t * t;
}

double cubicSlope(double a, double b, double t) {
    double u = 1.0 - t;
    return 3.0 * u * u * a + 6.0 * u * t * (b - a) + 3.0 * t * t * (1.0 - b);
}

} // namespace

double TimingFunction::bezier(double x) const {
    if (m_c1x == m_c1y && m_c2x == m_c2y)
        return x;
    // Solve x(t) = x by Newton's method, falling back to bisection where the
    // slope vanishes; x(t) is monotonic because the control x values are in [0, 1].
    double t = x;
    for (int i = 0; i < 8; ++i) {
        double error = cubic(m_c1x, m_c2x, t) - x;
        if (std::abs(error) < 1e-9)
            return cubic(m_c1y, m_c2y, t);
        double slope = cubicSlope(m_c1x, m_c2x, t);
        if (std::abs(slope) < 1e-6)
            break;
        t -= error / slope;
    }
    double lo = 0.0, hi = 1.0;
    t = x;
    for (int i = 0; i < 60; ++i) {
        double value = cubic(m_c1x, m_c2x, t);
        if (std::abs(value - x) < 1e-12)
            break;
        if (value < x)
            lo = t;
        else
            hi = t;
        t = 0.5 * (lo + hi);
    }
    return cubic(m_c1y, m_c2y, t);
}

double TimingFunction::springProgress(double u) const {
    // Damped harmonic oscillator y'' + 2ζω y' + ω² y = 0 for the remaining
    // distance y = 1 - progress, with y(0) = 1 and y'(0) = -v0.
    double zeta = m_damping;
    double omega = m_omega;
    double v0 = m_velocity;
    double remaining;
    if (zeta >= 1.0) {
        remaining = std::exp(-omega * u) * (1.0 + (omega - v0) * u);
    } else {
        double damped = omega * std::sqrt(1.0 - zeta * zeta);
        double b = (zeta * omega - v0) / damped;
        remaining = std::exp(-zeta * omega * u) * (std::cos(damped * u) + b * std::sin(damped * u));
    }
    return 1.0 - remaining;
}

} // namespace ui
