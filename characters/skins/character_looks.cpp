/*
 * Holds the parts of a character's look outside the part-template skins. The head and colour
 * classes pick a colour id and apply it to sprite, ball and material. CharacterMiscSet places the
 * name, marker, team icon and crown from one base height and the "NameMode" preference. The facing
 * components record a base pose in Start and derive each frame's pose from it. The costume tables
 * fill static lists that callers share, so a result must be used before the next request.
 */
#include "characters/skins/character_looks.h"

#include <algorithm>

#include "account/bridge/emoji_play.h"
#include "account/bridge/head_displays.h"
#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/combat/player_info.h"
#include "characters/combat/team_markers.h"
#include "combat/effects/follow_head.h"
#include "foundation/config/const.h"
#include "foundation/config/static_data.h"
#include "game/core/game_mgr.h"
#include "game/lobby/scene_game_lobby_ins.h"
#include "net/battle/battle_server.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/transform.h"
#include "runtime/prefs/player_prefs.h"
#include "runtime/render/material.h"
#include "runtime/render/renderer.h"

// A struct of its own because ins_ is private and TryUseSkin names this type as its friend.
struct TryUseSkinReset {
  static void Run() { TryUseSkin::ins_.reset(); }
};
struct SkinInfomationReset {
  static void Run() {
    SkinInfomation::ins_.reset();
    SkinInfomation::currentSkinID = 0;
  }
};
// Clears the static state that would otherwise outlive the objects; the constant head layouts need
// no reset.
RT_STATIC_RESET(CharacterLooks, {
  TryUseSkinReset::Run();
  SkinInfomationReset::Run();
  SkinInfoData::SkinInfo.clear();
  SkinInfoData::TotalSkinInfo::SkinInfos.clear();
  SkinInfoData::CurrentSkinInfo::pos = {};
  SkinInfoData::CurrentSkinInfo::rotation = {};
  SkinInfoData::CurrentSkinInfo::scale = {};
  SkinInfoData::CurrentSkinInfo::parent.clear();
});

namespace {
void SetActive(const rt::Ref<rt::GameObject>& go, bool active) {
  if (go) go->SetActive(active);
}
}  // namespace

// ---- head ----

void PlayerHeadVisual::Awake() { spriteRenderer = GetComponent<rt::SpriteRenderer>(); }

void PlayerHeadVisual::SetBallMode(int headType) {
  // Type 0 shows the sprite and 1 the ball; with any other value both are off.
  const bool ball = headType == 1;
  SetActive(Ball, ball);
  if (spriteRenderer) spriteRenderer->SetEnabled(headType == 0);
}

void PlayerHeadVisual::SetColor(const rt::Color& colour, int id) {
  // Ids count from 1 and the list from 0: id 3 takes entry 2, while 0 or an id above COLOR_MAX
  // takes entry 0.
  const int index = id >= 1 && id <= HCommonDefine::COLOR_MAX ? id - 1 : 0;
  thisColor = colour;
  // The list may be shorter than COLOR_MAX. Then no material is changed, but thisColor and the
  // sprite still take the colour.
  rt::Material* m = size_t(index) < Materials.size() ? Materials[size_t(index)].get() : nullptr;
  if (m) {
    m->SetColor(colour);
    // The ball gets the list's own material, not a copy, so a later recolouring of that entry
    // shows on it too.
    if (Ball)
      if (auto* r = Ball->GetComponent<rt::Renderer>()) r->SetSharedMaterial(m);
  }
  if (spriteRenderer) spriteRenderer->SetColor(colour);
}

rt::SpriteRenderer* PlayerHeadVisual::GetSpriteRenderer() const { return spriteRenderer.get(); }

rt::Material* PlayerHeadVisual::GetMaterial(int id) const {
  // Each call without a list creates another material, so a caller should keep the result rather
  // than ask every frame.
  if (Materials.empty()) return rt::Object::New<rt::Material>(rt::Shader::Find("Unlit/Color"));
  // With four materials, id 9 is cut to 4 and gives entry 3; id 0 gives -1, which is raised to
  // entry 0.
  const int index = std::max(0, std::min(id, int(Materials.size())) - 1);
  return Materials[size_t(index)].get();
}

void PlayerHeadVisual::SetRendererVisible(bool visible) {
  if (spriteRenderer) spriteRenderer->SetEnabled(visible);
}

// ---- colouring after creation ----

void PlayerColor::Awake() {
  controller = GetComponent<PlayerRootScript>();
  info = GetComponent<PlayerInfo>();
}

void PlayerColor::Start() { StartRoutine(ColorLater()); }

