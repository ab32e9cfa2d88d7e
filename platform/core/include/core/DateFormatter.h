#pragma once

#include <core/Date.h>

#include <string>

namespace core {

// Formats dates with a fixed pattern in the POSIX locale (English names, Gregorian calendar, ASCII digits)
// and the device's time zone (the TZ environment, as the C library reads it) or UTC.
//
// Pattern letters: y (yyyy four digits, yy two), M/MM (month number), MMM/MMMM (Jan/January), d/dd,
// E/EE/EEE (Mon), EEEE (Monday), H/HH (0-23), h/hh (1-12), a (AM/PM), m/mm, s/ss, S... (fraction of a
// second, one digit per letter), Z (+0100). Text in single quotes is literal ('' is a quote); any other
// character, unquoted letters such as 'T' included, is copied as it is.
class DateFormatter {
public:
    enum class TimeZone { Device, UTC };

    explicit DateFormatter(std::string format, TimeZone timeZone = TimeZone::Device);

    std::string string(Date date) const;

    const std::string& format() const { return m_format; }

private:
    std::string m_format;
    TimeZone m_timeZone;
};

} // namespace core
