#pragma once
// A showcase avatar of the menus: one model built from a skeleton template and outfit part
// templates. Parts with their own copy of the skeleton ("Bip01") are merged onto the avatar's
// skeleton bone by bone; boneless parts hang on the skeleton's named slots. It renders through a
// private camera into a UI image and turns when a touch pad is dragged.
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "characters/skins/player_base.h"
#include "runtime/engine/fwd.h"

class HSkeleton;
class TargetTurn;
class TouchPad;

class HDressInfo {
 public:
  HDressInfo() = default;
  HDressInfo(std::string p, std::string id) : part(std::move(p)), skinId(std::move(id)) {}
  bool IsValid() const { return !part.empty() && !skinId.empty(); }
  void SetData(const std::string& p, const std::string& id) {
    part = p;
    skinId = id;
  }
  void Clear() {
    part.clear();
    skinId.clear();
  }

  std::string part;
  std::string skinId;
};

class D3Player : public PlayerBase {
 public:
  static constexpr const char* EFFECT_HOLDER = "EffectHolder";
  static constexpr const char* EFFECT_START = "Effect";
  static constexpr const char* EFFECT_SPECIAL_END = "Show";
  static constexpr const char* DEFAULT_SKIN_TAG = "DefaultSkin";
  static constexpr const char* SKELETON = "Skeleton";
  static constexpr const char* ROOT_BONE = "Bip01";
  static constexpr const char* ROOT_MODEL = "Model";
  static constexpr const char* EXTEND_BONE = "Bone";

  D3Player();

  // ---- PlayerBase ----
  void UpdateSkinColor(int skinColor) override;
  void ShowCustomCameraRT(rt::RawImage* img, int width, int height) override;
  void DestroyPlayer() override;
  void SetTouchPad(rt::GameObject* touch) override;
  void LoadSkinPart(const std::string& part, const std::string& skinId, bool isAni) override;
  void StartLoad(const std::string& skeleton, bool isShowSpecail) override;
  void OnDestroy() override;

  // Stores the colour and builds the model without the special effects.
  void CreatePhysics(int skinColor);
  // Builds the model on `original` (the live skeleton, or null for a new one); the skeleton, or
  // null when it cannot be loaded.
  rt::GameObject* CreateAvatar(rt::GameObject* original, const std::string& skeleton, bool isShowSpecail);
  // Forgets the outfit's ids (the part names stay, empty) and destroys the slot-hung parts.
  void UnLoadSkinAll();
  void DestroyCamera();
  void ResetTouchPad();
  // Merges every skinned mesh below the model into one mesh on "combineskin" under "Model".
  void CombineMesh(rt::Transform* skeleton);

  int Layer() const { return m_layer; }
  void SetLayer(int layer) { m_layer = layer; }
  const std::string& Skeleton() const { return m_skeleton; }
  void SetSkeleton(const std::string& id) { m_skeleton = id; }
  const std::vector<rt::Ref<TouchPad>>& TouchPadStack() const { return m_TouchPadStack; }
  // The live skeleton and the private camera, or null.
  rt::GameObject* model() const;
  rt::Camera* camera() const;
  const std::vector<rt::Ref<rt::GameObject>>& cachedParts() const { return m_Cached; }

  int m_layer = 0;
  std::string m_skeleton;
  int m_SkinColor = 0;
  bool m_isReload = false;
  // Part name -> requested skin, in the order the names first came.
  std::vector<std::pair<std::string, HDressInfo>> m_skinIdsDict;

 private:
  // A part template through the 3D skin loader, instantiated without parent; null when missing.
  rt::GameObject* LoadPart(const std::string& part, const std::string& id);
  void CleanSkeleton(rt::GameObject* original);
  rt::GameObject* CreateAvator(rt::GameObject* skeleton, const std::vector<rt::GameObject*>& parts,
                               const std::vector<std::string>& names, bool isShowSpecial);
  void ShowSpecial(rt::Transform* t, bool show);
  void CombineSkeleton(rt::Transform* skeleton);
  void EnterBones(rt::Transform* subtree);
  void CombineBone(rt::Transform* skeleton, const std::vector<rt::GameObject*>& parts,
                   const std::vector<std::string>& names, bool isShowSpecial);
  void CombineBoneHelper(rt::Transform* child, rt::Transform* parent);
  void CopyAdditional(rt::Transform* node);
  void ReplaceDefaultPartColor(rt::Renderer* renderer);
  void DropCachedParts();
  bool HasOutfitEntry(const std::string& name) const;
  rt::Transform* Bone(const std::string& name) const;

  rt::Ref<rt::GameObject> m_3dModel;
  rt::Ref<rt::GameObject> m_CachedSkeleton;
  rt::Ref<HSkeleton> m_SkeletonSlot, m_CachedSkeletonSlot;
  std::vector<rt::Ref<rt::GameObject>> m_Cached;
  std::vector<rt::Ref<rt::Transform>> _helpList;
  std::unordered_map<std::string, rt::Ref<rt::Transform>> _skeletonDictionary;
  std::map<std::string, bool> m_IgnoreList;
  rt::Ref<rt::GameObject> m_SkinnedMeshCombined;
  rt::Ref<rt::Camera> m_Camera;
  rt::Ref<rt::RenderTexture> m_RT;
  rt::Ref<TargetTurn> m_TurnScript;
  std::vector<rt::Ref<TouchPad>> m_TouchPadStack;
};
