#pragma once
// Wall-clock dates and times from the injected clock, with the culture's date and time patterns.
// Ticks are 100 ns since 0001-01-01 00:00:00, as the platform's date type counts them.
#include <cstdint>
#include <string>
#include <string_view>

namespace rt {

struct TimeSpan {
  static constexpr int64_t kTicksPerMillisecond = 10'000;
  static constexpr int64_t kTicksPerSecond = 10'000'000;
  static constexpr int64_t kTicksPerDay = 864'000'000'000;
  int64_t ticks = 0;

  static TimeSpan FromSeconds(double s) { return {int64_t(s * kTicksPerSecond)}; }
  static TimeSpan FromMilliseconds(double ms) { return {int64_t(ms * kTicksPerMillisecond)}; }
  static TimeSpan FromDays(double d) { return {int64_t(d * double(kTicksPerDay))}; }
  double TotalSeconds() const { return double(ticks) / kTicksPerSecond; }
  double TotalMilliseconds() const { return double(ticks) / kTicksPerMillisecond; }
  double TotalMinutes() const { return TotalSeconds() / 60; }
  double TotalHours() const { return TotalSeconds() / 3600; }
  double TotalDays() const { return double(ticks) / double(kTicksPerDay); }
  int Days() const { return int(ticks / kTicksPerDay); }
  int Hours() const { return int((ticks / (3600 * kTicksPerSecond)) % 24); }
  int Minutes() const { return int((ticks / (60 * kTicksPerSecond)) % 60); }
  int Seconds() const { return int((ticks / kTicksPerSecond) % 60); }
  int Milliseconds() const { return int((ticks / kTicksPerMillisecond) % 1000); }
  auto operator<=>(const TimeSpan&) const = default;
  TimeSpan operator+(TimeSpan o) const { return {ticks + o.ticks}; }
  TimeSpan operator-(TimeSpan o) const { return {ticks - o.ticks}; }
};

enum class DateTimeKind { Unspecified, Utc, Local };
enum class DayOfWeek { Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

class DateTime {
 public:
  DateTime() = default;
  // Out-of-range parts are clamped into range.
  DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0,
           DateTimeKind kind = DateTimeKind::Unspecified);
  static DateTime FromTicks(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);

  static DateTime UtcNow();
  // Local time: UTC shifted by the locale's offset.
  static DateTime Now();
  static DateTime Today() { return Now().Date(); }
  static DateTime FromUnixSeconds(int64_t s);
  static DateTime FromUnixMilliseconds(int64_t ms);
  static const DateTime MinValue;
  static const DateTime MaxValue;

  int64_t Ticks() const { return ticks_; }
  DateTimeKind Kind() const { return kind_; }
  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const { return int((ticks_ / (3600 * TimeSpan::kTicksPerSecond)) % 24); }
  int Minute() const { return int((ticks_ / (60 * TimeSpan::kTicksPerSecond)) % 60); }
  int Second() const { return int((ticks_ / TimeSpan::kTicksPerSecond) % 60); }
  int Millisecond() const { return int((ticks_ / TimeSpan::kTicksPerMillisecond) % 1000); }
  rt::DayOfWeek DayOfWeek() const { return rt::DayOfWeek((ticks_ / TimeSpan::kTicksPerDay + 1) % 7); }
  int DayOfYear() const;
  DateTime Date() const { return FromTicks(ticks_ - ticks_ % TimeSpan::kTicksPerDay, kind_); }
  TimeSpan TimeOfDay() const { return {ticks_ % TimeSpan::kTicksPerDay}; }

  DateTime AddTicks(int64_t t) const { return FromTicks(ticks_ + t, kind_); }
  DateTime Add(TimeSpan s) const { return AddTicks(s.ticks); }
  DateTime AddMilliseconds(double ms) const { return AddTicks(int64_t(ms * TimeSpan::kTicksPerMillisecond)); }
  DateTime AddSeconds(double s) const { return AddTicks(int64_t(s * TimeSpan::kTicksPerSecond)); }
  DateTime AddMinutes(double m) const { return AddSeconds(m * 60); }
  DateTime AddHours(double h) const { return AddSeconds(h * 3600); }
  DateTime AddDays(double d) const { return AddSeconds(d * 86400); }
  DateTime AddMonths(int months) const;
  DateTime AddYears(int years) const { return AddMonths(years * 12); }

  DateTime ToUniversalTime() const;
  DateTime ToLocalTime() const;
  int64_t ToUnixSeconds() const;
  int64_t ToUnixMilliseconds() const;

  // The culture's general form: short date and long time pattern.
  std::string ToString() const;
  // Standard one-letter formats (d, D, t, T, g, G, s, u, o) or a custom pattern
  // (yyyy, yy, MM, M, MMM, dd, d, ddd, HH, H, hh, h, mm, m, ss, s, f…, F…, tt, 'literal', \x).
  std::string ToString(std::string_view format) const;
  std::string ToShortDateString() const;
  std::string ToShortTimeString() const;

  // Parses text written with `format` (the custom tokens above; names of months and days are not read).
  static bool TryParseExact(std::string_view text, std::string_view format, DateTime& out);
  // Tries the culture's general and short date forms, then sortable and ISO-like forms.
  static bool TryParse(std::string_view text, DateTime& out);

  TimeSpan operator-(const DateTime& o) const { return {ticks_ - o.ticks_}; }
  DateTime operator+(TimeSpan s) const { return Add(s); }
  DateTime operator-(TimeSpan s) const { return AddTicks(-s.ticks); }
  bool operator==(const DateTime& o) const { return ticks_ == o.ticks_; }
  auto operator<=>(const DateTime& o) const { return ticks_ <=> o.ticks_; }

  static bool IsLeapYear(int year);
  static int DaysInMonth(int year, int month);

 private:
  int64_t ticks_ = 0;
  DateTimeKind kind_ = DateTimeKind::Unspecified;
};

// The culture and time zone the device reports (settable for tests).
class Locale {
 public:
  static const std::string& cultureName();
  // Sets the culture and its patterns; empty patterns keep the defaults of "en-US".
  static void SetCulture(std::string name, std::string shortDatePattern = {}, std::string shortTimePattern = {},
                         std::string longTimePattern = {});
  static const std::string& shortDatePattern();
  static const std::string& shortTimePattern();
  static const std::string& longTimePattern();
  // Offset of local time from UTC, in minutes.
  static int utcOffsetMinutes();
  static void SetUtcOffsetMinutes(int minutes);
  static const std::string& timeZoneId();
  static void SetTimeZoneId(std::string id);
};

}  // namespace rt
