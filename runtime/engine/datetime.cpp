/*
 * Keeps a date as a count of 100-nanosecond ticks since 0001-01-01 together with a kind, and
 * converts it to and from calendar parts, Unix time and text. Calendar parts are not stored:
 * SplitDays works them out from the day number at each request. Writing and parsing both walk a
 * pattern in runs of one repeated letter, so the two must agree on what a run means. The shared
 * Locale state supplies the default patterns and the offset between local time and UTC.
 */
#include "runtime/engine/datetime.h"

#include <algorithm>

#include <fmt/format.h>

#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"

namespace rt {
namespace {

constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;  // 1970-01-01
// Entry m is the number of days before month m + 1; the thirteenth entry lets December's length
// come from the same subtraction as the others.
constexpr int kDaysToMonth365[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr int kDaysToMonth366[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

struct LocaleState {
  std::string culture = "en-US";
  std::string shortDate = "M/d/yyyy";
  std::string shortTime = "h:mm tt";
  std::string longTime = "h:mm:ss tt";
  std::string timeZoneId = "UTC";
  int offsetMinutes = 0;
};
LocaleState& L() {
  static LocaleState s;
  return s;
}
RT_STATIC_RESET(Locale, { L() = LocaleState{}; });

int64_t DaysBeforeYear(int year) {
  // Counts the leap days of the finished years. For 1970: 1969 * 365 + 492 - 19 + 4 = 719162 days,
  // which times the ticks of a day gives kUnixEpochTicks.
  int64_t y = year - 1;
  return y * 365 + y / 4 - y / 100 + y / 400;
}

// Year, month, day of a day number since 0001-01-01.
void SplitDays(int64_t n, int& year, int& month, int& day, int& dayOfYear) {
  int64_t y400 = n / 146097;
  n -= y400 * 146097;
  // The last day of a 400-year cycle would divide to a fifth century, hence the limit of 3; the
  // year within four is limited likewise. Day 146096 gives 3 centuries, 24 four-year groups and 3
  // years, so year 400 and day of year 366.
  int64_t y100 = std::min<int64_t>(n / 36524, 3);
  n -= y100 * 36524;
  int64_t y4 = n / 1461;
  n -= y4 * 1461;
  int64_t y1 = std::min<int64_t>(n / 365, 3);
  n -= y1 * 365;
  year = int(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
  dayOfYear = int(n) + 1;
  const int* days = DateTime::IsLeapYear(year) ? kDaysToMonth366 : kDaysToMonth365;
  // days[m] is the first day index after month m. In a leap year index 59 passes 31 but not 60, so
  // the month is 2 and the day 59 - 31 + 1 = 29.
  int m = 1;
  while (m < 12 && n >= days[m]) ++m;
  month = m;
  day = int(n - days[m - 1]) + 1;
}

int Count(std::string_view f, size_t i, char c) {
  size_t j = i;
  while (j < f.size() && f[j] == c) ++j;
  return int(j - i);
}

}  // namespace

const DateTime DateTime::MinValue = DateTime::FromTicks(0);
// The last tick of 9999-12-31, one less than 3652059 whole days.
const DateTime DateTime::MaxValue = DateTime::FromTicks(3'155'378'975'999'999'999);

bool DateTime::IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DateTime::DaysInMonth(int y, int m) {
  m = std::clamp(m, 1, 12);
  const int* d = IsLeapYear(y) ? kDaysToMonth366 : kDaysToMonth365;
  return d[m] - d[m - 1];
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond, DateTimeKind kind)
    : kind_(kind) {
  year = std::clamp(year, 1, 9999);
  month = std::clamp(month, 1, 12);
  // Parts out of range are clamped, not carried over: 31 February 2023 becomes the 28th. The day
  // comes last because its limit depends on the clamped year and month.
  day = std::clamp(day, 1, DaysInMonth(year, month));
  const int* d = IsLeapYear(year) ? kDaysToMonth366 : kDaysToMonth365;
  int64_t days = DaysBeforeYear(year) + d[month - 1] + day - 1;
  int64_t secs = int64_t(std::clamp(hour, 0, 23)) * 3600 + std::clamp(minute, 0, 59) * 60 + std::clamp(second, 0, 59);
  ticks_ = days * TimeSpan::kTicksPerDay + secs * TimeSpan::kTicksPerSecond +
           int64_t(std::clamp(millisecond, 0, 999)) * TimeSpan::kTicksPerMillisecond;
}

DateTime DateTime::FromTicks(int64_t ticks, DateTimeKind kind) {
  DateTime d;
  d.ticks_ = std::clamp<int64_t>(ticks, 0, 3'155'378'975'999'999'999);
  d.kind_ = kind;
  return d;
}

DateTime DateTime::UtcNow() { return FromTicks(kUnixEpochTicks + Time::clock().UtcMicros() * 10, DateTimeKind::Utc); }
DateTime DateTime::Now() { return UtcNow().ToLocalTime(); }
DateTime DateTime::FromUnixSeconds(int64_t s) {
  return FromTicks(kUnixEpochTicks + s * TimeSpan::kTicksPerSecond, DateTimeKind::Utc);
}
DateTime DateTime::FromUnixMilliseconds(int64_t ms) {
  return FromTicks(kUnixEpochTicks + ms * TimeSpan::kTicksPerMillisecond, DateTimeKind::Utc);
}
int64_t DateTime::ToUnixSeconds() const {
  // Integer division drops the part below a second and rounds toward zero, so half a second before
  // 1970 also gives 0.
  return (ToUniversalTime().ticks_ - kUnixEpochTicks) / TimeSpan::kTicksPerSecond;
}
int64_t DateTime::ToUnixMilliseconds() const {
  return (ToUniversalTime().ticks_ - kUnixEpochTicks) / TimeSpan::kTicksPerMillisecond;
}

int DateTime::Year() const {
  int y, m, d, doy;
  SplitDays(ticks_ / TimeSpan::kTicksPerDay, y, m, d, doy);
  return y;
}
int DateTime::Month() const {
  int y, m, d, doy;
  SplitDays(ticks_ / TimeSpan::kTicksPerDay, y, m, d, doy);
  return m;
}
int DateTime::Day() const {
  int y, m, d, doy;
  SplitDays(ticks_ / TimeSpan::kTicksPerDay, y, m, d, doy);
  return d;
}
int DateTime::DayOfYear() const {
  int y, m, d, doy;
  SplitDays(ticks_ / TimeSpan::kTicksPerDay, y, m, d, doy);
  return doy;
}

DateTime DateTime::AddMonths(int months) const {
  int y, m, d, doy;
  SplitDays(ticks_ / TimeSpan::kTicksPerDay, y, m, d, doy);
  // Months are counted from zero so that division splits them. 31 January 2024 plus one month is
  // 24289, giving year 2024 and remainder 1, hence February, where the day is cut from 31 to 29.
  int total = (y * 12 + (m - 1)) + months;
  int ny = total / 12, nm = total % 12 + 1;
  DateTime r(ny, nm, std::min(d, DaysInMonth(ny, nm)), 0, 0, 0, 0, kind_);
  // The time of day was left at zero above and is put back here with full tick precision.
  return r.AddTicks(ticks_ % TimeSpan::kTicksPerDay);
}

DateTime DateTime::ToUniversalTime() const {
  // Any kind other than Utc is treated as local time; ToLocalTime in turn treats any kind other
  // than Local as UTC. The same offset applies whatever the date.
  if (kind_ == DateTimeKind::Utc) return *this;
  return FromTicks(ticks_ - int64_t(Locale::utcOffsetMinutes()) * 60 * TimeSpan::kTicksPerSecond, DateTimeKind::Utc);
}
DateTime DateTime::ToLocalTime() const {
  if (kind_ == DateTimeKind::Local) return *this;
  return FromTicks(ticks_ + int64_t(Locale::utcOffsetMinutes()) * 60 * TimeSpan::kTicksPerSecond, DateTimeKind::Local);
}

std::string DateTime::ToString() const {
  return ToString(Locale::shortDatePattern() + " " + Locale::longTimePattern());
}
std::string DateTime::ToShortDateString() const { return ToString(Locale::shortDatePattern()); }
std::string DateTime::ToShortTimeString() const { return ToString(Locale::shortTimePattern()); }

std::string DateTime::ToString(std::string_view f) const {
  if (f.empty()) return ToString();
  // A single letter selects a ready-made pattern; a letter not listed falls through and is read as
  // a custom pattern.
  if (f.size() == 1) {
    switch (f[0]) {
      case 'd':
        return ToString(Locale::shortDatePattern());
      case 'D':
        return ToString("dddd, MMMM d, yyyy");
      case 't':
        return ToString(Locale::shortTimePattern());
      case 'T':
        return ToString(Locale::longTimePattern());
      case 'g':
        return ToString(Locale::shortDatePattern() + " " + Locale::shortTimePattern());
      case 'G':
        return ToString();
      case 's':
        return ToString("yyyy'-'MM'-'dd'T'HH':'mm':'ss");
      case 'u':
        return ToString("yyyy'-'MM'-'dd HH':'mm':'ss'Z'");
      case 'o':
      case 'O':
        return ToString("yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffff") + (kind_ == DateTimeKind::Utc ? "Z" : "");
      default:
        break;
    }
  }
  int y, mo, d, doy;
  SplitDays(ticks_ / TimeSpan::kTicksPerDay, y, mo, d, doy);
  std::string out;
  for (size_t i = 0; i < f.size();) {
    char c = f[i];
    int n = Count(f, i, c);
    switch (c) {
      case 'y':
        // One or two letters give the year within its century, more give the full year padded to
        // the run's length: 2024 is 24 with yy and 2024 with yyyy.
        if (n <= 2)
          out += fmt::format("{:0{}}", y % 100, n);
        else
          out += fmt::format("{:0{}}", y, n);
        break;
      case 'M':
        if (n <= 2)
          out += fmt::format("{:0{}}", mo, n);
        else if (n == 3)
          out += std::string(kMonthNames[mo - 1]).substr(0, 3);
        else
          out += kMonthNames[mo - 1];
        break;
      case 'd':
        if (n <= 2)
          out += fmt::format("{:0{}}", d, n);
        else if (n == 3)
          out += std::string(kDayNames[int(DayOfWeek())]).substr(0, 3);
        else
          out += kDayNames[int(DayOfWeek())];
        break;
      case 'H':
        out += fmt::format("{:0{}}", Hour(), std::min(n, 2));
        break;
      case 'h':
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        out += fmt::format("{:0{}}", Hour() % 12 == 0 ? 12 : Hour() % 12, std::min(n, 2));
        break;
      case 'm':
        out += fmt::format("{:0{}}", Minute(), std::min(n, 2));
        break;
      case 's':
        out += fmt::format("{:0{}}", Second(), std::min(n, 2));
        break;
      case 'f':
      case 'F': {
        int digits = std::min(n, 7);
        int64_t frac = ticks_ % TimeSpan::kTicksPerSecond;
        // Cuts the seven-digit fraction down without rounding: 1239999 ticks with fff is divided
        // by ten four times and gives 123.
        for (int k = digits; k < 7; ++k) frac /= 10;
        std::string part = fmt::format("{:0{}}", frac, digits);
        if (c == 'F') {
          while (!part.empty() && part.back() == '0') part.pop_back();
          // With F, a fraction that is all zeros vanishes together with the point written before
          // it.
          if (part.empty() && !out.empty() && out.back() == '.') out.pop_back();
        }
        out += part;
        break;
      }
      case 't': {
        const char* ampm = Hour() < 12 ? "AM" : "PM";
        out += n == 1 ? std::string(1, ampm[0]) : std::string(ampm);
        break;
      }
      case '\'':
      case '"': {
        size_t end = f.find(c, i + 1);
        // An unclosed quote takes the rest of the pattern as literal text.
        if (end == std::string_view::npos) end = f.size();
        out.append(f.substr(i + 1, end - i - 1));
        i = end + 1;
        // The index was already moved past the closing quote, so the step by run length below must
        // be skipped.
        continue;
      }
      case '\\':
        if (i + 1 < f.size()) out += f[i + 1];
        i += 2;
        continue;
      default:
        out.append(size_t(n), c);
        break;
    }
    i += size_t(n);
  }
  return out;
}

bool DateTime::TryParseExact(std::string_view t, std::string_view f, DateTime& out) {
  // Parts that the pattern does not mention keep these values, so a pattern with only a time
  // yields a time on 0001-01-01.
  int y = 1, mo = 1, d = 1, h = 0, mi = 0, sec = 0, ms = 0;
  int pm = -1;  // -1 none, 0 AM, 1 PM
  size_t ti = 0;
  // Reads as many digits as it can up to maxDigits, and fails if there are fewer than minDigits.
  auto number = [&](int minDigits, int maxDigits, int& v) {
    int n = 0, val = 0;
    while (ti < t.size() && n < maxDigits && t[ti] >= '0' && t[ti] <= '9') {
      val = val * 10 + (t[ti++] - '0');
      ++n;
    }
    v = val;
    return n >= minDigits;
  };
  for (size_t i = 0; i < f.size();) {
    char c = f[i];
    int n = Count(f, i, c);
    bool ok = true;
    switch (c) {
      case 'y':
        ok = number(n <= 2 ? 1 : n, n <= 2 ? 2 : 4, y);
        // Two-digit years are placed in the 2000s, so 24 means 2024 and 99 means 2099.
        if (ok && n <= 2) y += 2000;
        break;
      case 'M':
        // Only numeric months are parsed; a run of three or more letters, which the writer turns
        // into a name, makes the match fail.
        ok = n <= 2 && number(n, 2, mo);
        break;
      case 'd':
        ok = n <= 2 && number(n, 2, d);
        break;
      case 'H':
        ok = number(std::min(n, 2), 2, h);
        break;
      case 'h':
        ok = number(std::min(n, 2), 2, h);
        break;
      case 'm':
        ok = number(std::min(n, 2), 2, mi);
        break;
      case 's':
        ok = number(std::min(n, 2), 2, sec);
        break;
      case 'f':
      case 'F': {
        int v = 0, digits = 0;
        size_t start = ti;
        // At most seven fraction digits, as the writer gives (and as an int holds).
        ok = n <= 7 && number(c == 'f' ? n : 0, n, v);
        // The digits read are scaled to milliseconds: 5 becomes 500, and 1234567 becomes 123.
        digits = int(ti - start);
        while (digits < 3) v *= 10, ++digits;
        while (digits > 3) v /= 10, --digits;
        ms = v;
        break;
      }
      case 't':
        if (t.substr(ti, 2) == "AM" || t.substr(ti, 2) == "PM") {
          pm = t[ti] == 'P';
          ti += 2;
        } else {
          ok = false;
        }
        break;
      case '\'':
      case '"': {
        size_t end = f.find(c, i + 1);
        if (end == std::string_view::npos) end = f.size();
        std::string_view lit = f.substr(i + 1, end - i - 1);
        // Near the end of the text substr returns a shorter piece, which compares unequal. The
        // position therefore advances past matched text only, and later substr calls stay in
        // range.
        ok = t.substr(ti, lit.size()) == lit;
        ti += lit.size();
        i = end + 1;
        if (!ok) return false;
        continue;
      }
      default:
        for (int k = 0; k < n; ++k, ++ti)
          if (ti >= t.size() || t[ti] != c) return false;
        break;
    }
    if (!ok) return false;
    i += size_t(n);
  }
  // The whole text must be used up; trailing characters are an error.
  if (ti != t.size()) return false;
  if (pm >= 0) {
    if (h < 1 || h > 12) return false;
    // Done after the loop because the marker may come before or after the hour. 12 AM becomes 0,
    // 12 PM stays 12 and 1 PM becomes 13.
    h = h % 12 + (pm ? 12 : 0);
  }
  // Checked here because the constructor would clamp a bad date into a different valid one. Year
  // and month are tested before DaysInMonth uses them.
  if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 || sec > 59)
    return false;
  out = DateTime(y, mo, d, h, mi, sec, ms);
  return true;
}

bool DateTime::TryParse(std::string_view text, DateTime& out) {
  // The locale's forms come first, so 1/2/2024 is 2 January under the default M/d/yyyy. Each form
  // must match the entire text, so a date-only form cannot accept a text that also has a time.
  const std::string forms[] = {Locale::shortDatePattern() + " " + Locale::longTimePattern(),
                               Locale::shortDatePattern() + " " + Locale::shortTimePattern(),
                               Locale::shortDatePattern(),
                               "yyyy'-'MM'-'dd'T'HH':'mm':'ss",
                               "yyyy-MM-dd HH:mm:ss",
                               "yyyy/MM/dd HH:mm:ss",
                               "yyyy-MM-dd"};
  for (const auto& f : forms)
    if (TryParseExact(text, f, out)) return true;
  return false;
}

const std::string& Locale::cultureName() { return L().culture; }
void Locale::SetCulture(std::string name, std::string sd, std::string st, std::string lt) {
  // An empty pattern selects the built-in default, not the pattern that was set before.
  LocaleState def;
  L().culture = std::move(name);
  L().shortDate = sd.empty() ? def.shortDate : std::move(sd);
  L().shortTime = st.empty() ? def.shortTime : std::move(st);
  L().longTime = lt.empty() ? def.longTime : std::move(lt);
}
const std::string& Locale::shortDatePattern() { return L().shortDate; }
const std::string& Locale::shortTimePattern() { return L().shortTime; }
const std::string& Locale::longTimePattern() { return L().longTime; }
int Locale::utcOffsetMinutes() { return L().offsetMinutes; }
// Limited to 14 hours either way, that is 840 minutes.
void Locale::SetUtcOffsetMinutes(int m) { L().offsetMinutes = std::clamp(m, -14 * 60, 14 * 60); }
const std::string& Locale::timeZoneId() { return L().timeZoneId; }
// Changes the identifier alone; the offset used in conversions is set separately.
void Locale::SetTimeZoneId(std::string id) { L().timeZoneId = std::move(id); }

}  // namespace rt
