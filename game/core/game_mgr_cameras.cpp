// The game manager's battle cameras and the spectating after the own character's death.
#include <initializer_list>
#include <string>

#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/cameras/follow.h"
#include "characters/cameras/i_follow.h"
#include "characters/cameras/parkou_camera.h"
#include "characters/combat/player_info.h"
#include "characters/controls/ui_movement_ui.h"
#include "foundation/config/static_data.h"
#include "foundation/core/kept_fire.h"
#include "game/core/game_mgr.h"
#include "game/modes/guide_mgr.h"
#include "game/modes/wild_milee_camera.h"
#include "maps/level/scene_level_info.h"
#include "maps/serializable/serializable.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"
#include "ui/core/ui_pop_msg.h"

namespace {

// The routine names below are keys: StartRoutine and StopRoutine must get the same constant, or a
// running routine can no longer be ended by name.
constexpr const char* kWatchGroup = "Team1WatchBattle";
constexpr const char* kRoutineWatch = "Corutine_Team1WatchBattle";
constexpr const char* kRoutineFollowOthers = "Corutine_Team1CameraFollowOthersPlayer";
constexpr const char* kRoutineWatch2V2 = "Corutine_Team2V2WatchBattle";
constexpr const char* kFreeText = "自由";
constexpr const char* kWatchStarted = "当前进入观战模式";

// A knock-out that ends the watching fires these in steady play: through the kept buffers.
void FireWatch(const char* name, std::initializer_list<rt::Variant> params = {}) {
  Base::FireLuaKept(kWatchGroup, name, params);
}

// False while StaticData::uuid is not set, so until then no character counts as the own one.
bool IsOwn(const PlayerRootScript* p) {
  return p && p->info && StaticData::uuid && p->info->uuid() == *StaticData::uuid;
}

// A missing character or one without info counts as not alive, so callers can pass the result of a
// failed lookup straight in.
bool Alive(const PlayerRootScript* p) { return p && p->info && !p->info->isNotAlive; }

// A character worth watching: there, alive, and not the own one.
bool Watchable(const PlayerRootScript* p) { return Alive(p) && !IsOwn(p); }

// Gives 0 for a missing character or missing info, a value outside the seats 1 to 4 that
// CheckPlayerIsCanFollow hands out.
int SeatOf(const PlayerRootScript* p) { return p && p->info ? p->info->id_in_room : 0; }

// The local player's character as the room client knows it, or null.
PlayerRootScript* LocalHub() {
  MultiPlayerMgr* room = MultiPlayerMgr::ins();
  SyncablePlayer* local = room ? room->LocalPlayerSync.get() : nullptr;
  return local ? local->controller.get() : nullptr;
}

// Binds a new mode camera to the local character, or lets it find one, and keeps it.
void BindToLocal(IFollow* cam) {
  // Both the controller and the hip are written in either case, so a camera never keeps one of
  // them from an earlier binding.
  if (PlayerRootScript* hub = LocalHub()) {
    cam->SetController(hub);
    cam->SetHip(hub->hip.get());
  } else {
    cam->SetController(nullptr);
    cam->SetHip(nullptr);
  }
}

const std::string& NameOf(const PlayerRootScript* p) {
  // Static because the function returns a reference, which has to outlive the call.
  static const std::string kNone;
  return p && p->info ? p->info->base_info_name : kNone;
}

}  // namespace

// ---- battle cameras ----

void GameMgr::CheckCameras() {
  // The list is filled once and then reused. If "Cameras" is not found it stays empty, so the next
  // call searches again. Entries can become null later, which is why the loops over it test each
  // one.
  if (!cameras.empty()) return;
  rt::GameObject* root = rt::GameObject::Find("Cameras");
  if (!root) return;
  for (rt::Transform* child : root->transform()->children()) cameras.emplace_back(child->gameObject());
  // A mode camera per battle camera: the lists never grow mid-round (the own finish swaps them).
  _cameras_parkour.reserve(cameras.size());
  _cameras_parkour_slider.reserve(cameras.size());
}

// Callers add new components to the same camera objects right afterwards, so the old ones are
// destroyed immediately and the lists emptied before anything new is stored in them.
void GameMgr::DestroyModeCameras() {
  for (const auto& slider : _cameras_parkour_slider)
    if (ParkourCameraSlider* c = slider.get()) rt::Object::DestroyImmediate(c);
  _cameras_parkour_slider.clear();
  for (const auto& cam : _cameras_parkour)
    if (IFollow* f = cam.get()) rt::Object::DestroyImmediate(f->Attach());
  _cameras_parkour.clear();
}

