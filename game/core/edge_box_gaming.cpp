/*
 * Records where the scene placed the arena's four edge walls and moves them from there. Init has
 * to run before the setters or Reset, because both build their positions from the recorded ones.
 * Moves go through Place, which skips a missing wall, and Apply feeds the setters with a map's
 * bounds.
 */
#include "game/core/edge_box_gaming.h"

#include "maps/serializable/serializable.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"

namespace QMV::Client::Game::Battle {
namespace {

rt::Transform* TransformOf(const rt::Ref<rt::GameObject>& wall) { return wall ? wall->transform() : nullptr; }

rt::Vector3 PositionOf(const rt::Ref<rt::GameObject>& wall) {
  // A missing wall records a default position, which Place never uses while the wall stays
  // missing.
  rt::Transform* t = TransformOf(wall);
  return t ? t->position() : rt::Vector3{};
}

void Place(const rt::Ref<rt::GameObject>& wall, const rt::Vector3& position) {
  if (rt::Transform* t = TransformOf(wall)) t->SetPosition(position);
}

}  // namespace

void EdgeBoxGaming::Init() {
  if (!edgebox_down) return;
  pos_left = PositionOf(edgebox_left);
  pos_right = PositionOf(edgebox_right);
  pos_down = PositionOf(edgebox_down);
  pos_up = PositionOf(edgebox_up);
}

void EdgeBoxGaming::Reset() {
  // The same test as in Init, so that without a down wall the other walls are not sent to
  // positions that were never recorded.
  if (!edgebox_down) return;
  Place(edgebox_left, pos_left);
  Place(edgebox_right, pos_right);
  Place(edgebox_down, pos_down);
  Place(edgebox_up, pos_up);
}

// Starts from the recorded position, not the current one, so repeated calls do not add up. With
// pos_left at (1, 2, 30), SetLeft(45) gives (1, 2, 45).
void EdgeBoxGaming::SetLeft(float z) { Place(edgebox_left, {pos_left.x, pos_left.y, z}); }
void EdgeBoxGaming::SetRight(float z) { Place(edgebox_right, {pos_right.x, pos_right.y, z}); }
void EdgeBoxGaming::SetDown(float y) { Place(edgebox_down, {pos_down.x, y, pos_down.z}); }
void EdgeBoxGaming::SetUp(float y) { Place(edgebox_up, {pos_up.x, y, pos_up.z}); }

void EdgeBoxGaming::Apply(const Serializable::Map* map) {
  if (!map) return;
  auto apply = [this](float left, float right, float down, float up) {
    SetLeft(left);
    SetRight(right);
    SetDown(down);
    SetUp(up);
  };
  // Parkour bounds win when a map has both. The four arguments are all floats, so a swapped pair
  // would compile unnoticed; keep the order left, right, down, up.
  if (const auto& p = map->map_parkour)
    apply(p->edgebox_left, p->edgebox_right, p->edgebox_down, p->edgebox_up);
  else if (const auto& e = map->map_expansion)
    apply(e->edgebox_left, e->edgebox_right, e->edgebox_down, e->edgebox_up);
}

rt::Transform* EdgeBoxGaming::GetEdgebox_leftTransform() const { return TransformOf(edgebox_left); }
rt::Transform* EdgeBoxGaming::GetEdgebox_rightTransform() const { return TransformOf(edgebox_right); }
rt::Transform* EdgeBoxGaming::GetEdgebox_upTransform() const { return TransformOf(edgebox_up); }
rt::Transform* EdgeBoxGaming::GetEdgebox_downTransform() const { return TransformOf(edgebox_down); }

}  // namespace QMV::Client::Game::Battle

// Only the wall references are registered; the recorded positions are filled by Init at run time.
RT_TYPE(QMV::Client::Game::Battle::EdgeBoxGaming) {
  using E = QMV::Client::Game::Battle::EdgeBoxGaming;
  t.Field("edgebox_left", &E::edgebox_left);
  t.Field("edgebox_right", &E::edgebox_right);
  t.Field("edgebox_up", &E::edgebox_up);
  t.Field("edgebox_down", &E::edgebox_down);
}
