/*
 * Checks date-time values built from calendar parts: reading the parts back, formatting, parsing
 * and month arithmetic, mostly as tables of inputs and expected results. Format patterns come
 * either from the call or from the culture set through Locale, which ToString without a pattern
 * and TryParse share. One case runs on the engine fixture, since current time comes from the
 * injected clock plus the zone offset.
 */
#include "tests/runtime/engine/engine_fixture.h"

#include "runtime/engine/datetime.h"

using namespace enginetest;

namespace {

TEST(DateTime, CalendarPartsAcrossLeapYearsAndCenturies) {
  // dow is 1 for Monday and 4 for Thursday; doy counts from 1, so March 1 of 1900 is 31 + 28 + 1 =
  // 60, the same number as February 29 of 2000.
  struct Case {
    int y, m, d, dow, doy;
  } cases[] = {
      {1, 1, 1, 1, 1},       // a Monday
      {1970, 1, 1, 4, 1},    // Thursday
      {2000, 2, 29, 2, 60},  // leap century
      {1900, 3, 1, 4, 60},   // not a leap year
      {2026, 12, 31, 4, 365}, {2024, 12, 31, 2, 366},
  };
  for (const Case& c : cases) {
    rt::DateTime t(c.y, c.m, c.d, 13, 45, 30, 250);
    SCOPED_TRACE(t.ToString("s"));
    EXPECT_EQ(t.Year(), c.y);
    EXPECT_EQ(t.Month(), c.m);
    EXPECT_EQ(t.Day(), c.d);
    EXPECT_EQ(int(t.DayOfWeek()), c.dow);
    EXPECT_EQ(t.DayOfYear(), c.doy);
    EXPECT_EQ(t.Hour(), 13);
    EXPECT_EQ(t.Millisecond(), 250);
  }
}

TEST(DateTime, FormatsCustomAndCulturePatterns) {
  // Single-digit parts tell padded patterns from plain ones, MM giving 03 and M giving 3; 120 ms
  // makes FFF drop its trailing zero and print 12.
  rt::DateTime t(2026, 3, 7, 9, 5, 3, 120);
  struct Case {
    const char* fmt;
    const char* want;
  } cases[] = {
      {"yyyy/MM/dd HH:mm:ss", "2026/03/07 09:05:03"},
      {"HH:mm:ss.ff", "09:05:03.12"},
      {"yy-M-d h:m:s tt", "26-3-7 9:5:3 AM"},
      {"dddd, MMMM d", "Saturday, March 7"},
      {"'at' HH\\h", "at 09h"},
      {"s", "2026-03-07T09:05:03"},
      {"HH:mm:ss.FFF", "09:05:03.12"},
  };
  for (const Case& c : cases) EXPECT_EQ(t.ToString(c.fmt), c.want) << c.fmt;
  EXPECT_EQ(t.ToShortDateString(), "3/7/2026");
  rt::Locale::SetCulture("de-DE", "dd.MM.yyyy", "HH:mm", "HH:mm:ss");
  EXPECT_EQ(t.ToShortDateString(), "07.03.2026");
  EXPECT_EQ(t.ToString(), "07.03.2026 09:05:03");
}

TEST_F(EngineTest, NowFollowsInjectedClockAndTimeZone) {
  // The count of seconds fits an int but its product with a million does not, hence the cast
  // before multiplying.
  clock.SetUtcMicros(int64_t(1'767'225'600) * 1'000'000);  // 2026-01-01 00:00:00 UTC
  EXPECT_EQ(rt::DateTime::UtcNow().ToString("yyyy-MM-dd HH:mm"), "2026-01-01 00:00");
  rt::Locale::SetUtcOffsetMinutes(-5 * 60);
  EXPECT_EQ(rt::DateTime::Now().ToString("yyyy-MM-dd HH:mm"), "2025-12-31 19:00");
  clock.Advance(90);
  EXPECT_EQ(rt::DateTime::UtcNow().ToUnixSeconds(), 1'767'225'690);
  // The local offset of -300 minutes is taken out again, so both values name the same instant.
  EXPECT_EQ(rt::DateTime::Now().ToUnixSeconds(), 1'767'225'690);
  EXPECT_EQ((rt::DateTime::UtcNow() - rt::DateTime::FromUnixSeconds(1'767'225'600)).TotalSeconds(), 90);
}

TEST(DateTime, AddMonthsClampsTheDay) {
  rt::DateTime t(2024, 1, 31, 10, 0, 0);
  EXPECT_EQ(t.AddMonths(1).ToString("yyyy-MM-dd HH"), "2024-02-29 10");
  EXPECT_EQ(t.AddMonths(-2).ToString("yyyy-MM-dd"), "2023-11-30");
  // Clamping happens at each step: 2025-01-31 first, then February 28, as 2025 is no leap year.
  EXPECT_EQ(t.AddYears(1).AddMonths(1).ToString("yyyy-MM-dd"), "2025-02-28");
}

}  // namespace

namespace {
TEST(DateTime, ParsesWhatItWrites) {
  rt::DateTime t(2026, 11, 5, 21, 7, 9);
  for (const char* culture : {"en", "de"}) {
    if (std::string(culture) == "de") rt::Locale::SetCulture("de-DE", "dd.MM.yyyy", "HH:mm", "HH:mm:ss");
    rt::DateTime back;
    ASSERT_TRUE(rt::DateTime::TryParse(t.ToString(), back)) << t.ToString();
    EXPECT_EQ(back, t);
  }
  rt::DateTime out;
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {{"2026-02-29 00:00:00", false}, {"2024-02-29 23:59:59", true},       {"garbage", false}, {"", false},
               {"2026-01-01T10:00:00", true},  {"2026-01-01 10:00:00 extra", false}};
  for (const Case& c : cases) EXPECT_EQ(rt::DateTime::TryParse(c.text, out), c.ok) << c.text;
  EXPECT_TRUE(rt::DateTime::TryParseExact("12:30 AM", "h:mm tt", out));
  // 12 AM is the hour after midnight, hence 0; 13 with a PM mark is out of range for h.
  EXPECT_EQ(out.Hour(), 0);
  EXPECT_FALSE(rt::DateTime::TryParseExact("13:30 PM", "h:mm tt", out));
  // Fractions: up to seven digits, as written; a longer run of digits is refused, not overflowed.
  EXPECT_TRUE(rt::DateTime::TryParseExact("05.1234567", "ss.fffffff", out));
  EXPECT_EQ(out.Millisecond(), 123);
  EXPECT_FALSE(rt::DateTime::TryParseExact("05.99999999999999999999", "ss.ffffffffffffffffffff", out));
  EXPECT_FALSE(rt::DateTime::TryParseExact("2001", "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", out));
}
}  // namespace