void GameMgr::EnableParkourCameraFollowCharacter() {
  DestroyModeCameras();
  CheckCameras();
  for (const auto& ref : cameras) {
    rt::GameObject* go = ref.get();
    if (!go) continue;
    auto* cam = go->AddComponent<ParkouCamera>();
    BindToLocal(cam);
    _cameras_parkour.emplace_back(cam);
  }
  // Has to come after the loop: it walks _cameras_parkour, so the cameras must already be listed
  // and bound.
  ResetCameraEdge();
  if (mode == BattleMode::Guide)
    if (GuideMgr* guide = GuideMgr::ins()) guide->DisableFollowCameras();
}

// Sliders go into their own list and are neither bound to a character nor edge-checked here.
// LazyCheckEdgeForParkourCameraSlider does the check as a separate step, since ResetCameraEdge
// covers only _cameras_parkour.
void GameMgr::EnableParkourCameraSlider() {
  DestroyModeCameras();
  CheckCameras();
  for (const auto& ref : cameras)
    if (rt::GameObject* go = ref.get()) _cameras_parkour_slider.emplace_back(go->AddComponent<ParkourCameraSlider>());
}

void GameMgr::LazyCheckEdgeForParkourCameraSlider() {
  for (const auto& slider : _cameras_parkour_slider)
    if (ParkourCameraSlider* c = slider.get()) c->CheckEdge();
}

void GameMgr::EnableWildMileeFollowCamera() {
  for (const auto& cam : _cameras_parkour) {
    if (IFollow* f = cam.get())
      rt::Object::Destroy(f->Attach());
    else
      rt::Debug::LogWarning("a follow camera was already gone");
  }
  _cameras_parkour.clear();
  CheckCameras();
  for (const auto& ref : cameras) {
    rt::GameObject* go = ref.get();
    if (!go) continue;
    auto* cam = go->AddComponent<WildMileeCamera>();
    BindToLocal(cam);
    _cameras_parkour.emplace_back(cam);
  }
  ResetCameraEdge();
}

void GameMgr::ResetCameraEdge() {
  for (const auto& cam : _cameras_parkour)
    if (IFollow* f = cam.get()) f->CheckEdge();
}

void GameMgr::ResetCameraNormal() {
  // Three cases leave the cameras alone: the T1Parkour entry mode, a wide view on a map with
  // map_expansion, and an empty _cameras_parkour. The last also makes a second call in a row do
  // nothing.
  if (EntryMode == BattleEntryMode::T1Parkour) return;
  SceneLevelInfo* level = topSceneLevelInfo();
  const Serializable::Map* map = level ? level->CurrentSerializeMap.get() : nullptr;
  if (map && map->map_expansion && m_IsWideView) return;
  if (_cameras_parkour.empty()) return;
  for (const auto& cam : _cameras_parkour)
    if (IFollow* f = cam.get()) rt::Object::DestroyImmediate(f->Attach());
  _cameras_parkour.clear();
  CheckCameras();
  for (const auto& ref : cameras) {
    rt::GameObject* go = ref.get();
    if (!go) continue;
    Follow* follow = go->GetComponent<Follow>();
    // An existing Follow is reused, so switching back and forth does not pile up components on one
    // camera.
    if (!follow) follow = go->AddComponent<Follow>();
    follow->SetEnabled(true);
    go->transform()->SetPosition({-10000, 0, 0});
  }
  m_IsWideView = false;
  HasChangeCamera = false;
}

// ---- spectating ----

int GameMgr::CheckPlayerIsCanFollow(int i) { return i >= 1 && i <= 3 ? i + 1 : 1; }

// Returns the first character in that seat whether it is alive or not, or null if the seat is
// empty. Callers still have to apply Watchable.
PlayerRootScript* GameMgr::ComputeIdInRoom2Player(int id_in_room) const {
  for (const auto& ref : characterAllList)
    if (PlayerRootScript* p = ref.get(); p && p->info && p->info->id_in_room == id_in_room) return p;
  return nullptr;
}

