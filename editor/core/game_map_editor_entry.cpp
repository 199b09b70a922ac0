/*
 * Sets up the hub and turns the character's contact with a pad into a scene change. Start clones
 * the player prefab, adapts it to the hub and hands it control. A contact goes through Touched and
 * the pad's tag to the hub instance, where Choose starts Pad, which in turn starts the routine
 * that loads the scene. Pads find the hub through the static ins_, so a contact without a live hub
 * chooses nothing. hasCollision limits a pad to one contact, Lock limits the hub to one choice.
 */
#include "editor/core/game_map_editor_entry.h"

#include "app/scene/scene_mgr.h"
#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/combat/player_info.h"
#include "characters/skins/character_looks.h"
#include "combat/audio/battle_bg_audio.h"
#include "combat/effects/line_renderer_position_modifier.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/scene.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/template.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/joint.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/animator.h"
#include "runtime/render/particle_system.h"

struct GameMapEditorEntryReset {
  static void Run() { GameMapEditorEntry::ins_ = nullptr; }
};
RT_STATIC_RESET(GameMapEditorEntry, { GameMapEditorEntryReset::Run(); });

RT_TYPE(GameMapEditorEntry, rt::ScriptBehaviour) {
  using E = GameMapEditorEntry;
  t.Field("ani_join_room", &E::ani_join_room);
  t.Field("ani_create_room", &E::ani_create_room);
  t.Field("ani_random_join_room", &E::ani_random_join_room);
  t.Field("cricle_join_room", &E::cricle_join_room);
  t.Field("cricle_random", &E::cricle_random);
  t.Field("cricle_create", &E::cricle_create);
  t.Field("player", &E::player);
  t.Field("time", &E::time);
}
RT_TYPE(GameMapEditorEntryTicker, rt::ScriptBehaviour) { t.Field("animation", &GameMapEditorEntryTicker::animation); }
RT_TYPE(GameMapEditorEntryRunner, rt::ScriptBehaviour) {
  t.Method("OnGoToMapEditor", &GameMapEditorEntryRunner::OnGoToMapEditor);
}

namespace {
// The hub's character colour: (230, 190, 0).
const rt::Color kYellow(0.9019608f, 0.74509805f, 0, 1);
}  // namespace

void GameMapEditorEntry::Start() {
  rt::Time::SetTimeScale(1);
  for (const rt::Ref<rt::GameObject>* ring : {&cricle_random, &cricle_create, &cricle_join_room})
    if (rt::GameObject* r = ring->get())
      if (auto* ps = r->GetComponentInChildren<rt::ParticleSystem>(true)) ps->Play();
  HideAllCricle();
  // Repeats what Awake did, so with two hubs alive the last one to start is the one the pads
  // reach. OnDestroy clears the pointer only if it still names the hub being destroyed.
  ins_ = this;
  StartRoutine(Runner());
  if (BattleBgAudio* music = BattleBgAudio::ins()) music->PlayLobby();
  // From here on the work concerns the character alone; without a prefab the hub still has its
  // rings, music and pads.
  if (!player) return;
  rt::GameObject* go = rt::Object::Instantiate(player.get());
  if (!go) return;
  character = go;
  go->SetActive(true);
  go->SetLayer(20);
  // SetLayer on the root does not reach the children, so the object of each collider gets the same
  // layer, and PlayerInfo below is told the same number.
  for (auto* col : go->GetComponentsInChildren<rt::Collider>(true)) col->gameObject()->SetLayer(20);
  auto* root = go->GetComponent<PlayerRootScript>();
  if (PlayerInfo* in = root ? root->info.get() : nullptr) in->layer = 20;
  for (auto* line : go->GetComponentsInChildren<LineRendererPositionModifier>(true)) line->SetColor(kYellow);
  if (auto* head = go->GetComponentInChildren<PlayerHeadVisual>(true)) head->SetColor(kYellow, 0);
  // The network component is removed before control is handed over, so the hub character is driven
  // without it.
  if (auto* sync = go->GetComponent<SyncablePlayer>()) rt::Object::DestroyImmediate(sync);
  if (root) root->SetHasControl();
  go->transform()->SetPosition({0, -1.1f, 13.6f});
}

void GameMapEditorEntry::HideAllCricle() {
  for (const rt::Ref<rt::GameObject>* ring : {&cricle_join_room, &cricle_random, &cricle_create})
    if (rt::GameObject* r = ring->get()) r->SetActive(false);
}

void GameMapEditorEntry::Choose(const rt::Ref<rt::GameObject>& ring, const rt::Ref<rt::Animator>& ani,
                                const char* scene) {
  if (Lock) return;
  // Set before the routine starts, so a second pad touched while Pad is waiting is turned away.
  // Nothing in this class clears it again.
  Lock = true;
  StartRoutine(Pad(ring, ani, scene));
}

