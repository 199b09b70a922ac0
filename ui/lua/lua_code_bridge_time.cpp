// The scripts' time helpers: day and week arithmetic on server timestamps with a time-zone offset,
// date and clock texts, stopwatches, a random integer, play counters, the main-thread dispatcher's
// heartbeat and per-frame tasks, and calls of script callbacks.
#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "foundation/core/main_thread.h"
#include "foundation/util/stopwatch.h"
#include "foundation/util/utils.h"
#include "runtime/engine/type_registry.h"
#include "runtime/lua/lua_stack.h"
#include "runtime/math/random.h"
#include "ui/lua/lua_code_bridge.h"

namespace {

// Seconds. The timestamps and zone offsets in these helpers are in seconds too, so UTC+8 is 28800.
constexpr int64_t kDay = 86400;
constexpr int64_t kWeek = 7 * kDay;

// In 64 bits, so that no offset overflows; division truncates toward zero as the Part's does.
int64_t Day(int64_t t, int64_t zone) { return (t + zone) / kDay; }
// Day 0 was a Thursday, so day 4 is the first Monday. Taking off 4 makes weeks turn at Monday
// midnight in the given zone: days 4 to 10 give week 0 and day 11 gives week 1.
int64_t Week(int64_t t, int64_t zone) { return (Day(t, zone) - 4) / 7; }

// Clamps to the int range instead of wrapping, so an extreme difference keeps its sign.
int Narrow(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int(v);
}

// The civil date of a day number since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  // Moves day 0 to 0000-03-01. With years that start in March the leap day falls at the end of the
  // year, and the month lengths follow one formula.
  z += 719468;
  // An era is 400 years, or 146097 days. The adjustment for negative z rounds the division down,
  // which keeps doe between 0 and 146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  // Takes out the leap days so that dividing by 365 gives the year within the era. For 1970-01-01,
  // z is 719468, era 4 and doe 135080, which gives yoe 369 and so year 1969 before the last line
  // corrects it.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = int64_t(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the March-based year before, so they move up by one: 1969
  // becomes 1970 in the example.
  y += m <= 2;
}

}  // namespace

bool LuaCodeBridge::IsSameDay(int t1, int t2) { return Day(t1, 0) == Day(t2, 0); }
// The day turns at 16:00 UTC: 57599 is still day 0, while 57600 plus 28800 makes 86400, which is
// day 1.
bool LuaCodeBridge::IsSameDayUTC_8_Hour(int t1, int t2) { return Day(t1, 28800) == Day(t2, 28800); }
bool LuaCodeBridge::IsSameDayUTC_N_Hour(int t1, int t2, int time_zone) {
  return Day(t1, time_zone) == Day(t2, time_zone);
}
// Counts midnights passed in UTC, not spans of 24 hours: two times a second apart can differ by
// one day. The result is negative when cur lies before last.
int LuaCodeBridge::GetDiffDays(int cur, int last) { return Narrow(Day(cur, 0) - Day(last, 0)); }
int LuaCodeBridge::GetWeekUTC_8_Hour(int t1, int time_zone) { return Narrow(Week(t1, time_zone)); }
int LuaCodeBridge::GetCurrentServerTimeWeek(int time_zone) {
  return Narrow(Week(Utils::GetServerTimestampSeconds(), time_zone));
}
int LuaCodeBridge::GetCurrentServerWeekPassTime(int time_zone) {
  // Read once, so that the week and the seconds into it come from the same moment even at a week's
  // turn.
  const int64_t now = Utils::GetServerTimestampSeconds();
  // Seconds since Monday midnight in the zone. At 432100 with offset 0 the week is 0, and taking
  // off four days (345600) leaves 86500, which is Tuesday 00:01:40.
  return Narrow(int64_t(time_zone) + now - Week(now, time_zone) * kWeek - 4 * kDay);
}
bool LuaCodeBridge::IsSameWeekCurrentServerTime(int t, int time_zone) {
  return Week(t, time_zone) == Week(Utils::GetServerTimestampSeconds(), time_zone);
}

std::string LuaCodeBridge::GetDateFromTimeStamp(std::string_view timeStamp, std::string_view type) {
  std::string_view digits = timeStamp;
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
  int64_t seconds = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
  // The whole trimmed text must be a number, so "12x" raises instead of reading as 12.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
    throw std::invalid_argument("GetDateFromTimeStamp: \"" + std::string(timeStamp) + "\" is not a number of seconds");
  // The calendar's range: years 1 to 9999.
  constexpr int64_t kFirst = -62135596800, kLast = 253402300799;
  // The offset is moved into the bounds rather than added to seconds first, so a number near the
  // 64-bit limit can't overflow before it is refused.
  if (seconds > kLast - 28800 || seconds < kFirst - 28800)
    throw std::out_of_range("GetDateFromTimeStamp: " + std::string(timeStamp) + " is outside the calendar");
  const int64_t local = seconds + 28800;
  int64_t days = local / kDay, rest = local % kDay;
  // Division truncates toward zero, so a moment before 1970 needs a step back. For -28801 local is
  // -1, and the step turns day 0 and rest -1 into day -1 and rest 86399, or 1969-12-31 23:59:59.
  if (rest < 0) rest += kDay, --days;
  int64_t year = 0;
  unsigned month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  char date[32];
  std::snprintf(date, sizeof date, "%04d-%02u-%02u", int(year), month, day);
  if (type == "YYMMDD") return date;
  // A type other than the two known ones gives an empty text, though a bad timestamp has already
  // raised by then.
  if (type != "YYMMDDHHMMSS") return {};
  char clock[32];
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", int(rest / 3600), int(rest / 60 % 60), int(rest % 60));
  return std::string(date) + "   " + clock;
}

