#pragma once
// The arena's four edge walls. Their positions are the play area's bounds: left and right bound z
// (the left wall at the larger z), down and up bound y. The box remembers where the battle scene
// placed them, so a wall moved for a user map keeps its other two coordinates from the scene.
#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"
#include "runtime/math/vector.h"

namespace Serializable {
class Map;
}

namespace QMV::Client::Game::Battle {

class EdgeBoxGaming {
 public:
  // The walls of the battle scene (set on its template).
  rt::Ref<rt::GameObject> edgebox_left, edgebox_right, edgebox_up, edgebox_down;
  // Each wall's position as the scene placed it.
  rt::Vector3 pos_left, pos_right, pos_up, pos_down;

  // Remembers the four wall positions; nothing when the down wall is missing.
  void Init();
  // Moves each wall back to its remembered position; nothing when the down wall is missing.
  void Reset();
  void SetLeft(float z);
  void SetRight(float z);
  void SetDown(float y);
  void SetUp(float y);
  // The map's parkour bounds, else its wide-map bounds, else nothing; applied unchanged (no
  // clamping, no ordering), left, right, down, up.
  void Apply(const Serializable::Map* map);

  // The walls' transforms (null for a missing wall); callers read the bound from them each time.
  rt::Transform* GetEdgebox_leftTransform() const;
  rt::Transform* GetEdgebox_rightTransform() const;
  rt::Transform* GetEdgebox_upTransform() const;
  rt::Transform* GetEdgebox_downTransform() const;
};

}  // namespace QMV::Client::Game::Battle

using QMV::Client::Game::Battle::EdgeBoxGaming;