rt::Routine PlayerColor::ColorLater() {
  co_await rt::WaitForSeconds(0.05f);
  // Both references are read after the wait, as either may have gone in the meantime.
  PlayerRootScript* hub = controller.get();
  PlayerInfo* in = info.get();
  if (!hub || !in) co_return;
  PlayerRootScript* self = PlayerRootScript::self();
  // Ownership is decided by comparing luuid values, not by comparing objects.
  const bool own = self && self->info && self->info->luuid() == in->luuid();
  const int colourId = own ? int(StaticData::colorId) : int(in->base_info_colorId());
  PlayerRootScript::SetColor(hub, colourId, in->layer);
}

// ---- decorations ----

void CharacterMiscSet::Awake() {
  selfController = GetComponentInParent<PlayerRootScript>(true);
  if (HeadName) {
    headnameFollowHead = HeadName->GetComponent<FollowHead>();
    headIconComponent = HeadName->GetComponent<HeadIcon>();
  }
}

void CharacterMiscSet::Start() {
  // kingHead and TeamMode must be set before RefreshMiscSetting, which moves the crown and leaves
  // the team icon alone while TeamMode is 0.
  if (PlayerRootScript* hub = selfController.get(); hub && hub->info) kingHead = hub->info->kingHead;
  TeamMode = GameMgr::IsTeam2V2() ? 1 : 0;
  if (BattleServer::IsNetwork()) RefreshMiscSetting();
  SetTriangle();
}

bool CharacterMiscSet::IsLocal() const {
  PlayerRootScript* hub = selfController.get();
  return hub && hub == PlayerRootScript::self();
}

FollowHead* CharacterMiscSet::TriangleFollow() {
  // Looked up on first need and kept, so SetOffset and SetTriangle share one lookup.
  if (!triangleFollowHead && HeadTriangle) triangleFollowHead = HeadTriangle->GetComponent<FollowHead>();
  return triangleFollowHead.get();
}

void CharacterMiscSet::RefreshMiscSetting() {
  mode = rt::PlayerPrefs::GetInt("NameMode", 0);
  if (mode == 0) {
    SetActive(HeadTriangle, IsLocal());
    SetActive(HeadName, false);
  } else if (mode == 1) {
    SetActive(HeadTriangle, false);
    SetActive(HeadName, true);
  } else {
    SetActive(HeadTriangle, false);
    SetActive(HeadName, false);
  }
  PlayerRootScript* hub = selfController.get();
  if (hub && hub->HeadIcon) hub->HeadIcon->InitStatus();
  if (kingHead) kingHead->SetOffset(mode);
  SetTeamIcon();
  ResetKingHead();
}

void CharacterMiscSet::SetOffset(float off) {
  offset = off;
  if (HeadKing)
    if (auto* f = HeadKing->GetComponent<FollowHead>()) f->offsetY = off - 0.7f;
  if (FollowHead* f = TriangleFollow()) f->offsetY = off + 0.5f;
  SetTriangle();
}

// Start calls this after RefreshMiscSetting, so in the scene it checks for, the own marker ends up
// on whatever the name mode hid.
void CharacterMiscSet::SetTriangle() {
  if (!SceneGameLobbyIns::ins() || !IsLocal() || !HeadTriangle) return;
  HeadTriangle->SetActive(true);
  if (FollowHead* f = TriangleFollow()) f->offsetY = offset + 0.5f;
  if (GameMgr::IsTeam2V2()) {
    SetActive(HeadTriangleGreen, true);
    SetActive(HeadTriangleBlue, false);
  }
}

void CharacterMiscSet::SetTeamIcon() {
  if (!TeamMode) return;
  PlayerRootScript* hub = selfController.get();
  TeamIcon* icon = hub ? hub->TeamIcon.get() : nullptr;
  // A hidden icon is neither given a team nor placed; a later RefreshMiscSetting does both once it
  // is visible.
  if (!icon || !icon->gameObject()->activeInHierarchy()) return;
  if (!icon->hasSet && hub->teamHolder) icon->SetTeam(hub->teamHolder->id);
  MultiPlayerMgr* room = MultiPlayerMgr::ins();
  if (!room) return;
  auto* seat = hub->GetComponent<SyncablePlayer>();
  const int own = room->self_id_in_room, other = seat ? seat->id : 0;
  // Integer division makes the pairs: seats 3 and 4 both give 1, seat 5 gives 2.
  const bool samePair = SameSeatPair(own, other);
  const int crown = hub->info ? int(hub->info->king_type) : 0;
  icon->SetIconPosition(mode, crown, IsLocal(), samePair);
}