// Tries the three seats after watchId, wrapping from 4 to 1: from 3 it looks at 4, 1 and 2.
// Callers have already tried watchId itself, so together all four seats are covered. When nobody
// fits, both outputs hold the last seat tried, so callers must test player again.
void GameMgr::RecursionFindFollowPlayer(int& watchId, PlayerRootScript*& player) const {
  for (int step = 0; step < 3; ++step) {
    watchId = CheckPlayerIsCanFollow(watchId);
    player = ComputeIdInRoom2Player(watchId);
    if (Watchable(player)) return;
  }
}

int GameMgr::NowCanFollowPlayers() const {
  int n = 0;
  for (const auto& ref : characterAllList)
    if (Watchable(ref.get())) ++n;
  return n;
}

bool GameMgr::FindWatchCameras() {
  BloomCamera = rt::GameObject::Find("BloomCamera");
  MainCamera = rt::GameObject::Find("MainCamera");
  // Follow is only looked up, not added. A camera without one makes HasWatchCameras false and the
  // watching does not start.
  BloomCameraFollow = BloomCamera ? BloomCamera->GetComponent<Follow>() : nullptr;
  MainCameraFollow = MainCamera ? MainCamera->GetComponent<Follow>() : nullptr;
  return HasWatchCameras();
}

bool GameMgr::HasWatchCameras() const { return BloomCamera && MainCamera && BloomCameraFollow && MainCameraFollow; }

// Needs HasWatchCameras to be true, because both follow components are used without a check. A
// character without a hip clears the target.
void GameMgr::WatchHip(PlayerRootScript* p) {
  rt::Transform* hip = p && p->hip ? p->hip->transform() : nullptr;
  for (Follow* f : {MainCameraFollow.get(), BloomCameraFollow.get()}) {
    f->target = hip;
    f->SetEnabled(true);
  }
}

void GameMgr::SetWatchWildCameras(bool enable) {
  auto* a = MainCamera ? MainCamera->GetComponent<WildMileeCamera>() : nullptr;
  auto* b = BloomCamera ? BloomCamera->GetComponent<WildMileeCamera>() : nullptr;
  // Both cameras switch together or not at all, so the pair cannot end up half in one mode.
  if (!a || !b) return;
  a->SetEnable(enable);
  b->SetEnable(enable);
}

void GameMgr::StartCorutine_Team1WatchBattle(PlayerRootScript* player) {
  StartRoutine(kRoutineWatch, Corutine_Team1WatchBattle(player));
}

// The character is held as a Ref over the two-second wait and read only afterwards. If that gives
// null, IsOwn in Team1WatchBattle turns it away.
rt::Routine GameMgr::Corutine_Team1WatchBattle(rt::Ref<PlayerRootScript> player) {
  co_await rt::WaitForSeconds(2);
  Team1WatchBattle(player.get());
}

void GameMgr::StartCorutine_Team2V2WatchBattle(PlayerRootScript* player) {
  StartRoutine(kRoutineWatch2V2, Corutine_Team2V2WatchBattle(player));
}

rt::Routine GameMgr::Corutine_Team2V2WatchBattle(rt::Ref<PlayerRootScript> player) {
  co_await rt::WaitForSeconds(2);
  Team2V2WatchBattle(player.get());
}

void GameMgr::Team1WatchBattle(PlayerRootScript* player) {
  if (!IsOwn(player) || mode != BattleMode::Team1) return;
  int alive = 0;
  for (const auto& ref : characterAllList)
    if (Alive(ref.get())) ++alive;
  // Below two living characters nothing has been changed yet, so no clean-up is needed.
  if (alive < 2) return;
  UIMovementUI::TrySetActive(false);
  UIPopMsg::Show(kWatchStarted);
  if (!FindWatchCameras()) {
    // The movement UI is already hidden at this point, and this call brings it back.
    Team1WatchBattleOver();
    return;
  }
  SetWatchWildCameras(false);
  FireWatch("SetBtnCameraStatus", {rt::Variant(true)});
  FireWatch("SetTxtCameraStatus", {Base::SharedText(kFreeText)});
  // The routine starts with the seat after the one it is given, so with the own seat 2 it tries 3
  // first.
  StartRoutine(kRoutineFollowOthers, Corutine_Team1CameraFollowOthersPlayer(SeatOf(player)));
}

