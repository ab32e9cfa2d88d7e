/*
 * Tests date formatting in UTC and in the device's time zone, and that Date::now follows the run
 * loop's clock. The zone is process-wide state held in TZ, so the fixture saves it before each
 * test and restores it afterwards.
 */
#include <testkit/ManualClockTest.h>

#include <core/DateFormatter.h>

#include <cstdlib>
#include <ctime>

using core::Date;
using core::DateFormatter;

namespace {

// 2024-03-05 07:08:09.25 UTC, a Tuesday.
const Date kSample(1709622489.25);

class DateTest : public testkit::ManualClockTest {
protected:
    void SetUp() override {
        testkit::ManualClockTest::SetUp();
        const char* tz = std::getenv("TZ");
        // Copied into a string, because the pointer from getenv may not outlive a later setenv.
        // Unset is kept apart from empty.
        m_savedTz = tz ? std::optional<std::string>(tz) : std::nullopt;
    }
    void TearDown() override {
        if (m_savedTz)
            setenv("TZ", m_savedTz->c_str(), 1);
        else
            unsetenv("TZ");
        // The C library takes up a changed TZ at tzset, so the restored zone needs this call too.
        tzset();
        testkit::ManualClockTest::TearDown();
    }
    void setTimeZone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }

private:
    std::optional<std::string> m_savedTz;
};

TEST_F(DateTest, FormatsPatternsInUtc) {
    struct Case {
        const char* format;
        const char* expected;
    };
    for (auto c : {
             // An unquoted T is copied as it is, quotes around text are dropped, and a doubled
             // quote prints one.
             Case{"yyyy-MM-dd", "2024-03-05"},
             Case{"yyyy-MM-ddTHH:mm:ss", "2024-03-05T07:08:09"},
             Case{"yyyy-MM-dd'T'HH:mm:ss.SSS", "2024-03-05T07:08:09.250"},
             Case{"yy/M/d h:mm a", "24/3/5 7:08 AM"},
             Case{"EEE, d MMM yyyy", "Tue, 5 Mar 2024"},
             Case{"EEEE MMMM", "Tuesday March"},
             Case{"'o''clock' HH", "o'clock 07"},
             Case{"Z", "+0000"},
         }) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(DateFormatter(c.format, DateFormatter::TimeZone::UTC).string(kSample), c.expected);
    }
}

TEST_F(DateTest, DeviceTimeZoneShiftsTheDay) {
    // POSIX zone strings need no time-zone database: "JST-9" is UTC+9, "EST5" is UTC-5.
    setTimeZone("JST-9");
    // This instant is 15:00 UTC on 31 December, so nine hours ahead is midnight of the new year.
    EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm Z").string(Date(1704034800)), "2024-01-01 00:00 +0900");
    setTimeZone("EST5");
    EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm Z").string(Date(1704034800)), "2023-12-31 10:00 -0500");
    // Two hours later it is noon at UTC-5, which prints as 12 and not 0.
    EXPECT_EQ(DateFormatter("h a").string(Date(1704034800 + 2 * 3600)), "12 PM");
}

TEST_F(DateTest, NowFollowsTheRunLoopClock) {
    auto manual = std::make_shared<core::ManualClock>(1000.0);
    loop().setClock(manual);
    EXPECT_EQ(Date::now().timeIntervalSince1970(), 1000.0);
    manual->advance(1.5);
    EXPECT_EQ(Date::now(), Date(1001.5));
    EXPECT_EQ(Date(5).addingTimeInterval(2).timeIntervalSince(Date(3)), 4.0);
    EXPECT_LT(Date(1), Date(2));
}

} // namespace
