/*
 * Three parkour cameras that take their edges from the parkour section of the current level's map.
 * ParkouCamera just fills the level box its smoothing step uses. ParkourCameraSlider pans with the
 * first touch and refuses movement past an edge, and ParkourCameraFollowCharacter chases a hip in
 * FixedUpdate with a catch-up blend, a drag mode for fast targets and a jump for very large gaps.
 * In all three, CheckEdge leaves the edges alone when the map has no such section.
 */
#include "characters/cameras/parkou_camera.h"

#include <algorithm>
#include <cmath>

#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/cameras/follow.h"
#include "game/core/game_mgr.h"
#include "maps/level/scene_level_info.h"
#include "maps/serializable/serializable.h"
#include "net/battle/battle_server.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/input/input.h"
#include "runtime/math/math.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/screen.h"

namespace {

// The map of the game manager's current level, or null.
const Serializable::Map* CurrentMap() {
  // Each link may be absent, for example before a level is loaded, and then the answer is null.
  GameMgr* mgr = GameMgr::ins();
  SceneLevelInfo* level = mgr ? mgr->topSceneLevelInfo() : nullptr;
  return level ? level->CurrentSerializeMap.get() : nullptr;
}

}  // namespace

// ---- the follow camera ----

void ParkouCamera::CheckEdge() {
  const Serializable::Map* map = CurrentMap();
  const Serializable::MapParkour* p = map ? map->map_parkour.get() : nullptr;
  if (!p) return;
  // z grows to the left, so the right edge is the minimum and the left edge the maximum.
  _levelXMin = p->edgebox_right;
  _levelXMax = p->edgebox_left;
  _levelYMin = p->edgebox_down;
  _levelYMax = p->edgebox_up;
}

// ---- the touch-drag camera ----

const Serializable::MapParkour* ParkourCameraSlider::Parkour() {
  const Serializable::Map* map = CurrentMap();
  return map ? map->map_parkour.get() : nullptr;
}

void ParkourCameraSlider::TakeEdges(const Serializable::MapParkour& p) {
  // Update ignores touches until this is set, so dragging starts once edges are known.
  ENABLE = true;
  edge_left = p.edgebox_left + EXT_X;
  edge_right = p.edgebox_right - EXT_X;
  edge_up = p.edgebox_up + EXT_Y;
  edge_down = p.edgebox_down - EXT_Y;
}

void ParkourCameraSlider::CheckEdge() {
  // Without a parkour section there are no edges to take.
  if (const Serializable::MapParkour* p = Parkour()) TakeEdges(*p);
}

void ParkourCameraSlider::Start() {
  // The screen size is read once; Slide keeps using this ratio afterwards.
  SCREEN_HEIGHT = float(rt::Screen::height());
  SCREEN_WIDTH = float(rt::Screen::width());
  camera = GetComponent<rt::Camera>();
  if (Follow* f = GetComponent<Follow>()) f->SetEnabled(false);
  if (BattleServer::IsNetwork()) CheckEdge();
}

void ParkourCameraSlider::Update() {
  // An edge of 0 counts as not yet taken, so the map is asked again each frame until all four
  // differ from 0.
  if (edge_left == 0 || edge_right == 0 || edge_up == 0 || edge_down == 0) CheckEdge();
  if (!ENABLE) return;
  if (rt::Input::touchCount() > 0) Slide(rt::Input::GetTouch(0).deltaPosition);
}

void ParkourCameraSlider::Slide(float dx, float dy) {
  rt::Camera* cam = camera.get();
  // The height check also keeps the division below from dividing by zero.
  if (!cam || !(SCREEN_HEIGHT > 0)) return;
  const float vh = 2 * cam->orthographicSize();
  const float vw = vh * SCREEN_WIDTH / SCREEN_HEIGHT;
  rt::Vector3 p = transform()->position();
  const float z = p.z + dx;
  // Blocks only movement further outwards: with edge_left 50 and a view width of 36, a leftward
  // drag stops past z 14, but dragging back is accepted. The y axis is judged separately, so one
  // blocked axis does not stop the other.
  if (!((dx > 0 && z > edge_left - vw) || (dx < 0 && z < edge_right + vw))) p.z = z;
  const float y = p.y - dy;
  if (!((dy < 0 && y > edge_up - vh) || (dy > 0 && y < edge_down + vh))) p.y = y;
  transform()->SetPosition(p);
}

