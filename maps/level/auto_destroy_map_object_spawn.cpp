/*
 * Checks a spawned object against the arena walls at intervals and removes it on contact.
 * Initialize has to come first: it stores the margins and synced parts, picks the walls and
 * collects the body transforms, and none of this is refreshed later. Update then passes the
 * bodies, or the object itself, to Arrived and calls Remove on the first hit.
 */
#include "maps/level/auto_destroy_map_object_spawn.h"

#include <algorithm>

#include "game/core/game_mgr.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_map_object.h"
#include "net/battle/syncable_object.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/rigidbody.h"

RT_TYPE(AutoDestroyMapObjectSpawn, rt::ScriptBehaviour) {
  using S = AutoDestroyMapObjectSpawn;
  t.Field("leftBoundaryTransform", &S::leftBoundaryTransform);
  t.Field("rightBoundaryTransform", &S::rightBoundaryTransform);
  t.Field("downBoundaryTransform", &S::downBoundaryTransform);
  t.Field("upBoundaryTransform", &S::upBoundaryTransform);
  t.Field("detectIntervalTime", &S::detectIntervalTime);
  t.Field("detectMarkTime", &S::detectMarkTime);
  t.Field("thisSyncableObjects", &S::thisSyncableObjects);
  t.Field("thisSyncableMapObjects", &S::thisSyncableMapObjects);
  t.Field("thisTransform", &S::thisTransform);
  t.Field("thisRigidbodyTransforms", &S::thisRigidbodyTransforms);
  t.Field("isArrivedBoundary", &S::isArrivedBoundary);
}

void AutoDestroyMapObjectSpawn::Initialize(float interval, const std::vector<float>& margins,
                                           const std::vector<SyncableObject*>& objects,
                                           const std::vector<SyncableMapObject*>& mapObjects) {
  detectIntervalTime = interval;
  determineBoundaryValues = {};
  // Margins of {1, 2} become 1, 2, 0, 0; the array is cleared first so that no older value
  // remains.
  std::copy_n(margins.begin(), std::min<size_t>(margins.size(), 4), determineBoundaryValues.begin());
  thisSyncableObjects.assign(objects.begin(), objects.end());
  thisSyncableMapObjects.assign(mapObjects.begin(), mapObjects.end());
  TakeBoundaries();
  thisTransform = transform();
  thisRigidbodyTransforms.clear();
  for (rt::Rigidbody* body : gameObject()->GetComponentsInChildren<rt::Rigidbody>(true))
    thisRigidbodyTransforms.emplace_back(body->transform());
  // Counting starts now, so the first check comes one interval after the spawn.
  detectMarkTime = rt::Time::time();
}

void AutoDestroyMapObjectSpawn::TakeBoundaries() {
  GameMgr* mgr = GameMgr::ins();
  // The walls then stay unset, and Arrived skips a wall that is null.
  if (!mgr) return;
  const EdgeBoxGaming& box = mgr->edgebox_gaming;
  std::vector<rt::Transform*> walls;
  for (rt::Transform* w : {box.GetEdgebox_leftTransform(), box.GetEdgebox_rightTransform(),
                           box.GetEdgebox_upTransform(), box.GetEdgebox_downTransform()})
    if (w) walls.push_back(w);
  // By where the walls stand, whatever the edge box calls them.
  auto take = [&](auto better) -> rt::Transform* {
    if (walls.empty()) return nullptr;
    auto it = std::max_element(walls.begin(), walls.end(), better);
    rt::Transform* w = *it;
    // A wall that was taken is out of the running, so it cannot serve two sides. Left and right
    // are picked first by z, which leaves the floor and the ceiling to be told apart by height.
    walls.erase(it);
    return w;
  };
  leftBoundaryTransform = take([](rt::Transform* a, rt::Transform* b) { return a->position().z < b->position().z; });
  // The comparison is turned round, so max_element yields the smallest z here and the smallest y
  // for the floor below.
  rightBoundaryTransform = take([](rt::Transform* a, rt::Transform* b) { return a->position().z > b->position().z; });
  downBoundaryTransform = take([](rt::Transform* a, rt::Transform* b) { return a->position().y > b->position().y; });
  upBoundaryTransform = take([](rt::Transform* a, rt::Transform* b) { return a->position().y < b->position().y; });
}

bool AutoDestroyMapObjectSpawn::Arrived(rt::Transform* t) {
  isArrivedBoundary = false;
  if (!t) return false;
  const rt::Vector3 p = t->position();
  const auto& m = determineBoundaryValues;
  bool hit = false;
  // The inner face is the wall's centre less half its thickness. A wall at z 20 with scale 2 has
  // its face at 19; with a margin of 1 an object at 18.5 hits (19.5), while one at 18 just touches
  // and does not. Taking localScale as the thickness presumes a wall of unit size under an
  // unscaled parent.
  if (rt::Transform* w = leftBoundaryTransform.get()) hit = p.z + m[0] > w->position().z - w->localScale().z / 2;
  if (!hit)
    if (rt::Transform* w = rightBoundaryTransform.get()) hit = p.z - m[1] < w->position().z + w->localScale().z / 2;
  if (!hit)
    if (rt::Transform* w = downBoundaryTransform.get()) hit = p.y - m[2] < w->position().y + w->localScale().y / 2;
  if (!hit)
    if (rt::Transform* w = upBoundaryTransform.get()) hit = p.y + m[3] > w->position().y - w->localScale().y / 2;
  isArrivedBoundary = hit;
  return hit;
}

void AutoDestroyMapObjectSpawn::Update() {
  const float now = rt::Time::time();
  // With the mark at 10 and an interval of 2, the check runs in the first frame past 12.
  if (!(now > detectMarkTime + detectIntervalTime)) return;
  bool arrived = false;
  if (thisRigidbodyTransforms.empty()) {
    arrived = Arrived(thisTransform.get());
  } else {
    for (const auto& t : thisRigidbodyTransforms) {
      // Stops at the first hit; another call to Arrived would overwrite isArrivedBoundary.
      if (arrived) break;
      if (t) arrived = Arrived(t.get());
    }
  }
  detectMarkTime = now;
  if (arrived) Remove();
}

void AutoDestroyMapObjectSpawn::Remove() {
  if (MultiPlayerMgr* room = MultiPlayerMgr::ins()) {
    // Parts that are no longer registered are skipped, as are those already destroyed.
    for (const auto& o : thisSyncableObjects)
      if (o && room->HasSyncObject(o.get())) room->RemoveSyncObject(o.get());
    for (const auto& o : thisSyncableMapObjects)
      if (o && room->HasSyncMapObject(o.get())) room->RemoveSyncMapObject(o.get());
  }
  // Destroyed last, because unregistering above still needs the parts.
  rt::Object::Destroy(gameObject());
}