rt::Routine CharacterMiscSet::ShowHead() {
  if (HeadName) {
    if (headnameFollowHead) headnameFollowHead->offsetY = offset + 1;
    if (headIconComponent && headIconComponent->HeadSprite) headIconComponent->HeadSprite->SetEnabled(true);
    if (EmojiPlay* emoji = EmojiPlay::ins()) emoji->canPlay = false;
  }
  co_await rt::WaitForSeconds(2);
  // Tested again because the label may have been destroyed during the two seconds.
  if (HeadName) {
    if (!GameMgr::IsTeam2V2()) {
      // Outside team battles the label is moved far above the view instead of being switched off.
      // In team battles it keeps its height and only the head sprite is hidden.
      if (headnameFollowHead) headnameFollowHead->offsetY = 999;
    } else if (headIconComponent && headIconComponent->HeadSprite) {
      headIconComponent->HeadSprite->SetEnabled(false);
    }
  }
  if (EmojiPlay* emoji = EmojiPlay::ins()) emoji->canPlay = true;
}

// ---- facing ----

void FixedRotationSkin::Start() {
  rt::Transform* root = transform()->root();
  auto* h = root ? root->GetComponentInChildren<TagPlayerHip>(true) : nullptr;
  hip = h ? h->gameObject() : nullptr;
}

// Runs after the frame's Update calls, so a hip turned there is followed in the same frame.
void FixedRotationSkin::LateUpdate() {
  if (!hip) return;
  const rt::Vector3 own = transform()->eulerAngles(), h = hip->transform()->eulerAngles();
  transform()->SetEulerAngles({own.x, h.y, h.z});
}

void ChangeLocalRotation::Start() {
  controller = GetComponentInParent<PlayerRootScript>(true);
  // The unmirrored scale is recorded once. Update always starts from it, so the sign cannot flip
  // back and forth between frames.
  scale = transform()->localScale();
}

void ChangeLocalRotation::Update() {
  // Without a controller the character counts as looking left, which leaves the base scale.
  const bool right = controller && controller->isLookRightNow;
  transform()->SetLocalScale(right ? rt::Vector3(scale.x, scale.y, -scale.z) : scale);
}

void NewChangeLocalPosition::Start() {
  controller = GetComponentInParent<PlayerRootScript>(true);
  pos = transform()->localPosition();
}

void NewChangeLocalPosition::Update() {
  const bool right = controller && controller->isLookRightNow;
  rt::Transform* t = transform();
  // With revert false, looking left keeps the base and looking right turns an x of 0.5 into -0.5;
  // with revert true the two swap. The transform is written only when it differs.
  if (right == revert) {
    if (t->localPosition() != pos) t->SetLocalPosition(pos);
  } else if (t->localPosition().x != -pos.x) {
    t->SetLocalPosition({-pos.x, pos.y, pos.z});
  }
}

void NewChangeLocalRotation::Start() {
  controller = GetComponentInParent<PlayerRootScript>(true);
  scale = transform()->localScale();
}

void NewChangeLocalRotation::Update() {
  const bool right = controller && controller->isLookRightNow;
  rt::Transform* t = transform();
  // Same rule as NewChangeLocalPosition, applied to the scale: a base x of 2 becomes -2 when
  // facing and revert differ.
  if (right == revert) {
    if (t->localScale() != scale) t->SetLocalScale(scale);
  } else if (t->localScale().x != -scale.x) {
    t->SetLocalScale({-scale.x, scale.y, scale.z});
  }
}

void TryUseSkin::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}

// ---- costume layouts ----

const std::vector<std::string>& SkinInfoData::GetSkinInfo(int skinid) {
  // Clearing first gives ids without a case an empty list instead of the parts of the previous
  // request.
  SkinInfo.clear();
  switch (skinid) {
    case 11:
    case 14:
    case 15:
    case 102:
      SkinInfo = {"Head"};
      break;
    case 4:
      SkinInfo = {"LineRendererHead"};
      break;
    case 103:
      SkinInfo = {"Neck", "LineRendererHead"};
      break;
    default:
      break;
  }
  return SkinInfo;
}

const SkinInfoData::HeadLayout SkinInfoData::Skin004{{0, 0, 0}, {0, 180, 0}, {6.8f, 6.8f, 6.8f}, "linehead"};
const SkinInfoData::HeadLayout SkinInfoData::Skin011{{0, 0.36f, -1}, {0, 270, 0}, {1.7f, 1.7f, 1.7f}, "head"};
const SkinInfoData::HeadLayout SkinInfoData::Skin014{{-0.39f, 0.74f, 0}, {0, 270, 0}, {1.5f, 1.5f, 1.5f}, "head"};
const SkinInfoData::HeadLayout SkinInfoData::Skin015{{0, 0.4889996f, -0.21f}, {0, 270, 0}, {1.7f, 1.7f, 1.7f}, "head"};

