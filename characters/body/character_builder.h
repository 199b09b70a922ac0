#pragma once
// Builds the fighter's fourteen-body rig and creates characters the way the room client does.
// Shared by the tests, the benchmark and the client's practice scene.
#include <cstdint>
#include <string>

#include "runtime/math/vector.h"

namespace rt {
class GameObject;
}
class PlayerRootScript;

namespace CharacterBuilder {

// The rig, values tuned to stand on our physics (hip at `hipPosition`, facing +z). The root and
// its colliders are on `layer`.
rt::GameObject* BuildRig(const rt::Vector3& hipPosition, int layer);

struct Spawn {
  rt::Vector3 hipPosition{0, 0.98f, 0};
  int layer = 20;       // a player layer 20-29, one per character
  int64_t luuid = 1;    // the account id
  int colorId = 1;
  bool local = false;   // the signed-in user's character
};

// Instantiates the rig and fills identity, colour and control as the room client does; for the
// local one the session state is given the account.
PlayerRootScript* CreateCharacter(const Spawn& spawn);

// Gravity is set by Settings; this applies the built-in physics settings asset: solver
// iterations, sleeping, and the layer matrix (a character's own parts do not collide; characters
// collide with each other and with terrain). False (logged) when the asset is missing or bad.
bool ApplyPhysicsSettings();

// A flat static ground with its top at y = 0, on the terrain layer.
rt::GameObject* BuildGround(float halfLength = 200);

}  // namespace CharacterBuilder
