/*
 * Moves, drops, hides and switches the scripted pieces of single levels, and registers their
 * fields by name with the type registry. Wheels and boxes slide in OnUpdate on the host alone,
 * while blocks and rays change state in OnSyncMapCustomCmd after a timer, a draw or a contact has
 * sent a command. Commands are small integers whose meaning is private to each class. Waits in
 * coroutines run on real time, whereas the OnUpdate timers add up deltaTime or read CurrentTime.
 */
#include "maps/objects/level_scripted_objects.h"

#include "characters/body/player_root_script.h"
#include "maps/objects/ray_map_object.h"
#include "net/battle/battle_server.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/random.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/renderer.h"

RT_TYPE(L1_14_Cricle::MoveDirection) { RT_ENUM_VALUES(t, L1_14_Cricle::MoveDirection, ToLeft, ToRight); }
RT_TYPE(L1_6_Cricle::MoveDirection) { RT_ENUM_VALUES(t, L1_6_Cricle::MoveDirection, ToLeft, ToRight); }
RT_TYPE(L1_14_Blocks, SyncableMapObject) { t.Field("islaunch", &L1_14_Blocks::islaunch); }
RT_TYPE(L1_14_Cricle, SyncableMapObject) {
  using S = L1_14_Cricle;
  t.Field("moveSpeed", &S::moveSpeed);
  t.Field("startMoveAfterTime", &S::startMoveAfterTime);
  t.Field("direction", &S::direction);
  t.Field("dir", &S::dir);
  t.Field("canMove", &S::canMove);
  t.Field("ro", &S::ro);
  t.Field("direc", &S::direc);
}
RT_TYPE(L1_5_Blocks, SyncableMapObject) {
  using S = L1_5_Blocks;
  t.Field("time", &S::time);
  t.Field("running", &S::running);
  t.Field("running_time", &S::running_time);
  t.Field("hasHit", &S::hasHit);
}
RT_TYPE(L1_6_Cricle, SyncableMapObject) {
  using S = L1_6_Cricle;
  t.Field("moveSpeed", &S::moveSpeed);
  t.Field("startMoveAfterTime", &S::startMoveAfterTime);
  t.Field("direction", &S::direction);
  t.Field("dir", &S::dir);
  t.Field("canMove", &S::canMove);
}
RT_TYPE(L7_11_Rect, SyncableMapObject) {
  using S = L7_11_Rect;
  t.Field("startTime", &S::startTime);
  t.Field("forceMulitiplier", &S::forceMulitiplier);
  t.Field("canMove", &S::canMove);
  t.Field("time", &S::time);
}
RT_TYPE(L7_13_Box, SyncableMapObject) {
  using S = L7_13_Box;
  t.Field("threshold", &S::threshold);
  t.Field("initPos", &S::initPos);
  t.Field("canMove", &S::canMove);
  t.Field("moveSpeed", &S::moveSpeed);
  t.Method("goInitPos", &S::goInitPos);
}
RT_TYPE(L7_13_Reciver, SyncableMapObject) {
  t.Field("dir", &L7_13_Reciver::dir);
  t.Field("boxs", &L7_13_Reciver::boxs);
}
RT_TYPE(L7_16_Blocks, SyncableMapObject) {
  using S = L7_16_Blocks;
  t.Field("upPos", &S::upPos);
  t.Field("downPos", &S::downPos);
  t.Field("upSpeed", &S::upSpeed);
  t.Field("downSpeed", &S::downSpeed);
  t.Field("isUp", &S::isUp);
  t.Field("hasHit", &S::hasHit);
}
RT_TYPE(L7_1_Block, SyncableMapObject) {
  using S = L7_1_Block;
  t.Field("ShowTime", &S::ShowTime);
  t.Field("HideTime", &S::HideTime);
  t.Field("visible", &S::visible);
  t.Field("rayLines", &S::rayLines);
}
RT_TYPE(L7_1_Ray, SyncableMapObject) {
  t.Field("rayMap", &L7_1_Ray::rayMap);
  t.Field("rayLine", &L7_1_Ray::rayLine);
}

