/*
 * Checks that a panel makes its own timer table at the first SetTimeout and that its timeouts fire
 * just as long as its script object is held.
 */
#include <gmock/gmock.h>

#include "foundation/core/qx_object.h"
#include "foundation/core/timers.h"
#include "runtime/lua/lua_state.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "ui/lua/ui_lua_base.h"

using enginetest::EngineTest;

namespace {

TEST_F(EngineTest, PanelTimersTickWhileTheScriptObjectLives) {
  rt::lua::LuaState L;
  auto* panel = rt::GameObject::Create("ShopPanel")->AddComponent<UILuaBase>();
  panel->CancleTimer(5);  // no table yet: nothing
  EXPECT_EQ(panel->timers(), nullptr);
  panel->lua = L.NewTable();
  int fired = 0;
  int64_t id = panel->SetTimeout(
      0.1f, [&] { ++fired; }, 3);
  ASSERT_TRUE(panel->timers());
  EXPECT_EQ(panel->timers()->Name, "ShopPanel");
  EXPECT_NE(panel->GetComponent<MonoUpdaterOne>(), nullptr);
  EXPECT_NE(panel->timers(), Timers::ins()) << "a private table, not the shared one";
  Frames(30);  // 0.5 s
  // Three repeats of 0.1 s take at most about seven frames apiece, so they fit in thirty.
  EXPECT_EQ(fired, 3);
  int more = 0;
  panel->SetTimeout(0.1f, [&] { ++more; });
  // The timeout is already pending here; dropping the script handle must keep it from firing.
  panel->lua = {};  // the script object is gone
  Frames(30);
  EXPECT_EQ(more, 0);
  panel->CancleTimer(id);
  panel->ClearTimer();
  EXPECT_EQ(panel->timers(), nullptr);
}

}  // namespace
