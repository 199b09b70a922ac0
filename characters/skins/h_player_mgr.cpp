/*
 * Keeps a static registry from numeric id to avatar component and turns calls by id into calls on
 * that component. HCreatePlayer hands out the ids; with an unknown one the other methods do
 * nothing, or return null from GetPlayerBase. Pinning a control over a head takes two steps:
 * BeginUpdtatePlayerHeadPos resolves and caches the transforms and the camera, then
 * UpdtatePlayerHeadPos moves the control once per call. The player material table is separate
 * shared state, loaded when first asked for.
 */
#include "characters/skins/h_player_mgr.h"

#include <string>

#include "characters/skins/d3_player.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/animator.h"
#include "runtime/render/camera.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/rect_transform.h"

RT_STATIC_RESET(HPlayerMgr, {
  HPlayerMgr::s_Id = 1;
  HPlayerMgr::s_PlayerDict.clear();
  HPlayerMgr::s_PlayerHeadInfoDict.clear();
  HPlayerMgr::s_PlayerMaterial = nullptr;
});

namespace {

// The live avatar of an id, or null.
PlayerBase* Avatar(int64_t id) {
  // Uses find, not operator[], so that asking for an unknown id adds no empty entry to the map.
  auto it = HPlayerMgr::s_PlayerDict.find(id);
  return it == HPlayerMgr::s_PlayerDict.end() ? nullptr : it->second.get();
}

}  // namespace

int64_t HPlayerMgr::HCreatePlayer(int skinColor, const std::string& skeleton, int layer, float offset,
                                  rt::GameObject* touch) {
  // The counter starts at 1 and is raised before use, so the first avatar gets id 2. The same
  // number becomes the object's name.
  const int64_t id = ++s_Id;
  rt::GameObject* go = rt::GameObject::Create(std::to_string(id));
  if (offset != 0) {
    rt::Vector3 p = go->transform()->localPosition();
    p.x += offset;
    go->transform()->SetLocalPosition(p);
  }
  auto* player = go->AddComponent<D3Player>();
  player->m_layer = layer;
  player->m_skeleton = skeleton;
  player->CreatePhysics(skinColor);
  player->SetTouchPad(touch);
  s_PlayerDict[id] = player;
  return id;
}

void HPlayerMgr::SetSkinData(int64_t id, const std::string& part, const std::string& resId, bool isAni) {
  if (PlayerBase* p = Avatar(id)) p->LoadSkinPart(part, resId, isAni);
}

void HPlayerMgr::StartDress(int64_t id, const std::string& skeleton, bool isShowSpecial) {
  if (PlayerBase* p = Avatar(id)) p->StartLoad(skeleton, isShowSpecial);
}

void HPlayerMgr::UpdatePlayerSkinColor(int64_t id, int skinColor) {
  if (PlayerBase* p = Avatar(id)) p->UpdateSkinColor(skinColor);
}

void HPlayerMgr::UpdatePlayerTouch(int64_t id, rt::GameObject* touch) {
  if (PlayerBase* p = Avatar(id)) p->SetTouchPad(touch);
}

void HPlayerMgr::ShowCustomCameraRT(int64_t id, rt::RawImage* img, int width, int height) {
  if (PlayerBase* p = Avatar(id)) p->ShowCustomCameraRT(img, width, height);
}

void HPlayerMgr::ReleasePlayer(int64_t id) {
  // The avatar is destroyed while its entry still exists, as the lookup needs it; erasing an
  // absent id does nothing.
  if (PlayerBase* p = Avatar(id)) p->DestroyPlayer();
  s_PlayerDict.erase(id);
}

PlayerBase* HPlayerMgr::GetPlayerBase(int64_t playerId) { return Avatar(playerId); }

void HPlayerMgr::SetPlayerParent(int64_t id, rt::GameObject* parent) {
  PlayerBase* p = Avatar(id);
  if (!p || !parent) return;
  // With false the avatar keeps its local pose, so it moves along with the new parent instead of
  // staying put in the world.
  p->transform()->SetParent(parent->transform(), false);
}

void HPlayerMgr::SetPlayerAct(int64_t id, const std::string& name, float time_offset) {
  PlayerBase* p = Avatar(id);
  if (!p) return;
  auto* animator = p->gameObject()->GetComponentInChildren<rt::Animator>(true);
  if (!animator) return;
  const int hash = rt::Animator::StringToHash(name);
  // Only the first layer that has the state plays it; when no layer has it, nothing is played.
  for (int layer = 0; layer < animator->layerCount(); ++layer)
    if (animator->HasState(layer, hash)) {
      animator->Play(name, layer, time_offset);
      return;
    }
}

bool HPlayerMgr::Project(PlayerHeadCacheInfo& info) {
  rt::Camera* main = rt::Camera::main();
  if (!main || !info.targetTransform || !info.canvasRectTransfrom) return false;
  // Only x and y of the screen point are used. newPos is written after the conversion succeeds, so
  // a failure leaves its former value.
  const rt::Vector3 screen = main->WorldToScreenPoint(info.targetTransform->position());
  rt::Vector2 local;
  if (!rt::RectTransformUtility::ScreenPointToLocalPointInRectangle(info.canvasRectTransfrom.get(),
                                                                    {screen.x, screen.y}, info.uiCamera.get(), local))
    return false;
  info.newPos = local;
  return true;
}

void HPlayerMgr::BeginUpdtatePlayerHeadPos(int64_t id, rt::GameObject* ctrl) {
  PlayerBase* p = Avatar(id);
  if (!p || !ctrl || p->transform()->childCount() == 0) return;
  rt::Transform* bip = p->transform()->GetChild(0)->Find(D3Player::ROOT_BONE);
  auto* rect = ctrl->GetComponent<rt::RectTransform>();
  rt::Canvas* canvas = ctrl->GetComponentInParent<rt::Canvas>(true);
  // A nested canvas is swapped for its root, whose rectangle and camera the projection then uses.
  if (canvas) canvas = canvas->rootCanvas();
  if (!bip || !rect || !canvas) return;
  PlayerHeadCacheInfo info;
  info.canvasRectTransfrom = canvas->GetComponent<rt::RectTransform>();
  info.targetTransform = bip;
  info.uiCamera = canvas->worldCamera();
  info.thisRectTransform = rect;
  // An entry is stored only after a first successful projection; a failure leaves the dictionary
  // as it was.
  if (!Project(info)) return;
  rect->SetAnchoredPosition(info.newPos);
  s_PlayerHeadInfoDict[id] = info;
}

void HPlayerMgr::UpdtatePlayerHeadPos(int64_t id) {
  if (!Avatar(id)) return;
  auto it = s_PlayerHeadInfoDict.find(id);
  if (it == s_PlayerHeadInfoDict.end()) return;
  PlayerHeadCacheInfo& info = it->second;
  if (info.thisRectTransform && Project(info)) info.thisRectTransform->SetAnchoredPosition(info.newPos);
}

rt::Material* HPlayerMgr::GetMaterialBySkinColor(int skinColor) {
  // While there is no loader the field stays null, so the next call tries again; a table once
  // loaded is reused.
  if (!s_PlayerMaterial)
    if (ConfigLoader* loader = ConfigLoader::ins()) s_PlayerMaterial = loader->GetConfig<ConfigPlayerMaterial>();
  return s_PlayerMaterial ? s_PlayerMaterial->GetMaterial(skinColor) : nullptr;
}
