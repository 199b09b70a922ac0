/*
 * Sorts body slots into names, halves and joint groups, and runs the parts worn on them. A head
 * part pushes its look onto the character's PlayerHeadVisual when it starts, and ResumeOriginBody
 * takes it back. SkinPartMap finds loaded parts by skin id and requested type, while SkinPartComp
 * tracks whether a joint group is covered. Both containers hold references and only drop their own
 * entries on removal; destroying the part is left to the caller.
 */
#include "characters/skins/skin_part.h"

#include <algorithm>

#include "characters/combat/player_info.h"
#include "characters/skins/character_looks.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"
#include "runtime/render/material.h"
#include "runtime/render/renderer.h"

namespace Skin {

// The table is indexed by the slot's number, so its order must follow the SkinPartType values: 5
// gives "Hand_Left", 16 the pair "Hand". Moving an entry would mislabel slots without any error.
std::string_view SkinPartTypeName(int type) {
  static constexpr std::array<std::string_view, 22> kNames = {
      "None", "Arm_Left",  "Arm_Right",  "Elbow_Left", "Elbow_Right", "Hand_Left", "Hand_Right", "Head",
      "Hip",  "Knee_Left", "Knee_Right", "Leg_Left",   "Leg_Right",   "Neck",      "Torso",      "EffectHolder",
      "Hand", "Arm",       "Elbow",      "Knee",       "Leg",         "Max"};
  return type >= 0 && type < int(kNames.size()) ? kNames[size_t(type)] : std::string_view();
}

// A one-sided type such as Hand_Left also ends in the default, so {0, 0} means there is nothing to
// split, not that the type is invalid.
std::array<int, 2> PairHalves(int type) {
  switch (SkinPartType(type)) {
    case SkinPartType::Hand:
      return {int(SkinPartType::Hand_Left), int(SkinPartType::Hand_Right)};
    case SkinPartType::Arm:
      return {int(SkinPartType::Arm_Left), int(SkinPartType::Arm_Right)};
    case SkinPartType::Elbow:
      return {int(SkinPartType::Elbow_Left), int(SkinPartType::Elbow_Right)};
    case SkinPartType::Knee:
      return {int(SkinPartType::Knee_Left), int(SkinPartType::Knee_Right)};
    case SkinPartType::Leg:
      return {int(SkinPartType::Leg_Left), int(SkinPartType::Leg_Right)};
    default:
      return {0, 0};
  }
}

// Pair types fall through to None, so split them with PairHalves first: Hand becomes Hand_Left and
// Hand_Right, which belong to LeftHand and RightHand.
JointSkinPartType JointGroupOf(int artType) {
  switch (SkinPartType(artType)) {
    case SkinPartType::Arm_Left:
    case SkinPartType::Elbow_Left:
    case SkinPartType::Hand_Left:
      return JointSkinPartType::LeftHand;
    case SkinPartType::Arm_Right:
    case SkinPartType::Elbow_Right:
    case SkinPartType::Hand_Right:
      return JointSkinPartType::RightHand;
    case SkinPartType::Head:
      return JointSkinPartType::Head;
    case SkinPartType::Hip:
    case SkinPartType::Neck:
    case SkinPartType::Torso:
      return JointSkinPartType::Torso;
    case SkinPartType::Knee_Left:
    case SkinPartType::Leg_Left:
      return JointSkinPartType::LeftLeg;
    case SkinPartType::Knee_Right:
    case SkinPartType::Leg_Right:
      return JointSkinPartType::RightLeg;
    default:
      return JointSkinPartType::None;
  }
}

// The empty test is needed because all_of is true for an empty range. Leading zeros pass and the
// length has no limit, so an accepted id need not fit an int.
bool IsSkinId(std::string_view id) {
  return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

namespace {
// Matches dead entries by identity too, so a destroyed part is still found by its own handle.
auto SameAs(const rt::Ref<SkinPart>& part) {
  return [id = part.id()](const rt::Ref<SkinPart>& p) { return p.id() == id; };
}

// Searches from the top of the hierarchy, so the head is found wherever it sits relative to the
// part. Callers must expect null.
PlayerHeadVisual* HeadVisualOf(const rt::Component* c) {
  rt::Transform* root = c->transform()->root();
  return root ? root->GetComponentInChildren<PlayerHeadVisual>(true) : nullptr;
}
}  // namespace

void SkinPart::Awake() {
  // An explicit headType wins; the flag only fills in the ball when none was chosen. CheckOverride
  // and ResumeOriginBody read headType alone, so the flag has to be folded in before them.
  if (headType == Head3DType::NoUse && isUse3DHead) headType = Head3DType::DefaultBall;
}

void SkinPart::Start() {
  // Decided by ArtShowType, not Type; SkinPartHead replaces this method and applies its look
  // without the test.
  if (ArtShowType == SkinPartType::Head) CheckOverride();
}

void SkinPart::CheckOverride() {
  // NoUse is passed on as well, so such a part puts the head back to the sprite look.
  if (PlayerHeadVisual* head = HeadVisualOf(this)) head->SetBallMode(int(headType));
}

void SkinPart::ResumeOriginBody() {
  // A part without a head look of its own leaves the head alone, so removing it can't undo a look
  // set by another part.
  if (headType == Head3DType::NoUse) return;
  if (PlayerHeadVisual* head = HeadVisualOf(this)) head->SetBallMode(int(Head3DType::NoUse));
}

void SkinPartHead::ResumeOriginBody() { SkinPart::ResumeOriginBody(); }

// A missing CharacterMiscSet is logged but does not stop the head look from being applied.
void SkinPartHead::Start() {
  rt::Transform* root = transform()->root();
  if (auto* misc = root ? root->GetComponentInChildren<CharacterMiscSet>(true) : nullptr)
    misc->SetOffset(offset);
  else
    rt::Debug::LogError("can not find CharacterMiscSet");
  CheckOverride();
}

SkinPartComp::SkinPartComp(JointSkinPartType type, const std::vector<SkinPartType>& typeGroup) : skinType(type) {
  for (SkinPartType t : typeGroup) {
    // The bare lookup creates an empty list. Both maps thus get the same keys from the start, and
    // AddPart can tell a member type from a foreign one by finding its key.
    skinPart_TypeGroup[int(t)];
    skinPart_FullStates[int(t)] = false;
  }
}

bool SkinPartComp::AddPart(SkinPart* part, int type) {
  auto it = skinPart_TypeGroup.find(type);
  if (it == skinPart_TypeGroup.end()) return false;
  it->second.emplace_back(part);
  skinPart_FullStates[type] = true;
  // For a group of Arm_Left, Elbow_Left and Hand_Left, the flag turns true with the first part of
  // the third type. Further parts can't uncover anything, so it is not worked out again until
  // RemovePart clears it.
  if (!isFull)
    isFull =
        std::all_of(skinPart_FullStates.begin(), skinPart_FullStates.end(), [](const auto& s) { return s.second; });
  return true;
}

// The caller gives no type, so the lists are searched in type order and one entry is erased per
// call; a part filed under two types takes two calls.
bool SkinPartComp::RemovePart(const rt::Ref<SkinPart>& part) {
  for (auto& [type, list] : skinPart_TypeGroup) {
    auto it = std::find_if(list.begin(), list.end(), SameAs(part));
    if (it == list.end()) continue;
    list.erase(it);
    // Another part in the same list still covers the type, so the group loses its full state only
    // with the last one.
    if (list.empty()) {
      skinPart_FullStates[type] = false;
      isFull = false;
    }
    return true;
  }
  return false;
}

bool SkinPartMap::TryGetValue(const std::string& id, int parentPart, SkinPart*& part) const {
  part = nullptr;
  auto byId = m_skinsDict.find(id);
  if (byId == m_skinsDict.end()) return false;
  auto byType = byId->second.find(parentPart);
  if (byType == byId->second.end()) return false;
  // True means that an entry exists; `part` can still be null if the reference no longer leads to
  // a live part, so check both.
  part = byType->second.get();
  return true;
}

void SkinPartMap::Add(const std::string& id, int parentPart, SkinPart* part) {
  auto& inner = m_skinsDict[id];
  // emplace leaves an existing entry as it is. After adding a and then b under ("12", 16),
  // TryGetValue still returns a, while skinGroup holds both.
  if (!inner.emplace(parentPart, part).second)
    rt::Debug::LogErrorFormat("SkinPartMap Add same id: {0} same skinPartType: {1} twice.", id,
                              SkinPartTypeName(parentPart));
  skinGroup.emplace_back(part);
}

void SkinPartMap::Remove(const std::string& id, int parentType) {
  auto byId = m_skinsDict.find(id);
  if (byId == m_skinsDict.end()) return;
  if (auto byType = byId->second.find(parentType); byType != byId->second.end()) {
    // The reference is copied out first, because erasing the entry invalidates byType and the part
    // is still needed to find it in skinGroup.
    rt::Ref<SkinPart> part = byType->second;
    byId->second.erase(byType);
    auto it = std::find_if(skinGroup.begin(), skinGroup.end(), SameAs(part));
    if (it != skinGroup.end()) skinGroup.erase(it);
  }
  // Dropping an id with no types left keeps Count() equal to the number of ids that still have
  // entries.
  if (byId->second.empty()) m_skinsDict.erase(byId);
}

void SetSkinPartColor::SetColor() {
  auto* renderer = GetComponent<rt::Renderer>();
  if (!renderer) return;
  auto* info = GetComponentInParent<PlayerInfo>(true);
  PlayerHeadVisual* head = info ? info->GetComponentInChildren<PlayerHeadVisual>(true) : nullptr;
  // Both the PlayerInfo and a head are needed to pick a material by colour id. Otherwise every
  // call makes a new "Unlit/Color" material.
  if (info && head)
    renderer->SetSharedMaterial(head->GetMaterial(info->base_info_colorId()));
  else
    renderer->SetSharedMaterial(rt::Object::New<rt::Material>(rt::Shader::Find("Unlit/Color")));
}

}  // namespace Skin