namespace {
// The enumerators become plain int32_t so that they can be joined with |, as L1_6_Cricle does with
// kCmd | kLinear.
constexpr int32_t kCmd = int32_t(SyncMapObjectType::Cmd);
constexpr int32_t kLinear = int32_t(SyncMapObjectType::Lerp_Linear);
// Objects that take None still send and handle commands, L1_5_Blocks among them.
constexpr int32_t kCommandsOnly = int32_t(SyncMapObjectType::None);

void Move(rt::Transform* t, const rt::Vector3& by) { t->SetPosition(t->position() + by); }
}  // namespace

// ---- L1_14_Blocks ----

void L1_14_Blocks::OnUpdate() {
  // Each block draws once, on the host, after CurrentTime passes 1. islaunch is raised before the
  // draw, so a block that draws 0.5 or less stays put instead of drawing again next frame.
  if (islaunch || !(CurrentTime > 1) || !BattleServer::IsHost()) return;
  islaunch = true;
  if (rt::Random::value() > 0.5f) SendMapCustomCmd(1);
}

void L1_14_Blocks::OnSyncMapCustomCmd(int32_t cmd) {
  if (cmd != 1) return;
  // The block is moved far off, not destroyed or deactivated, so its component goes on existing
  // and islaunch ends its later updates at once.
  transform()->SetPosition({1000, 1000, 1000});
  islaunch = true;
}

// ---- the wheels ----

void L1_14_Cricle::OnAwake() { mSyncMapObjectType = kLinear; }

// Left and right are the two ways along z: ToRight gives forward, ToLeft back. The result replaces
// whatever dir held before.
void L1_14_Cricle::OnStart() { dir = direction == MoveDirection::ToRight ? rt::Vector3::forward : rt::Vector3::back; }

void L1_14_Cricle::OnUpdate() {
  // canMove is raised on every peer, but only the host passes the next test and changes the
  // transform.
  if (CurrentTime > startMoveAfterTime) canMove = true;
  if (!canMove || !BattleServer::IsHost()) return;
  const float dt = rt::Time::deltaTime();
  // Scaling by dt keeps the speed independent of the frame rate: moveSpeed 100 and a frame of 0.02
  // s give a step of 2 units.
  Move(transform(), dir * (dt * moveSpeed));
  // ro grows by 10 per second and direc gives the sign, so after 3 s of rolling ro is 30 and the z
  // angle is -30 with the default direc.
  ro += dt * 10;
  transform()->SetLocalRotation(rt::Quaternion::Euler(0, 0, ro * direc));
}

void L1_6_Cricle::OnAwake() { mSyncMapObjectType = kCmd | kLinear; }

void L1_6_Cricle::OnStart() { dir = direction == MoveDirection::ToRight ? rt::Vector3::forward : rt::Vector3::back; }

void L1_6_Cricle::OnUpdate() {
  if (CurrentTime > startMoveAfterTime) canMove = true;
  if (!canMove || !BattleServer::IsHost()) return;
  Move(transform(), dir * (rt::Time::deltaTime() * moveSpeed));
}

// ---- L1_5_Blocks ----

void L1_5_Blocks::OnAwake() {
  mSyncMapObjectType = kCommandsOnly;
  // Kinematic and without gravity, the block hangs in place until OnUpdate hands it over to
  // physics.
  if (auto* body = GetComponent<rt::Rigidbody>()) {
    body->SetIsKinematic(true);
    body->SetUseGravity(false);
  }
}

