#include "foundation/diagnostics/physics_performance_test.h"

#include "characters/body/character_builder.h"
#include "characters/body/player_root_script.h"
#include "foundation/config/const.h"
#include "foundation/config/static_data.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"

void PhysicsPerformanceTest::Start() {
  const rt::Vector3 at = transform()->position();
  for (int i = 0; i < 4; ++i) {
    CharacterBuilder::Spawn spawn;
    spawn.layer = ConstLayers::Player20 + i;
    spawn.luuid = StaticData::luuid;
    spawn.local = true;
    spawn.hipPosition = at + rt::Vector3(0, 0.98f, -4.5f + 3.0f * float(i));
    if (PlayerRootScript* p = CharacterBuilder::CreateCharacter(spawn)) characters_.push_back(p);
  }
}

RT_TYPE(PhysicsPerformanceTest, rt::ScriptBehaviour) {}
