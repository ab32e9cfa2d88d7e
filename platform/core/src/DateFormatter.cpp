/*
 * Formats a date by a letter pattern, with fixed English names for months, weekdays and AM/PM. The
 * time is split into whole seconds and a fraction, and the seconds are broken down in UTC or local
 * time. The pattern is then walked once from left to right: a run of one letter forms a field
 * whose length sets its width or style, and quoted text and other characters are copied through.
 */
#include <core/DateFormatter.h>

#include <array>
#include <cmath>
#include <ctime>

namespace core {

namespace {

constexpr std::array<const char*, 12> kMonths{"January",   "February", "March",    "April",
                                              "May",       "June",     "July",     "August",
                                              "September", "October",  "November", "December"};
constexpr std::array<const char*, 7> kWeekdays{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                               "Thursday", "Friday", "Saturday"};

// The minus sign comes on top of the width: -5 at width 2 gives "-05". Longer numbers are never
// cut.
std::string padded(long value, size_t width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

// Letters outside this set are copied as they are, so a letter added here also needs a case in
// string().
bool isPatternLetter(char c) {
    switch (c) {
    case 'y':
    case 'M':
    case 'd':
    case 'E':
    case 'H':
    case 'h':
    case 'a':
    case 'm':
    case 's':
    case 'S':
    case 'Z':
        return true;
    default:
        return false;
    }
}

} // namespace

DateFormatter::DateFormatter(std::string format, TimeZone timeZone)
    : m_format(std::move(format)), m_timeZone(timeZone) {}

std::string DateFormatter::string(Date date) const {
    double seconds = date.timeIntervalSince1970();
    // Rounding down keeps the fraction in [0, 1) for dates before 1970 too: -1.25 splits into -2
    // and 0.75.
    double whole = std::floor(seconds);
    double fraction = seconds - whole;
    auto time = static_cast<std::time_t>(whole);
    std::tm parts{};
    if (m_timeZone == TimeZone::UTC)
        gmtime_r(&time, &parts);
    else
        localtime_r(&time, &parts);

    std::string out;
    const std::string& f = m_format;
    for (size_t i = 0; i < f.size();) {
        char c = f[i];
        if (c == '\'') {
            // Two quotes in a row outside quoted text are one literal quote, not an empty quoted
            // section.
            if (i + 1 < f.size() && f[i + 1] == '\'') {
                out += '\'';
                i += 2;
                continue;
            }
            // Quoted text up to the closing quote, in which '' stands for one quote. An unterminated
            // quote runs to the end of the pattern.
            ++i;
            while (i < f.size()) {
                if (f[i] == '\'') {
                    if (i + 1 < f.size() && f[i + 1] == '\'') {
                        out += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += f[i++];
            }
            continue;
        }
        if (!isPatternLetter(c)) {
            out += c;
            ++i;
            continue;
        }
        // Measures the run, so "yyyy" is one field with a count of 4, and moves past it before the
        // field is written.
        size_t count = 1;
        while (i + count < f.size() && f[i + count] == c)
            ++count;
        i += count;
        switch (c) {
        case 'y': {
            long year = parts.tm_year + 1900L;
            // Exactly two letters give the last two digits, so 2024 becomes "24"; any other count
            // gives the whole year.
            out += count == 2 ? padded(year % 100, 2) : padded(year, count);
            break;
        }
        case 'M':
            // For September, "M" gives 9, "MM" 09, "MMM" Sep and four or more the full name.
            // tm_mon counts from 0, hence the added one for the number.
            if (count >= 4)
                out += kMonths[parts.tm_mon];
            else if (count == 3)
                out += std::string(kMonths[parts.tm_mon]).substr(0, 3);
            else
                out += padded(parts.tm_mon + 1, count);
            break;
        case 'd':
            out += padded(parts.tm_mday, count);
            break;
        case 'E':
            out += count >= 4 ? std::string(kWeekdays[parts.tm_wday])
                              : std::string(kWeekdays[parts.tm_wday]).substr(0, 3);
            break;
        case 'H':
            out += padded(parts.tm_hour, count);
            break;
        case 'h':
            // On the 12-hour clock both 0 and 12 show as 12, while 15 shows as 3.
            out += padded(parts.tm_hour % 12 == 0 ? 12 : parts.tm_hour % 12, count);
            break;
        case 'a':
            out += parts.tm_hour < 12 ? "AM" : "PM";
            break;
        case 'm':
            out += padded(parts.tm_min, count);
            break;
        case 's':
            out += padded(parts.tm_sec, count);
            break;
        case 'S': {
            // Truncated, not rounded, so a fraction never carries into the seconds already written.
            auto scaled =
                static_cast<long>(std::floor(fraction * std::pow(10.0, static_cast<double>(count))));
            // The padding keeps leading zeros: a fraction of 0.0625 with "SSS" scales to 62 and
            // prints as "062".
            out += padded(scaled, count);
            break;
        }
        case 'Z': {
            // tm_gmtoff is in seconds east of UTC. An offset of -12600 becomes -210 minutes; the
            // sign is written first and the rest split into "0330".
            long offset = parts.tm_gmtoff / 60;
            out += offset < 0 ? '-' : '+';
            offset = offset < 0 ? -offset : offset;
            out += padded(offset / 60, 2) + padded(offset % 60, 2);
            break;
        }
        }
    }
    return out;
}

} // namespace core
