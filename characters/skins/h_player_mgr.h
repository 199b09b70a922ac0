#pragma once
// The menus' showcase avatars by id, on behalf of the scripts: creation, dressing, colour, poses,
// the private picture, turning by touch, and a UI control pinned over an avatar's head.
#include <cstdint>
#include <map>
#include <string>

#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"
#include "runtime/math/vector.h"

class ConfigPlayerMaterial;
class PlayerBase;

struct PlayerHeadCacheInfo {
  rt::Ref<rt::RectTransform> canvasRectTransfrom;
  rt::Ref<rt::Transform> targetTransform;
  rt::Vector2 newPos;
  rt::Ref<rt::Camera> uiCamera;
  rt::Ref<rt::RectTransform> thisRectTransform;
};

class HPlayerMgr {
 public:
  static int64_t HCreatePlayer(int skinColor, const std::string& skeleton, int layer, float offset,
                               rt::GameObject* touch);
  static void SetSkinData(int64_t id, const std::string& part, const std::string& resId, bool isAni);
  static void StartDress(int64_t id, const std::string& skeleton, bool isShowSpecial);
  static void UpdatePlayerSkinColor(int64_t id, int skinColor);
  static void UpdatePlayerTouch(int64_t id, rt::GameObject* touch);
  static void ShowCustomCameraRT(int64_t id, rt::RawImage* img, int width, int height);
  static void ReleasePlayer(int64_t id);
  static PlayerBase* GetPlayerBase(int64_t playerId);
  static void SetPlayerParent(int64_t id, rt::GameObject* parent);
  static void SetPlayerAct(int64_t id, const std::string& name, float time_offset);
  static void BeginUpdtatePlayerHeadPos(int64_t id, rt::GameObject* ctrl);
  static void UpdtatePlayerHeadPos(int64_t id);
  static rt::Material* GetMaterialBySkinColor(int skinColor);

  static inline int64_t s_Id = 1;
  static inline std::map<int64_t, rt::Ref<PlayerBase>> s_PlayerDict;
  static inline std::map<int64_t, PlayerHeadCacheInfo> s_PlayerHeadInfoDict;
  static inline rt::Ref<ConfigPlayerMaterial> s_PlayerMaterial;

 private:
  // The screen point of the head bone moved into the canvas; false when it does not convert.
  static bool Project(PlayerHeadCacheInfo& info);
};
