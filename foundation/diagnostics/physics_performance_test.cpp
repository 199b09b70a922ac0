/*
 * On start, asks the creation hook for four characters in a row along z, and does nothing while
 * the hook is unset.
 */
#include "foundation/diagnostics/physics_performance_test.h"

#include "foundation/config/const.h"
#include "runtime/engine/transform.h"

void PhysicsPerformanceTest::Start() {
  if (!createCharacter) return;
  const rt::Vector3 at = transform()->position();
  // The z offsets are -4.5, -1.5, 1.5 and 4.5, centred on this object; null results are skipped.
  for (int i = 0; i < 4; ++i)
    if (rt::Ref<PlayerRootScript> p =
            createCharacter(ConstLayers::Player20 + i, at + rt::Vector3(0, 0.98f, -4.5f + 3.0f * float(i))))
      characters_.push_back(p);
}
