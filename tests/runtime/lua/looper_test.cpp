// Beats into the scripts each frame, and script functions held by the host as callbacks.
#include <thread>

#include "runtime/lua/lua_callbacks.h"
#include "runtime/lua/lua_looper.h"
#include "tests/runtime/lua/lua_fixture.h"

namespace {

namespace lua = rt::lua;

// Host side holding a script callback until told to drop it.
struct Later {
  // Static, so a callback would outlive its test and its Lua state if TearDown did not clear it.
  static inline std::function<void(std::string, int)> pending;
  static inline std::function<void(bool, std::string)> flagged;
  static void After(std::function<void(std::string, int)> cb) { pending = std::move(cb); }
  static void OnFlag(std::function<void(bool, std::string)> cb) { flagged = std::move(cb); }
  // An empty function gives -1, which shows that nil arrived as no callback at all.
  static int Ask(std::function<int(int)> cb) { return cb ? cb(20) : -1; }
};

class Firer : public rt::ScriptBehaviour {
 public:
  // Fires the held callback once per frame with the frame number, long after the script call that
  // supplied it has returned.
  void Update() override {
    if (Later::pending) Later::pending("tick", rt::Time::frameCount());
  }
};

class LooperTest : public luatest::LuaTest {
 protected:
  // The manual clock is in place before the engine starts, so frame times come from the test and
  // not from real time.
  void SetUp() override {
    LuaTest::SetUp();
    rt::Time::SetClock(&clock);
    rt::Engine::Init();
    auto* go = rt::GameObject::Create("lua");
    go->AddComponent<lua::LuaLooper>()->SetState(&lua);
    lua::ClassBinder<Later>(lua, "Later")
        .Static("After", &Later::After)
        .Static("OnFlag", &Later::OnFlag)
        .Static("Ask", &Later::Ask);
  }
  // The callbacks refer to functions in the Lua state, so they go first, while that state still
  // exists. The clock is detached because it dies with the fixture.
  void TearDown() override {
    Later::pending = nullptr;
    Later::flagged = nullptr;
    rt::Statics::ResetAll();
    rt::Time::SetClock(nullptr);
    LuaTest::TearDown();
  }
  rt::ManualClock clock;
};

TEST_F(LooperTest, BeatsArriveWithTheirArgumentsEachFrame) {
  // The beats are plain globals. FixedUpdateBeat is a callable table, to show that a beat need not
  // be a function, and LateUpdateBeat records how many arguments it gets: "L0" means none.
  Run(R"(
    beats = {}
    local function add(s) beats[#beats + 1] = s end
    UpdateBeat = function(dt, udt) add(string.format('U%.3f/%.3f', dt, udt)) end
    LateUpdateBeat = function(...) add('L' .. select('#', ...)) end
    FixedUpdateBeat = setmetatable({}, { __call = function(self, fdt) add(string.format('F%.3f', fdt)) end })
  )");
  rt::Time::SetFixedDeltaTime(0.02f);
  rt::Engine::Run(2, 0.02);
  // At half speed a 0.02 frame advances game time by only 0.01, so the 0.02 fixed step comes due
  // on every second frame: the third has no F, the fourth has one. The unscaled time stays 0.020.
  rt::Time::SetTimeScale(0.5f);
  rt::Engine::Run(2, 0.02);
  EXPECT_EQ(Get<std::string>("table.concat(beats, ' ')"),
            "F0.020 U0.020/0.020 L0 F0.020 U0.020/0.020 L0 U0.010/0.020 L0 F0.020 U0.010/0.020 L0");
  // A failing beat is logged each time and the frame goes on.
  Run("UpdateBeat = function() error('beat broke') end");
  rt::Engine::Run(2, 0.02);
  EXPECT_EQ(Count(rt::LogType::Error), 2);
  // The late beat still ran after the failing update beat.
  EXPECT_EQ(Get<std::string>("beats[#beats]"), "L0");
}

TEST_F(LooperTest, ScriptCallbackIsCalledAfterAFrameAndReleasedWhenTheHostDropsIt) {
  rt::GameObject::Create("firer")->AddComponent<Firer>();
  Run("got = {} Later.After(function(what, frame) got[#got + 1] = what .. frame end)");
  int held = lua.refCount();
  EXPECT_GE(held, 1);
  rt::Engine::Run(2, 1.0 / 60);
  EXPECT_EQ(Get<std::string>("table.concat(got, ',')"), "tick1,tick2");
  // Dropping the callback does not free its reference at once, so the count is unchanged until a
  // frame has run.
  Later::pending = nullptr;
  EXPECT_EQ(lua.refCount(), held);  // released by the looper at the end of the next frame
  rt::Engine::Run(1, 1.0 / 60);
  EXPECT_EQ(lua.refCount(), held - 1);
  EXPECT_EQ(Get<int>("#got"), 2);
}

TEST_F(LooperTest, CallbacksDroppedOnAWorkerAreReleasedOnTheGameThread) {
  Run("Later.OnFlag(function(ok, text) flag = tostring(ok) .. text end)");
  int held = lua.refCount();
  auto cb = std::move(Later::flagged);
  // A moved-from std::function may still hold something, so it is emptied explicitly.
  Later::flagged = nullptr;
  cb(true, "!");
  EXPECT_EQ(Get<std::string>("flag"), "true!");
  // Assigning nullptr destroys the last copy on the worker. Joining before the next frame makes
  // sure the drop has happened by the time the looper runs.
  std::thread worker([c = std::move(cb)]() mutable { c = nullptr; });
  worker.join();
  rt::Engine::Run(1, 1.0 / 60);
  EXPECT_EQ(lua.refCount(), held - 1);
}

TEST_F(LooperTest, CallbacksReturnValuesAndNilGivesNoCallback) {
  EXPECT_EQ(Get<int>("Later.Ask(function(v) return v + 1 end)"), 21);
  EXPECT_EQ(Get<int>("Later.Ask(nil)"), -1);
  // Only nil stands for no callback; other values that cannot be called are refused.
  EXPECT_EQ(ErrorOf("Later.Ask(5)"), "invalid arguments to method: Later.Ask");
  // A failing callback logs and yields the neutral value.
  EXPECT_EQ(Get<int>("Later.Ask(function() error('cb failed') end)"), 0);
  EXPECT_EQ(Count(rt::LogType::Error), 1);
}

}  // namespace