void L1_5_Blocks::OnCollisionEnter(const rt::Collision& c) {
  // hasHit is raised by the command handler, not here, so host and clients take it from the same
  // message.
  if (hasHit || !BattleServer::IsHost()) return;
  rt::GameObject* other = c.gameObject();
  // The contact may be with any part of a character, so the script is looked up at the root of the
  // hierarchy.
  if (other && other->transform()->root()->GetComponent<PlayerRootScript>()) SendMapCustomCmd(1);
}

void L1_5_Blocks::OnSyncMapCustomCmd(int32_t cmd) {
  if (cmd != 1) return;
  hasHit = true;
  running = true;
  running_time = 0;
}

void L1_5_Blocks::OnUpdate() {
  if (!running) return;
  running_time += rt::Time::deltaTime();
  // Each peer counts from its own receipt of the command. The comparison is strict: with time 2
  // and frames of 0.5 s the sum is exactly 2 after four frames, and the block drops on the fifth.
  if (!(running_time > time)) return;
  running = false;
  if (auto* body = GetComponent<rt::Rigidbody>()) {
    body->SetIsKinematic(false);
    body->SetUseGravity(true);
  }
}

// ---- L7_11_Rect ----

void L7_11_Rect::OnAwake() { mSyncMapObjectType = kLinear; }

void L7_11_Rect::OnStart() { StartRoutine(WaitToMove()); }

rt::Routine L7_11_Rect::WaitToMove() {
  co_await rt::WaitForSecondsRealtime(startTime);
  canMove = true;
}

void L7_11_Rect::OnUpdate() {
  if (!canMove) return;
  const float dt = rt::Time::deltaTime();
  time += dt;
  // One cycle of time: no force up to 5, down until 10, up until 15, then back to 0. The first
  // frame beyond 15 still pushes up before the reset below.
  if (time > 5) {
    auto* body = GetComponent<rt::Rigidbody>();
    // ForceMode::Acceleration leaves the mass out of account. With a multiplier of 1 and a frame
    // of 0.02 s the push is 1000 * 1 * 0.02 = 20.
    const rt::Vector3 push = (time <= 10 ? rt::Vector3::down : rt::Vector3::up) * (1000 * forceMulitiplier * dt);
    if (body) body->AddForce(push, rt::ForceMode::Acceleration);
  }
  if (time > 15) time = 0;
}

// ---- L7_13 ----

void L7_13_Box::OnAwake() { mSyncMapObjectType = kLinear; }

void L7_13_Box::OnStart() { rt::Debug::Log("this box id is " + std::to_string(id)); }

void L7_13_Box::OnUpdate() {
  if (!canMove || !BattleServer::IsHost()) return;
  Move(transform(), rt::Vector3::forward * (rt::Time::deltaTime() * moveSpeed));
  // The test follows the move, so a box can stop up to one step past threshold. Clearing canMove
  // lets the host's next goInitPos take effect.
  if (transform()->position().z >= threshold) canMove = false;
}

void L7_13_Box::goInitPos() {
  // A box still under way is left alone, so drawing its number again does not throw it back in
  // mid-slide.
  if (canMove) return;
  transform()->SetPosition(initPos);
  canMove = true;
}

void L7_13_Reciver::OnAwake() {
  mSyncMapObjectType = kCmd;
  // Its own generator, seeded from the engine's so a seeded run draws the same numbers.
  random.seed(rt::Random::NextUInt());
}

void L7_13_Reciver::OnStart() { StartRoutine(Draw()); }

rt::Routine L7_13_Reciver::Draw() {
  for (;;) {
    co_await rt::WaitForSecondsRealtime(5);
    // Both bounds are included, giving 0 to 9. The host test is made anew after every wait, not
    // once at the start.
    if (BattleServer::IsHost()) SendMapCustomCmd(int32_t(std::uniform_int_distribution<int>(0, 9)(random)));
  }
}

