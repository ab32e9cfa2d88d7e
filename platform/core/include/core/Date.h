#pragma once

#include <compare>

namespace core {

// A point in wall time: seconds since 1970-01-01 00:00:00 UTC.
class Date {
public:
    Date() = default;
    explicit Date(double secondsSince1970) : m_seconds(secondsSince1970) {}

    // The run loop clock's wall time, so a ManualClock in tests fixes "now".
    static Date now();

    double timeIntervalSince1970() const { return m_seconds; }
    double timeIntervalSince(Date other) const { return m_seconds - other.m_seconds; }
    Date addingTimeInterval(double seconds) const { return Date(m_seconds + seconds); }

    auto operator<=>(const Date&) const = default;

private:
    double m_seconds{0.0};
};

} // namespace core
