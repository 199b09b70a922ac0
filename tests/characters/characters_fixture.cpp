/*
 * Spawns characters through CharacterBuilder and reads their part rigid bodies, so tests can check
 * positions and posture without touching the builder.
 */
#include "tests/characters/characters_fixture.h"

#include "characters/body/player_root_script.h"
#include "runtime/engine/transform.h"

namespace chartest {

PlayerRootScript* CharacterTest::Create(bool local, rt::Vector3 hip, int layer, int64_t luuid) {
  CharacterBuilder::Spawn s;
  s.hipPosition = hip;
  s.layer = layer;
  s.luuid = luuid;
  s.local = local;
  return CharacterBuilder::CreateCharacter(s);
}

rt::Vector3 CharacterTest::Pos(PlayerRootScript* p, int part) { return p->GetRigidbody(part)->position(); }

// With a rest height of 0.85 the head must be at least 0.425 above the hip, whichever way the body
// faces.
bool CharacterTest::Upright(PlayerRootScript* p) {
  float headAbove = Pos(p, Part::H).y - Pos(p, Part::Hip).y;
  float tilt = rt::Vector3::Angle(p->GetRigidbody(Part::T)->transform()->up(), rt::Vector3::up);
  return headAbove >= 0.5f * RestHeadAboveHip() && tilt <= 35;
}

}  // namespace chartest
