/*
 * Each enabling runs an overlap query and an upward sphere cast from the same centre and radius,
 * then joins the names of what they hit into one report, which is kept and logged.
 */
#include "foundation/diagnostics/test_physics_raycast.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/physics.h"

void TestPhysicsRaycast::OnEnable() {
  rt::Debug::LogError("live characters: " + std::to_string(liveCharacters ? liveCharacters() : 0));
  // The scale is the diameter, so radius 1 gives 2 and a mesh one unit wide matches the queried
  // sphere.
  transform()->SetLocalScale(rt::Vector3::one * (2 * radius));
  const rt::Vector3 at = transform()->position();
  std::vector<rt::Collider*> overlaps = rt::Physics::OverlapSphere(at, radius);
  std::vector<rt::RaycastHit> cast = rt::Physics::SphereCastAll(at, radius, rt::Vector3::up);
  // Shared by both result lists, whose items differ in type; nameOf extracts the name. Two items
  // give "A, B", none gives an empty string.
  auto names = [](const auto& items, auto nameOf) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + nameOf(items[i]);
    return out;
  };
  report_ =
      "OverlapSphere---" + std::to_string(overlaps.size()) + "\n" +
      names(overlaps, [](rt::Collider* c) { return c->gameObject()->name(); }) + "\n\n" + "SphereCastAll---" +
      std::to_string(cast.size()) + "\n" +
      names(cast,
            [](const rt::RaycastHit& h) { return h.collider ? h.collider->gameObject()->name() : std::string(); }) +
      "\n";
  rt::Debug::LogError(report_);
}
