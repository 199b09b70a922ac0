#pragma once
// Part-template skins: the component at the root of every skin part, the per-slot classes, the
// cache of one loaded part type and the coverage record of one joint group.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/config/const.h"
#include "runtime/engine/component.h"
#include "runtime/math/vector.h"

namespace Skin {

// The joint groups of the body; each has its own bit in the joint visibility mask.
enum class JointSkinPartType : int {
  None = 0,
  Head = 1,
  Torso = 2,
  LeftHand = 3,
  RightHand = 4,
  LeftLeg = 5,
  RightLeg = 6
};

// How the head shows: the sprite head, the ball head, or neither (a skin's head replaces both).
enum class Head3DType : int { NoUse = 0, DefaultBall = 1, Normal3D = 2 };

// The member name of a slot ("Hand", "Arm_Left", ...); "" outside 0 to 21.
std::string_view SkinPartTypeName(int type);
// The halves a pair type loads (left first); {0, 0} for a type that is not a pair.
std::array<int, 2> PairHalves(int type);
// The joint group an art type 1 to 14 covers; None for any other.
JointSkinPartType JointGroupOf(int artType);
// A skin id as the loaders take it: one or more decimal digits.
bool IsSkinId(std::string_view id);

class SkinPart : public rt::ScriptBehaviour {
 public:
  SkinPart() = default;

  // Loads that currently use this instance; 0 on a fresh one.
  int usingCount = 0;
  // Set by the per-slot class; informational.
  SkinPartType Type = SkinPartType::None;
  // The type whose joint group the part covers; None means the type it was loaded under.
  SkinPartType ArtShowType = SkinPartType::None;
  bool isUse3DHead = false;
  Head3DType headType = Head3DType::NoUse;
  // Template data that nothing reads.
  rt::Vector3 OriginPos;
  rt::Vector3 OriginScale;
  rt::Vector3 OriginBoxColliderSize;

  // ---- in slot order ----
  // Shows the sprite head again when this part had changed the head look.
  virtual void ResumeOriginBody();
  void Start() override;

  void Awake() override;
  void IncreaseUsingCount() { ++usingCount; }
  void DecreaseUsingCount() { --usingCount; }
  int GetUsingCount() const { return usingCount; }
  // Puts the character's head in this part's head look.
  void CheckOverride();
  void GetOriginInfo() {}

 protected:
  explicit SkinPart(SkinPartType type) : Type(type) {}
};

#define SKIN_PART_CLASS(Name, Value)          \
  class Name : public SkinPart {              \
   public:                                    \
    Name() : SkinPart(SkinPartType::Value) {} \
  };
SKIN_PART_CLASS(SkinPartArmLeft, Arm_Left)
SKIN_PART_CLASS(SkinPartArmRight, Arm_Right)
SKIN_PART_CLASS(SkinPartElbowLeft, Elbow_Left)
SKIN_PART_CLASS(SkinPartElbowRight, Elbow_Right)
SKIN_PART_CLASS(SkinPartHandLeft, Hand_Left)
SKIN_PART_CLASS(SkinPartHandRight, Hand_Right)
SKIN_PART_CLASS(SkinPartHip, Hip)
SKIN_PART_CLASS(SkinPartKneeLeft, Knee_Left)
SKIN_PART_CLASS(SkinPartKneeRight, Knee_Right)
SKIN_PART_CLASS(SkinPartLegLeft, Leg_Left)
SKIN_PART_CLASS(SkinPartLegRight, Leg_Right)
SKIN_PART_CLASS(SkinPartNeck, Neck)
SKIN_PART_CLASS(SkinPartTorso, Torso)
SKIN_PART_CLASS(SkinPartEffect, EffectHolder)
#undef SKIN_PART_CLASS

// A head part: also raises the decorations above the head to its own height.
class SkinPartHead : public SkinPart {
 public:
  SkinPartHead() : SkinPart(SkinPartType::Head) {}
  // The base height of the decorations above the head while this part is worn.
  float offset = 0.7f;
  void ResumeOriginBody() override;
  void Start() override;
};

// The coverage record of one joint group: which member types have a part.
class SkinPartComp {
 public:
  template <size_t N>
  SkinPartComp(JointSkinPartType type, const std::array<SkinPartType, N>& typeGroup)
      : SkinPartComp(type, std::vector<SkinPartType>(typeGroup.begin(), typeGroup.end())) {}
  SkinPartComp(JointSkinPartType type, const std::vector<SkinPartType>& typeGroup);

  // Files the part under member type `type`; false when `type` is not a member.
  bool AddPart(SkinPart* part, int type);
  // Takes the part out of the member list that holds it; false when none does.
  bool RemovePart(const rt::Ref<SkinPart>& part);

  JointSkinPartType skinType;
  std::map<int, std::vector<rt::Ref<SkinPart>>> skinPart_TypeGroup;
  std::map<int, bool> skinPart_FullStates;
  bool isFull = false;
};

// The cache of one loaded part type: skin id -> requested type -> part.
class SkinPartMap {
 public:
  bool TryGetValue(const std::string& id, int parentPart, SkinPart*& part) const;
  // A known (id, parentPart) keeps its first part and logs; the part joins `skinGroup` always.
  void Add(const std::string& id, int parentPart, SkinPart* part);
  void Remove(const std::string& id, int parentType);
  const std::vector<rt::Ref<SkinPart>>& GetSkinParts() const { return skinGroup; }
  size_t Count() const { return m_skinsDict.size(); }

  std::map<std::string, std::map<int, rt::Ref<SkinPart>>> m_skinsDict;
  std::vector<rt::Ref<SkinPart>> skinGroup;
};

// The marker on the template's mount transforms.
class SkinMountPoint : public rt::ScriptBehaviour {};

// A skin part's renderer tinted in its character's colour.
class SetSkinPartColor : public rt::ScriptBehaviour {
 public:
  void Start() override { SetColor(); }
  void SetColor();
};

}  // namespace Skin
