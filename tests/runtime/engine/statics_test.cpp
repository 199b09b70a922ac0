/*
 * Checks that Statics::ResetAll runs the registered reset functions by order number and returns
 * the engine to its starting state. The resets under test are registered during static
 * initialisation and write their names into a shared list, which the first test clears before it
 * triggers a reset.
 */
#include <gmock/gmock.h>

#include "tests/runtime/engine/engine_fixture.h"

#include "runtime/math/random.h"

using namespace enginetest;

namespace {

// A static inside a function is built on first use, so a reset can write to it at any time.
std::vector<std::string>& Order() {
  static std::vector<std::string> o;
  return o;
}
int g_counter = 0;
// "late" is registered first but has the lower order, so plain registration order could not
// produce the expected result.
const bool kRegistered = [] {
  rt::Statics::Register(
      "late", [] { Order().push_back("late"); }, -5);
  rt::Statics::Register(
      "early", [] { Order().push_back("early"); }, 5);
  rt::Statics::Register("counter", [] { g_counter = 0; });
  return true;
}();

TEST_F(EngineTest, ResetAllRunsEveryResetHigherOrderFirst) {
  ASSERT_TRUE(kRegistered);
  g_counter = 7;
  // Drops what earlier resets may have written, so the positions compared below come from this
  // call.
  Order().clear();
  rt::Statics::ResetAll();
  EXPECT_EQ(g_counter, 0);
  auto& o = Order();
  auto early = std::find(o.begin(), o.end(), "early"), late = std::find(o.begin(), o.end(), "late");
  ASSERT_NE(early, o.end());
  ASSERT_NE(late, o.end());
  EXPECT_LT(early, late);
}

TEST_F(EngineTest, ResetClearsEngineStateButHandlesStayDead) {
  auto* go = rt::GameObject::Create("x");
  rt::Ref<rt::GameObject> ref = go;
  rt::Time::SetTimeScale(0.25f);
  rt::Random::InitState(99);
  float first = rt::Random::value();
  Frames(10);
  rt::Statics::ResetAll();
  rt::Time::SetClock(&clock);
  EXPECT_FALSE(ref);
  EXPECT_EQ(rt::Time::frameCount(), 0);
  EXPECT_EQ(rt::Time::timeScale(), 1.0f);
  EXPECT_EQ(rt::SceneManager::GetActiveScene().rootCount(), 0);
  EXPECT_EQ(rt::ObjectDB::liveCount(), 0u);
  // The same seed must give the same first number as before the reset, so nothing of the old
  // generator state is left.
  rt::Random::InitState(99);
  EXPECT_EQ(rt::Random::value(), first);
}

}  // namespace