void L7_13_Reciver::OnSyncMapCustomCmd(int32_t cmd) {
  // Numbers without a box do nothing: with four boxes, 0 to 3 name one and 4 to 9 are dropped
  // here. The sign is tested first because a negative cmd would turn into a huge size_t.
  if (cmd < 0 || size_t(cmd) >= boxs.size()) return;
  rt::GameObject* go = boxs[size_t(cmd)].get();
  if (L7_13_Box* box = go ? go->GetComponent<L7_13_Box>() : nullptr) box->goInitPos();
}

// ---- L7_16_Blocks ----

void L7_16_Blocks::OnStart() {
  mSyncMapObjectType = kCommandsOnly;
  const rt::Vector3 start = transform()->position();
  // Both points are given as offsets from the placed position; adding start once makes them the
  // positions that OnUpdate steers to.
  upPos = upPos + start;
  downPos = downPos + start;
}

void L7_16_Blocks::OnUpdate() {
  if (CurrentTime > 3) {
    // The command names the new state instead of toggling it, so receiving the same one twice
    // changes nothing.
    SendMapCustomCmd(isUp ? 1 : 2);
    CurrentTime = 0;
  }
  const float dt = rt::Time::deltaTime();
  rt::Transform* t = transform();
  // isUp true means heading for downPos, false for upPos. Each frame covers a share of the
  // remaining distance, so the block slows as it nears: speed 5 at 0.02 s covers a tenth of what
  // is left.
  t->SetPosition(isUp ? rt::Vector3::Lerp(t->position(), downPos, dt * downSpeed)
                      : rt::Vector3::Lerp(t->position(), upPos, dt * upSpeed));
}

void L7_16_Blocks::OnSyncMapCustomCmd(int32_t cmd) {
  if (cmd == 1) isUp = false;
  if (cmd == 2) isUp = true;
}

// ---- L7_1 ----

void L7_1_Block::OnAwake() {
  mSyncMapObjectType = kCommandsOnly;
  // The list is rebuilt from the hierarchy, and inactive children count too, so rays that start
  // switched off are found.
  rayLines.clear();
  for (RayMapObjectStandalone* r : GetComponentsInChildren<RayMapObjectStandalone>(true)) rayLines.emplace_back(r);
}

void L7_1_Block::OnUpdate() {
  if (!BattleServer::IsHost()) return;
  // The command handler resets CurrentTime, so each phase is timed from the last switch; the
  // defaults 5 and 1.5 make a cycle of about 6.5 s.
  if (visible && CurrentTime > ShowTime)
    SendMapCustomCmd(1);
  else if (!visible && CurrentTime > HideTime)
    SendMapCustomCmd(2);
}

void L7_1_Block::OnSyncMapCustomCmd(int32_t cmd) {
  CurrentTime = 0;
  visible = cmd != 1;
  for (const auto& r : rayLines)
    if (RayMapObjectStandalone* ray = r.get()) ray->gameObject()->SetActive(visible);
}

void L7_1_Ray::OnAwake() { mSyncMapObjectType = kCommandsOnly; }

void L7_1_Ray::OnStart() { StartRoutine(Count()); }

rt::Routine L7_1_Ray::Count() {
  // n advances even where nothing is sent, so its parity follows the elapsed time: 1 after 5 s
  // switches off, 2 after 10 s switches on.
  for (int32_t n = 1;; ++n) {
    co_await rt::WaitForSecondsRealtime(5);
    if (BattleServer::IsHost()) SendMapCustomCmd(n);
  }
}

void L7_1_Ray::OnSyncMapCustomCmd(int32_t cmd) {
  const bool on = cmd % 2 == 0;
  // Only the components are switched; the objects that carry them stay active.
  for (const auto& r : rayMap)
    if (rt::GameObject* go = r.get())
      if (auto* ray = go->GetComponent<RayMapObject>()) ray->SetEnabled(on);
  for (const auto& l : rayLine)
    if (rt::GameObject* go = l.get())
      if (auto* renderer = go->GetComponent<rt::Renderer>()) renderer->SetEnabled(on);
}