// Moves on to the next watchable seat at once and then every five seconds, until it is stopped or
// the cameras are missing. With 1 the own seat and 2 dead, it goes 3, 4, 3, 4.
rt::Routine GameMgr::Corutine_Team1CameraFollowOthersPlayer(int seat) {
  for (;;) {
    if (!HasWatchCameras()) {
      Team1WatchBattleOver();
      co_return;
    }
    int w = CheckPlayerIsCanFollow(seat);
    PlayerRootScript* c = ComputeIdInRoom2Player(w);
    if (!Watchable(c)) RecursionFindFollowPlayer(w, c);
    // With nobody else to watch the cameras stay where they are.
    if (Watchable(c)) {
      NowFollowPlayerNameIdInRoom = SeatOf(c);
      WatchHip(c);
    }
    NowCameraStatusIsAutomaticChange = true;
    // The next round goes on from here. If nobody was found, the walk from a seat between 1 and 4
    // has come full circle and w equals the old seat.
    seat = w;
    co_await rt::WaitForSeconds(5);
  }
}

// Steps by hand through the others, and after a - 1 clicks hands back to the automatic switching.
// With three to watch, clicks one and two each move to a character and the third resets the count
// and restarts the routine.
void GameMgr::BtnChangeCameraFollowPlayer() {
  const int a = NowCanFollowPlayers();
  // When the others drop from three to two, the limit a - 1 falls from 2 to 1, so one click is
  // taken back. After one click, the next one then still steps (0 < 1) instead of ending the
  // manual round.
  if (a == 2 && preCanFollowNum == 3 && clickChangeCameraBtnCount > 0) --clickChangeCameraBtnCount;
  preCanFollowNum = a;
  int w = CheckPlayerIsCanFollow(NowFollowPlayerNameIdInRoom);
  PlayerRootScript* c = ComputeIdInRoom2Player(w);
  // The currently followed seat is the last one tried, so it is picked again only when nobody else
  // is left.
  if (!Watchable(c)) RecursionFindFollowPlayer(w, c);
  if (!Watchable(c)) return;
  if (clickChangeCameraBtnCount < a - 1) {
    if (!HasWatchCameras()) {
      Team1WatchBattleOver();
      return;
    }
    NowFollowPlayerNameIdInRoom = SeatOf(c);
    WatchHip(c);
    ++clickChangeCameraBtnCount;
    FireWatch("SetTxtCameraStatus", {Base::SharedText(NameOf(c))});
    return;
  }
  FireWatch("SetBtnCameraStatus", {rt::Variant(true)});
  FireWatch("SetTxtCameraStatus", {Base::SharedText(kFreeText)});
  FireWatch("ResetClickCount");
  clickChangeCameraBtnCount = 0;
  // Stop comes before start because both use the same name; the other way round would end the new
  // routine.
  StopRoutine(kRoutineFollowOthers);
  // The routine adds one seat before it looks, so passing one less makes it begin with c: seat 3
  // is passed as 2, and seat 1 as 0, which leads back to 1.
  StartRoutine(kRoutineFollowOthers, Corutine_Team1CameraFollowOthersPlayer(SeatOf(c) - 1));
}

void GameMgr::StopAutomaticChangeCameraAndStillFollow() {
  StopRoutine(kRoutineFollowOthers);
  // The delayed start is stopped too, or it could bring the automatic switching back after its
  // wait.
  StopRoutine(kRoutineWatch);
  NowCameraStatusIsAutomaticChange = false;
  if (!HasWatchCameras()) {
    Team1WatchBattleOver();
    return;
  }
  MainCameraFollow->SetEnabled(true);
  BloomCameraFollow->SetEnabled(true);
  if (PlayerRootScript* c = ComputeIdInRoom2Player(NowFollowPlayerNameIdInRoom))
    FireWatch("SetTxtCameraStatus", {Base::SharedText(NameOf(c))});
}