void SkinInfoData::CurrentSkinInfo::setCurrentInfo(int skinID) {
  // Ids 102 and 103 have replaced parts in GetSkinInfo but no layout here, so they leave the
  // previous one in place.
  const HeadLayout* l = skinID == 4    ? &Skin004
                        : skinID == 11 ? &Skin011
                        : skinID == 14 ? &Skin014
                        : skinID == 15 ? &Skin015
                                       : nullptr;
  if (!l) return;
  pos = l->pos;
  rotation = l->rotation;
  scale = l->scale;
  parent = l->parent;
}

const std::vector<PartSkinInfo>& SkinInfoData::TotalSkinInfo::GetPartSkinInfos(int TotalSkin) {
  // Emptied before the id test, so another costume never gets the pieces of costume 21.
  SkinInfos.clear();
  if (TotalSkin != 21) return SkinInfos;
  const rt::Vector3 none{0, 0, 0};
  // Each row is position, rotation, scale, parent and piece name. A parent can repeat, as Hip does
  // three times, so only the name tells pieces apart. Right-hand rows mirror the left: Hand_Left
  // has x 4 and x scale 5, Hand_Right -4 and -5.
  SkinInfos = {
      {{0, -0.211f, 0.093f}, none, {0.8f, 0.8f, 0.8f}, "Head", "head_fiara024"},
      {{0, -0.2333323f, 0.09666601f}, none, {3.333333f, 3.333333f, 3.333333f}, "Head", "head"},
      {{0, 0.0364995f, -0.05287886f}, none, {5, 5, 5}, "Neck", "neck"},
      {{1, -7.794f, -0.03f}, none, {3.3333f, 5, 5}, "Arm_Left", "polySurface55"},
      {{2, -0.04405022f, 0.6009793f}, none, {3.3333f, 5, 5}, "Elbow_Left", "arm_d3"},
      {{2, -7.794f, -0.03000021f}, none, {3.3333f, 5, 5}, "Elbow_Left", "polySurface58"},
      {{4, -0.02936681f, 0.4006529f}, none, {5, 3.333333f, 3.333333f}, "Hand_Left", "hand3"},
      {{-1, -7.749498f, -0.03000021f}, none, {-3.333333f, 5, 5}, "Arm_Right", "polySurface56"},
      {{-2, -0.04405022f, 0.6009793f}, none, {-3.333333f, 5, 5}, "Elbow_Right", "arm_d4"},
      {{-2, -7.749498f, -0.03000021f}, none, {3.333333f, 5, 5}, "Elbow_Right", "polySurface59"},
      {{-4, -0.02936681f, 0.4006529f}, none, {-5, 3.333333f, 3.333333f}, "Hand_Right", "hand4"},
      {{0, -4.832998f, -0.02000014f}, none, {3.333333f, 3.333333f, 3.333333f}, "Torso", "body"},
      {{0, 0.1224621f, 0.451916f}, none, {3.333333f, 3.333333f, 3.333333f}, "Torso", "body2"},
      {{0, -3.832999f, -0.02000014f}, none, {3.333333f, 3.333333f, 3.333333f}, "Hip", "polySurface38"},
      {{0, -3.833333f, -0.02000014f}, none, {3.333333f, 3.333333f, 3.333333f}, "Hip", "polySurface54"},
      {{0, -3.833333f, -0.02000014f}, none, {3.333333f, 3.333333f, 3.333333f}, "Hip", "polySurface61"},
      {{-0.07641472f, 0.07532299f, 0.01428366f}, none, {10, 2.5f, 5}, "Leg_Left", "leg3"},
      {{-0.1045591f, 0.08272266f, 0.0001430511f}, none, {10, 2, 5}, "Knee_Left", "foot3"},
      {{0.07640518f, 0.07532299f, 0.01428366f}, none, {10, 2.5f, -5}, "Leg_Right", "leg4"},
      {{0.1045497f, 0.08272266f, 0.0001430511f}, {0, 180, 0}, {10, 2, -5}, "Knee_Right", "foot4"},
  };
  return SkinInfos;
}

void SkinInfomation::Awake() {
  ins_ = this;
  // Read once per Awake, so a preference written later does not change the static by itself.
  currentSkinID = rt::PlayerPrefs::GetInt("currentSkinID", 0);
}

void SkinInfomation::OnDestroy() {
  // Only the instance is dropped; currentSkinID keeps its value and can still be read.
  if (ins_.get() == this) ins_.reset();
}
