#pragma once
// Builds the fighter's fourteen-body rig and creates characters the way the room client does.
// Shared by the tests, the benchmark and the client's practice scene.
#include <cstdint>
#include <string>

#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"
#include "runtime/math/vector.h"

class PlayerRootScript;
namespace LookContent {
class AssetSet;
}

namespace CharacterBuilder {

// The rig's description: fourteen bodies, joints, markers and stand curves, values tuned to stand
// on our physics (hip at `hipPosition`, facing +z), the root and its colliders on `layer`. It is
// what the template in the content is generated from (tools/character_template); an inactive
// rig runs no creation callbacks. Its pictures and materials join `assets` (a set of its own
// when null).
rt::GameObject* BuildRig(const rt::Vector3& hipPosition, int layer, bool activate = true,
                         LookContent::AssetSet* assets = nullptr);

// The template text of the rig, root active, as the content stores it.
std::string WriteTemplate();

// Where the misc loader finds the template.
constexpr const char* kBundle = "misc/game/character.ab";
constexpr const char* kAsset = "Assets/RawResources/Misc/Game/Character/Character.prefab";

// What the character code reads of a template: the body list on the root naming fourteen rigid
// bodies of the tree (in PlayerRigidbodiesRoot::Type order), a joint from every part but the hip
// to another of them, and each part's marker. False with the first thing missing in `why`.
bool CheckTemplate(const rt::Template& tree, std::string* why);

// The character template from its bundle (opened from the package on first use); null, with one
// error line, when the bundle or the asset is missing or the template fails CheckTemplate.
rt::Prefab* LoadTemplate();

struct Spawn {
  rt::Vector3 hipPosition{0, 0.98f, 0};
  int layer = 20;     // a player layer 20-29, one per character
  int64_t luuid = 1;  // the account id
  int colorId = 1;
  bool local = false;  // the signed-in user's character
};

// Instantiates the template and fills layer, identity, colour and control as the room client
// does; for the local one the session state is given the account. Null without the template.
PlayerRootScript* CreateCharacter(const Spawn& spawn);

// Gravity is set by Settings; this applies the built-in physics settings asset: solver
// iterations, sleeping, and the layer matrix (a character's own parts do not collide; characters
// collide with each other and with terrain). False (logged) when the asset is missing or bad.
bool ApplyPhysicsSettings();

// A flat static ground with its top at y = 0, on the terrain layer.
rt::GameObject* BuildGround(float halfLength = 200);

// A fighting arena: a platform `halfLength` either side of z = 0 with its top at y = 0, a drop at
// both ends onto deadly zones (kill triggers tagged "Death") 11 below, another far below the
// whole arena (beyond what bots see), and the four edge walls that bound the cameras.
// Its parts are held by Ref: an arena outlives the frame it was built in.
struct Arena {
  rt::Ref<rt::GameObject> platform;
  rt::Ref<rt::GameObject> deathLeft;
  rt::Ref<rt::GameObject> deathRight;
  rt::Ref<rt::GameObject> deathBelow;
  rt::Ref<rt::GameObject> left;
  rt::Ref<rt::GameObject> right;
  rt::Ref<rt::GameObject> up;
  rt::Ref<rt::GameObject> down;
  float halfLength = 0;
};
Arena BuildArena(float halfLength = 14);
// The same around a floor built otherwise (a map's), `halfLength` either side of z = 0: no platform.
Arena BuildArenaBounds(float halfLength);

}  // namespace CharacterBuilder