// Matters only when the followed character dies. In Team1 it acts only during automatic switching
// and moves on without waiting for the next round. The routine keeps its own seat: if 2 dies and 3
// takes over, the next round starts from 2 and lands on 3 again.
void GameMgr::NowFollowPlayerDie(PlayerRootScript* prs) {
  if (!prs || IsOwn(prs) || SeatOf(prs) != NowFollowPlayerNameIdInRoom) return;
  if (mode == BattleMode::Team1 && NowCameraStatusIsAutomaticChange) {
    int w = CheckPlayerIsCanFollow(NowFollowPlayerNameIdInRoom);
    PlayerRootScript* c = ComputeIdInRoom2Player(w);
    if (!Watchable(c)) RecursionFindFollowPlayer(w, c);
    if (!Watchable(c)) return;
    if (!HasWatchCameras()) {
      Team1WatchBattleOver();
      return;
    }
    NowFollowPlayerNameIdInRoom = SeatOf(c);
    WatchHip(c);
  } else if (mode == BattleMode::Team2V2) {
    // Marked before the team member lookup, since NowFollowPlayerForceLeave also comes through
    // here with a character that left rather than died.
    if (prs->info) prs->info->isNotAlive = true;
    PlayerRootScript* member = GetMyAliveTeamMember();
    if (member && HasWatchCameras()) {
      NowFollowPlayerNameIdInRoom = SeatOf(member);
      WatchHip(member);
    } else {
      Team2V2WatchBattleOver();
    }
  }
}

void GameMgr::NowFollowPlayerForceLeave(int id) {
  if (mode != BattleMode::Team1 && mode != BattleMode::Team2V2) return;
  PlayerRootScript* leaver = nullptr;
  for (const auto& ref : characterWhoIsNotDeath) {
    PlayerRootScript* p = ref.get();
    if (p && p->syncPlayer && p->syncPlayer->id == id && SeatOf(p) == NowFollowPlayerNameIdInRoom) {
      leaver = p;
      break;
    }
  }
  if (!leaver) return;
  // NowFollowPlayerDie ignores Team1 while the player switches by hand, so that case takes a
  // button step instead, which also counts as a click. It requires both follow cameras to be
  // enabled.
  if (mode == BattleMode::Team2V2 || NowCameraStatusIsAutomaticChange) {
    NowFollowPlayerDie(leaver);
  } else if (HasWatchCameras() && MainCameraFollow->enabled() && BloomCameraFollow->enabled()) {
    BtnChangeCameraFollowPlayer();
  }
}

// There is no switching routine here: the cameras stay on one team member until NowFollowPlayerDie
// picks another or ends the watching. The cameras are looked up before the movement UI is hidden.
void GameMgr::Team2V2WatchBattle(PlayerRootScript* player) {
  if (!IsOwn(player) || mode != BattleMode::Team2V2 || !CanEnterWatchMode) return;
  PlayerRootScript* member = GetAliveTeamMember(player);
  if (!member) return;
  if (!FindWatchCameras()) {
    Team2V2WatchBattleOver();
    return;
  }
  UIMovementUI::TrySetActive(false);
  UIPopMsg::Show(kWatchStarted);
  SetWatchWildCameras(false);
  NowFollowPlayerNameIdInRoom = SeatOf(member);
  WatchHip(member);
}

// Also reached when the cameras are missing, so the UI, routines and counters are reset in any
// case, and only the swap from Follow back to the wild cameras depends on HasWatchCameras.
void GameMgr::Team1WatchBattleOver() {
  UIMovementUI::TrySetActive(true);
  StopRoutine(kRoutineFollowOthers);
  StopRoutine(kRoutineWatch);
  FireWatch("SetBtnCameraStatus", {rt::Variant(false)});
  FireWatch("ResetClickCount");
  clickChangeCameraBtnCount = 0;
  preCanFollowNum = 0;
  NowCameraStatusIsAutomaticChange = false;
  NowFollowPlayerNameIdInRoom = 1;
  if (mode == BattleMode::Team1 && HasWatchCameras()) {
    MainCameraFollow->SetEnabled(false);
    BloomCameraFollow->SetEnabled(false);
    SetWatchWildCameras(true);
  }
}

void GameMgr::Team2V2WatchBattleOver() {
  UIMovementUI::TrySetActive(true);
  StopRoutine(kRoutineWatch2V2);
  NowFollowPlayerNameIdInRoom = 0;
  if (mode == BattleMode::Team2V2 && HasWatchCameras()) {
    MainCameraFollow->SetEnabled(false);
    BloomCameraFollow->SetEnabled(false);
    SetWatchWildCameras(true);
  }
  // Closes the gate that Team2V2WatchBattle checks, so watching cannot start again until the flag
  // is set anew.
  CanEnterWatchMode = false;
}