// The parameters are taken by value because the coroutine outlives the call in Choose; references
// would dangle after the first wait. The ring shows for 1.5 seconds, then the animator runs for 1
// more second before the load, about 2.5 seconds in total.
rt::Routine GameMapEditorEntry::Pad(rt::Ref<rt::GameObject> ring, rt::Ref<rt::Animator> ani, std::string scene) {
  rt::Ref<GameMapEditorEntry> self(this);
  if (rt::GameObject* r = ring.get()) r->SetActive(true);
  co_await rt::WaitForSeconds(1.5f);
  // The hub may have been destroyed during the wait, and members must not be touched then.
  if (!self) co_return;
  HideAllCricle();
  if (rt::Animator* a = ani.get()) a->SetEnabled(true);
  StartRoutine(WaitForTimeLoadingScene(scene));
}

rt::Routine GameMapEditorEntry::WaitForTimeLoadingScene(std::string mapName) {
  // Switches off the characters found in the scene, not just the one stored in `character`. After
  // the wait below only the local mapName is used, so no check on the hub is needed.
  for (PlayerRootScript* p : rt::FindObjectsOfType<PlayerRootScript>()) p->gameObject()->SetActive(false);
  co_await rt::WaitForSeconds(1);
  rt::SceneManager::LoadScene(mapName);
}

rt::Routine GameMapEditorEntry::Runner() { co_await rt::WaitForSeconds(1); }

void GameMapEditorEntryTicker::OnCollisionEnter(const rt::Collision& c) { Touched(c.collider()); }
void GameMapEditorEntryTicker::OnTriggerEnter(rt::Collider* other) { Touched(other); }

void GameMapEditorEntryTicker::Touched(rt::Collider* other) {
  // A body has many colliders and may report several contacts; the first one from a character
  // counts. Contacts from other objects leave hasCollision false, so the pad stays ready.
  if (hasCollision || !other) return;
  // The collider hit may be a limb, so the script is looked up on the topmost object of its
  // hierarchy, where it has to sit.
  auto* root = other->transform()->root()->gameObject()->GetComponent<PlayerRootScript>();
  if (!root) return;
  rt::Rigidbody* pad = GetComponent<rt::Rigidbody>();
  auto bodyOf = [&](auto* tag) { return tag ? tag->gameObject()->template GetComponent<rt::Rigidbody>() : nullptr; };
  // A pad without a rigidbody cannot hold the character but still makes its choice.
  if (pad) {
    for (rt::Rigidbody* part : {bodyOf(root->template GetComponentInChildren<TagPlayerHip>(true)),
                                bodyOf(root->template GetComponentInChildren<TagPlayerLeftKnee>(true)),
                                bodyOf(root->template GetComponentInChildren<TagPlayerRightKnee>(true))})
      if (part) BindJoint(pad, part);
  }
  hasCollision = true;
  WaitForTimeAndReq(gameObject()->tag());
}

void GameMapEditorEntryTicker::BindJoint(rt::Rigidbody* startRig, rt::Rigidbody* endRig) {
  auto* joint = startRig->gameObject()->AddComponent<rt::ConfigurableJoint>();
  joint->SetAngularXMotion(rt::ConfigurableJointMotion::Limited);
  joint->SetAngularYMotion(rt::ConfigurableJointMotion::Limited);
  joint->SetAngularZMotion(rt::ConfigurableJointMotion::Limited);
  // The limit is read from the joint and only its angle is changed, so its other settings stay.
  // Limited motion with a range of 0 leaves no room to turn.
  rt::SoftJointLimit limit = joint->angularYLimit();
  limit.limit = 0;
  joint->SetAngularYLimit(limit);
  joint->SetHighAngularXLimit(limit);
  joint->SetAngularZLimit(limit);
  joint->SetLowAngularXLimit(limit);
  joint->SetXMotion(rt::ConfigurableJointMotion::Locked);
  joint->SetYMotion(rt::ConfigurableJointMotion::Locked);
  joint->SetZMotion(rt::ConfigurableJointMotion::Locked);
  // The anchor is the part's present position in the pad's local space, so the part is held where
  // it was at contact instead of at the pad's origin.
  joint->SetAnchor(startRig->transform()->InverseTransformPoint(endRig->transform()->position()));
  joint->SetConnectedBody(endRig);
}

// The tag must match exactly: "CreateRoom" leads to the theme choice, "JoinRoom" to the gallery
// and "RandomRoom" to the own maps. Touched has already set hasCollision, so an unknown tag is
// logged once per pad.
void GameMapEditorEntryTicker::WaitForTimeAndReq(const std::string& tag) {
  GameMapEditorEntry* entry = GameMapEditorEntry::ins();
  if (tag == "CreateRoom") {
    if (entry) entry->CreateRoom();
  } else if (tag == "JoinRoom") {
    if (entry) entry->JoinRoom();
  } else if (tag == "RandomRoom") {
    if (entry) entry->RandomJoinRoom();
  } else {
    rt::Debug::LogError("check collision game tag for GameSelector");
  }
}

// Goes straight to the scene, without Lock, ring or waiting time.
void GameMapEditorEntryRunner::OnGoToMapEditor() { SceneMgr::LoadLevel("MapEditor"); }