// ---- the simpler follower ----

void ParkourCameraFollowCharacter::SetHip(TagPlayerHip* h) {
  if (h) {
    hip = h;
  } else if (auto* any = rt::FindObjectOfType<PlayerRootScript>(); any && any->hip) {
    // When no character is found either, the earlier hip is kept.
    hip = any->hip;
  }
}

void ParkourCameraFollowCharacter::CheckEdge() {
  const Serializable::Map* map = CurrentMap();
  const Serializable::MapParkour* p = map ? map->map_parkour.get() : nullptr;
  if (!p) return;
  edge_left = p->edgebox_left;
  edge_right = p->edgebox_right;
  edge_up = p->edgebox_up;
  edge_down = p->edgebox_down;
  ENABLE_EDGE_LERP = true;
}

void ParkourCameraFollowCharacter::Start() {
  _camera = GetComponent<rt::Camera>();
  follow = GetComponent<Follow>();
  if (Follow* f = follow.get()) f->SetEnabled(false);
}

rt::Vector3 ParkourCameraFollowCharacter::LerpCameraPosition(rt::Vector3 pos) const {
  // Until CheckEdge has found edges, positions pass through unlimited.
  if (!ENABLE_EDGE_LERP) return pos;
  // Upper limits first, then lower ones, as the camera's rule has them.
  pos.y = std::max(std::min(pos.y, edge_up - MAX_Y), edge_down + MAX_Y);
  // If the box is too narrow the limits cross and the lower one wins: an upper limit of 4 and a
  // lower one of 6 give 6 for any input.
  pos.z = std::max(std::min(pos.z, edge_left - MAX_Z), edge_right + MAX_Z);
  return pos;
}

void ParkourCameraFollowCharacter::FixedUpdate() {
  TagPlayerHip* h = hip.get();
  rt::Rigidbody* body = h ? h->rigidbody.get() : nullptr;
  if (!h) return;
  rt::Transform* self = transform();
  const rt::Vector3 c = self->position();
  // The rigidbody's position is preferred to the transform's when the hip has a body.
  const rt::Vector3 t = body ? body->position() : h->transform()->position();
  const rt::Vector3 d = LerpCameraPosition({c.x, t.y, t.z});
  GameMgr* mgr = GameMgr::ins();
  // Before play starts the camera sits on the target without any smoothing.
  if (!mgr || !mgr->GameHasStartForMap()) {
    self->SetPosition(d);
    return;
  }
  const float dt = rt::Time::fixedDeltaTime();
  const float dist = rt::Vector3::Distance(d, c);
  const float dy = d.y - c.y;
  // Small gaps leave the camera still. Beyond them the blend fraction is the step time times the
  // damping term times the distance, so a larger gap closes faster.
  if ((dy > 7 || dist > 3) && !is_drag_mode)
    self->SetPosition(LerpCameraPosition(c + (d - c) * (dt * rt::Math::Lerp(0, damping, dist / 3) * dist)));
  if (dist <= 3) is_drag_mode = false;
  if (dy > 8.8f || dy < -5 || dist > 11) {
    // Decided from the time gathered in earlier steps, before this step's share is added below.
    is_drag_mode = dis_b_time > 0.3f;
    const float speed = body ? body->velocity().magnitude() : 0;
    // Time is weighted by speed / 8: at speed 16 it runs double, so 0.3 is reached after about
    // 0.15 s out of range.
    dis_b_time += dt * speed * 0.125f;
    if (is_drag_mode) {
      if (speed > 10) {
        // Moves by the target's own displacement since the last step, which keeps the gap from
        // growing while it runs fast.
        self->SetPosition(LerpCameraPosition(self->position() + (d - las_vev)));
      } else {
        // At speed 10 or less dragging ends and the time has to build up again.
        is_drag_mode = false;
        dis_b_time = 0;
      }
    }
  } else {
    dis_b_time = 0;
    is_drag_mode = false;
  }
  // Stored after the drag step, which needs the previous value.
  las_vev = d;
  // Checked last, so it overrides the blend and the drag: a gap over 35 at the start of the step
  // is closed at once.
  if (dist > 35) {
    is_drag_mode = false;
    self->SetPosition(d);
  }
}