std::string LuaCodeBridge::GetTimeFormat00_00_00(float time_milsecond) {
  return Utils::GetTimeFormat00_00_00(time_milsecond, ":");
}

// One stopwatch is shared by the callers of this pair, and a second start resets the first one's
// measurement. Overlapping measurements need StartStopWatch.
void LuaCodeBridge::GStartStopWatch() { g_sw().Restart(); }
// Reads the elapsed time without stopping the watch, so a later call returns a larger value.
double LuaCodeBridge::GStopStopWatch() { return g_sw().ElapsedMilliseconds(); }

std::shared_ptr<Stopwatch> LuaCodeBridge::StartStopWatch() {
  auto sw = std::make_shared<Stopwatch>();
  sw->Start();
  return sw;
}

// Reads only, as GStopStopWatch does; a null stopwatch gives 0.
double LuaCodeBridge::StopStopWatch(std::shared_ptr<Stopwatch> userdata) {
  return userdata ? userdata->ElapsedMilliseconds() : 0.0;
}

// An empty or reversed range gives min without drawing a number.
int LuaCodeBridge::GetOneRandom(int min, int max) { return max <= min ? min : rt::Random::Range(min, max); }

void LuaCodeBridge::AddGameModeNumOfTime(int key, int times) { Utils::AddGameModeNumOfTime(key, times); }
int LuaCodeBridge::GetGameModeNumOfTime(int key) { return Utils::GetGameModeNumOfTime(key); }

// An interval of zero or less is ignored, and so is a call made before the dispatcher exists;
// neither is kept for later.
void LuaCodeBridge::MainThreadStartHeartBeat(int interval) {
  MainThread* dispatcher = MainThread::ins();
  if (interval > 0 && dispatcher) dispatcher->StartHeartBeat(interval);
}

void LuaCodeBridge::MainThreadStopHeartBeat() {
  if (MainThread* dispatcher = MainThread::ins()) dispatcher->StopHeartBeat();
}

void LuaCodeBridge::MainThreadResumeHeartBeat() {
  if (MainThread* dispatcher = MainThread::ins()) dispatcher->ResumeHeartBeat();
}

void LuaCodeBridge::PostPerFrameTask(std::function<void()> task) {
  MainThread* dispatcher = MainThread::ins();
  if (dispatcher && task) dispatcher->PostPerFrameTask(std::move(task));
}

// An exception from the callback passes on to the caller; TryCallVoidFuncVoid is the variant that
// reports failure instead.
void LuaCodeBridge::CallVoidFuncVoid(std::function<void()> cb) {
  if (cb) cb();
}

// True only if the callback exists, throws no standard exception and leaves the script error count
// unchanged. An error logged by another script callback that runs inside this one also changes the
// count and gives false.
bool LuaCodeBridge::TryCallVoidFuncVoid(std::function<void()> cb) {
  if (!cb) return false;
  // A script function's error is logged by its callback, not raised: the count tells.
  const uint64_t errorsBefore = rt::lua::detail::ScriptErrorCount();
  try {
    cb();
  } catch (const std::exception&) {
    return false;
  }
  return rt::lua::detail::ScriptErrorCount() == errorsBefore;
}

void LuaCodeBridge::DescribeTime(rt::TypeBuilder<LuaCodeBridge>& t) {
  using B = LuaCodeBridge;
  // The offset used when a script leaves out the time zone. IsSameDayUTC_N_Hour gets no default,
  // so there the script has to pass one.
  const rt::Variant utc8(int32_t(28800));
  t.Method("IsSameDay", &B::IsSameDay);
  t.Method("IsSameDayUTC_8_Hour", &B::IsSameDayUTC_8_Hour);
  t.Method("IsSameDayUTC_N_Hour", &B::IsSameDayUTC_N_Hour);
  t.Method("GetDiffDays", &B::GetDiffDays);
  t.Method("GetWeekUTC_8_Hour", &B::GetWeekUTC_8_Hour).Defaults({utc8});
  t.Method("GetCurrentServerTimeWeek", &B::GetCurrentServerTimeWeek).Defaults({utc8});
  t.Method("GetCurrentServerWeekPassTime", &B::GetCurrentServerWeekPassTime).Defaults({utc8});
  t.Method("IsSameWeekCurrentServerTime", &B::IsSameWeekCurrentServerTime).Defaults({utc8});
  t.Method("GetDateFromTimeStamp", &B::GetDateFromTimeStamp);
  t.Method("GetTimeFormat00_00_00", &B::GetTimeFormat00_00_00);
  t.Method("GStartStopWatch", &B::GStartStopWatch);
  t.Method("GStopStopWatch", &B::GStopStopWatch);
  t.Method("StartStopWatch", &B::StartStopWatch);
  t.Method("StopStopWatch", &B::StopStopWatch);
  t.Method("GetOneRandom", &B::GetOneRandom);
  t.Method("AddGameModeNumOfTime", &B::AddGameModeNumOfTime);
  t.Method("GetGameModeNumOfTime", &B::GetGameModeNumOfTime);
  t.Method("MainThreadStartHeartBeat", &B::MainThreadStartHeartBeat);
  t.Method("MainThreadStopHeartBeat", &B::MainThreadStopHeartBeat);
  t.Method("MainThreadResumeHeartBeat", &B::MainThreadResumeHeartBeat);
  t.Method("PostPerFrameTask", &B::PostPerFrameTask);
  t.Method("CallVoidFuncVoid", &B::CallVoidFuncVoid);
  t.Method("TryCallVoidFuncVoid", &B::TryCallVoidFuncVoid);
}
