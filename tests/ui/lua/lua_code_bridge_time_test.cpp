// The scripts' time helpers: day and week arithmetic at a time-zone offset, dates, stopwatches,
// play counters, the dispatcher's heartbeat and per-frame tasks, and guarded callback calls.
#include <gmock/gmock.h>

#include "foundation/core/main_thread.h"
#include "foundation/util/stopwatch.h"
#include "foundation/util/utils.h"
#include "runtime/prefs/player_prefs.h"
#include "tests/ui/lua_host_fixture.h"
#include "ui/lua/lua_code_bridge.h"

namespace uitest {
namespace {

// Calls the LuaCodeBridge time functions through script expressions and compares the results with
// values worked out by hand. The fixture swaps the stopwatch's tick source for a static counter,
// so the stopwatch test moves time by plain assignment, while the week test sets the server clock
// through Utils. Case tables feed loops that turn their numbers into script text. The heartbeat
// test depends on order: its first dispatcher calls run before a MainThread component exists, the
// later ones after.
constexpr int kMonday = 4 * 86400 - 28800;  // Monday 1970-01-05 00:00 at UTC+8

class TimeFacadeTest : public ScriptFacadeTest {
 protected:
  void SetUp() override {
    ScriptFacadeTest::SetUp();
    // The lambda captures nothing because `clock` is static. With 1000 ticks a second, one tick is
    // one millisecond.
    Stopwatch::ticks = [] { return clock; };
    Stopwatch::ticksPerSecond = 1000;
  }
  void TearDown() override {
    Stopwatch::ticksPerSecond = 1'000'000'000;
    ScriptFacadeTest::TearDown();
  }
  // Builds a script argument list: {57599, 57601} becomes "57599, 57601". The 64-bit elements let
  // sums beyond INT32_MAX be written as cases.
  static std::string Args(std::initializer_list<int64_t> v) {
    std::string s;
    for (int64_t x : v) s += (s.empty() ? "" : ", ") + std::to_string(x);
    return s;
  }
  static inline int64_t clock = 0;
};

TEST_F(TimeFacadeTest, DaysAndWeeksAtTheOffset) {
  // The third argument is an offset in seconds added before the day is cut. 57599 + 28800 = 86399
  // is day 0 and 57601 + 28800 = 86401 is day 1, so they differ at UTC+8 though both are day 0 at
  // UTC. With -3600, 86400 falls back into day 0.
  struct Day {
    const char* fn;
    std::initializer_list<int64_t> args;
    bool same;
  } days[] = {
      {"IsSameDayUTC_8_Hour", {57599, 57601}, false},  // 15:59:59 and 16:00:01 UTC
      {"IsSameDay", {57599, 57601}, true},
      {"IsSameDayUTC_N_Hour", {57599, 57601, 28800}, false},
      {"IsSameDayUTC_N_Hour", {57599, 57601, 0}, true},
      {"IsSameDayUTC_N_Hour", {86399, 86400, -3600}, true},
      // 64-bit sums: in 32 bits the first would wrap round to a day before 1970
      {"IsSameDayUTC_N_Hour", {INT32_MAX, INT32_MAX - 10, 5}, true},
      {"IsSameDayUTC_8_Hour", {INT32_MAX, INT32_MIN}, false},
  };
  for (const Day& d : days)
    EXPECT_EQ(Flag("LuaCodeBridge." + std::string(d.fn) + "(" + Args(d.args) + ")"), d.same) << d.fn << Args(d.args);
  // Weeks count from the Monday on day 4: (11 - 4) / 7 = 1. The largest case sums to 4294967294,
  // day 49710, and 49706 / 7 gives 7100. GetDiffDays subtracts UTC day numbers, first minus
  // second: 259200 and 86399 give 3 - 0 = 3, where dividing the gap of 172801 seconds would give
  // 2.
  struct Count {
    std::string call;
    int64_t value;
  } counts[] = {
      {"GetWeekUTC_8_Hour(" + Args({kMonday}) + ")", 0},
      {"GetWeekUTC_8_Hour(" + Args({kMonday + 604800}) + ")", 1},
      {"GetWeekUTC_8_Hour(" + Args({kMonday - 1}) + ")", 0},  // (3 - 4) / 7 truncates to 0
      {"GetWeekUTC_8_Hour(" + Args({kMonday + 604800 - 1}) + ")", 0},
      {"GetWeekUTC_8_Hour(" + Args({kMonday + 604800, 0}) + ")", 0},  // still Sunday at UTC
      {"GetWeekUTC_8_Hour(" + Args({INT32_MAX, INT32_MAX}) + ")", 7100},
      {"GetDiffDays(" + Args({86400 * 3, 86399}) + ")", 3},
      {"GetDiffDays(" + Args({0, 86400 * 2}) + ")", -2},
  };
  for (const Count& c : counts) EXPECT_EQ(Number("LuaCodeBridge." + c.call), double(c.value)) << c.call;
}

TEST_F(TimeFacadeTest, TheCurrentWeekFollowsTheServerClock) {
  // `passed` counts seconds from Monday 00:00 at UTC+8, so it runs from 0 to 604799 and the last
  // row is the final second of week 1.
  struct Case {
    int now;
    int week, passed;
  } cases[] = {
      {kMonday, 0, 0},
      {kMonday + 604800, 1, 0},
      {kMonday + 604800 + 3661, 1, 3661},
      {kMonday + 2 * 604800 - 1, 1, 604799},
  };
  for (const Case& c : cases) {
    Utils::SetCurrentServerTime(c.now);
    ASSERT_EQ(Utils::GetServerTimestampSeconds(), c.now);
    EXPECT_EQ(Number("LuaCodeBridge.GetCurrentServerTimeWeek()"), c.week) << c.now;
    EXPECT_EQ(Number("LuaCodeBridge.GetCurrentServerWeekPassTime()"), c.passed) << c.now;
    // The explicit offset must agree with the call that leaves it out.
    EXPECT_EQ(Number("LuaCodeBridge.GetCurrentServerTimeWeek(28800)"), c.week) << c.now;
    // Tests both edges of the week: its own Monday belongs to it, the Monday 604800 seconds later
    // does not.
    EXPECT_TRUE(Flag("LuaCodeBridge.IsSameWeekCurrentServerTime(" + std::to_string(kMonday + 604800 * c.week) + ")"));
    EXPECT_FALSE(
        Flag("LuaCodeBridge.IsSameWeekCurrentServerTime(" + std::to_string(kMonday + 604800 * (c.week + 1)) + ")"));
  }
}

TEST_F(TimeFacadeTest, DatesAtUtc8AndClockTexts) {
  // Stamps arrive as text, and spaces around the number are accepted. 57600 + 28800 = 86400 is
  // exactly the start of 2 January. The type is case-sensitive, and an unknown one gives an empty
  // text instead of an error.
  const std::tuple<const char*, const char*, const char*> dates[] = {
      {"1549343220", "YYMMDD", "2019-02-05"},  // 05:07 UTC is 13:07 at UTC+8
      {"1549343220", "YYMMDDHHMMSS", "2019-02-05   13:07:00"},
      {"57600", "YYMMDDHHMMSS", "1970-01-02   00:00:00"},
      {"-28801", "YYMMDDHHMMSS", "1969-12-31   23:59:59"},
      {" 0 ", "YYMMDD", "1970-01-01"},
      {"0", "yymmdd", ""},
      {"0", "", ""},
  };
  for (const auto& [stamp, type, text] : dates)
    EXPECT_EQ(Text(std::string("LuaCodeBridge.GetDateFromTimeStamp('") + stamp + "', '" + type + "')"), text)
        << stamp << " " << type;
  // Text that is no number and a number too large for a date raise different script errors, both
  // quoting the input.
  EXPECT_EQ(ErrorOf("LuaCodeBridge.GetDateFromTimeStamp('soon', 'YYMMDD')"),
            "GetDateFromTimeStamp: \"soon\" is not a number of seconds");
  EXPECT_EQ(ErrorOf("LuaCodeBridge.GetDateFromTimeStamp('999999999999999', 'YYMMDD')"),
            "GetDateFromTimeStamp: 999999999999999 is outside the calendar");
  // The fields are sixties, remainder and hundredths: 75.5 splits into 1, 15 and 50.
  EXPECT_EQ(Text("LuaCodeBridge.GetTimeFormat00_00_00(75.5)"), "01:15:50");
  EXPECT_EQ(Text("LuaCodeBridge.GetTimeFormat00_00_00(5)"), "00:05:00");
}

TEST_F(TimeFacadeTest, TheSharedStopwatchAndTheScriptsOwnRunOnTheCounter) {
  clock = 1000;
  EXPECT_EQ(Number("LuaCodeBridge.GStopStopWatch()"), 0) << "made stopped";
  Run("LuaCodeBridge.GStartStopWatch()");
  clock = 1250;
  // Despite its name the call just reads the elapsed time, 1250 - 1000, and leaves the watch
  // running.
  EXPECT_EQ(Number("LuaCodeBridge.GStopStopWatch()"), 250);
  clock = 1400;
  EXPECT_EQ(Number("LuaCodeBridge.GStopStopWatch()"), 400) << "it keeps running";
  Run("LuaCodeBridge.GStartStopWatch()");
  clock = 1401;
  EXPECT_EQ(Number("LuaCodeBridge.GStopStopWatch()"), 1) << "a start resets it";
  Run("own = LuaCodeBridge.StartStopWatch()");
  clock = 1501;
  // The script's own watch started at 1401 and the shared one at 1400, so at 1501 they read 100
  // and 101: neither start disturbs the other.
  EXPECT_EQ(Number("LuaCodeBridge.StopStopWatch(own)"), 100);
  EXPECT_EQ(Number("LuaCodeBridge.GStopStopWatch()"), 101);
  EXPECT_EQ(Number("LuaCodeBridge.StopStopWatch(nil)"), 0);
}

TEST_F(TimeFacadeTest, RandomsCountersHeartbeatsAndTasks) {
  // The upper bound is excluded; repeated draws make a stray value likelier to show.
  for (int i = 0; i < 50; ++i) {
    const double r = Number("LuaCodeBridge.GetOneRandom(3, 6)");
    EXPECT_TRUE(r >= 3 && r < 6) << r;
  }
  EXPECT_EQ(Number("LuaCodeBridge.GetOneRandom(4, 4)"), 4);
  // Bounds in the wrong order return the first argument.
  EXPECT_EQ(Number("LuaCodeBridge.GetOneRandom(9, 2)"), 9);

  EXPECT_EQ(Number("LuaCodeBridge.GetGameModeNumOfTime(3)"), 0);
  Run("LuaCodeBridge.AddGameModeNumOfTime(3, 2) LuaCodeBridge.AddGameModeNumOfTime(3, 5)");
  EXPECT_EQ(Number("LuaCodeBridge.GetGameModeNumOfTime(3)"), 7);
  // The sum 2 + 5 is kept in the player preferences under "GMNOTS" followed by the mode's number.
  EXPECT_EQ(rt::PlayerPrefs::GetInt("GMNOTS3"), 7);

  // Without the dispatcher nothing happens.
  Run("LuaCodeBridge.MainThreadStartHeartBeat(5) LuaCodeBridge.PostPerFrameTask(function() end)");
  auto* dispatcher = rt::GameObject::Create("MainThread")->AddComponent<MainThread>();
  Run("LuaCodeBridge.MainThreadStartHeartBeat(0)");
  // An interval of 0 does not switch the heartbeat on.
  EXPECT_FALSE(dispatcher->enable_heartbeat);
  Run("LuaCodeBridge.MainThreadStartHeartBeat(5)");
  EXPECT_TRUE(dispatcher->enable_heartbeat);
  EXPECT_EQ(dispatcher->interval, 5);
  // Stopping clears the flag but keeps the interval, which is why resuming needs no argument and
  // still finds 5.
  Run("LuaCodeBridge.MainThreadStopHeartBeat()");
  EXPECT_FALSE(dispatcher->enable_heartbeat);
  Run("LuaCodeBridge.MainThreadResumeHeartBeat()");
  EXPECT_TRUE(dispatcher->enable_heartbeat);
  EXPECT_EQ(dispatcher->interval, 5);

  // Every turn of a Lua loop has its own `i`, so the queued functions report 1, 2 and 3 even
  // though they run later.
  Run("for i = 1, 3 do LuaCodeBridge.PostPerFrameTask(function() heard[#heard + 1] = i end) end");
  Run("LuaCodeBridge.PostPerFrameTask(nil)");
  // The nil task is not queued; otherwise the count would be 4.
  EXPECT_EQ(dispatcher->perFrameTaskCount(), 3);
  Frames(1);
  EXPECT_EQ(Number("#heard"), 1) << "one task a frame";
  Frames(2);
  EXPECT_EQ(Text("table.concat(heard, ',')"), "1,2,3");
}

TEST_F(TimeFacadeTest, CallbacksAreCalledAndAFailingOneReportsFalse) {
  Run("LuaCodeBridge.CallVoidFuncVoid(function() heard[#heard + 1] = 'called' end) LuaCodeBridge.CallVoidFuncVoid(nil)");
  EXPECT_EQ(Text("table.concat(heard, ',')"), "called");
  Logs logs;
  EXPECT_TRUE(Flag("LuaCodeBridge.TryCallVoidFuncVoid(function() end)"));
  EXPECT_FALSE(Flag("LuaCodeBridge.TryCallVoidFuncVoid(function() error('boom') end)"));
  // A nil callback counts as a failure here, while CallVoidFuncVoid accepts it quietly.
  EXPECT_FALSE(Flag("LuaCodeBridge.TryCallVoidFuncVoid(nil)"));
  EXPECT_TRUE(Flag("LuaCodeBridge.TryCallVoidFuncVoid(function() end)")) << "an earlier failure is not counted";
}

}  // namespace
}  // namespace uitest
