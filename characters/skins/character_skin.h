#pragma once
// The skin of a battle character: loads part templates by slot and skin id through the skin
// loader, mirrors the right half of paired parts, mounts each part under the body's mount point of
// its slot, counts how often each loaded part is used, and reports which joint groups are fully
// covered so that the caller can hide the joint renderers there.
//
// Skin ids are decimal texts; they become bundle names, so anything else is refused with a log
// line. The scripts reach every live character through the "cskin" events.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "characters/skins/skin_part.h"
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/variant.h"

namespace Skin {

class CharacterSkin : public rt::ScriptBehaviour {
 public:
  // The component itself while it lives (the last one created).
  static CharacterSkin* ins() { return ins_.get(); }

  void Awake() override;
  void OnDestroy() override;

  // Dresses one slot: types 16 to 20 load both halves. True when everything asked was loaded (an
  // empty id asks for nothing).
  bool LoadSkinPart(int type, std::string id);
  // Loads or reuses one part of loaded type `partType` requested as `parentPartType`.
  SkinPart* TryAddSkinPart(int partType, const std::string& id, int parentPartType);
  bool UnLoadSkinPart(int type, const std::string& id);
  // True only when the part went (its last use).
  bool TryUnLoadSkinPart(int type, const std::string& id, int parentPartType);
  // Destroys every part of one loaded type, whatever its use count.
  void UnLoadSkinPartAll(int type);
  void UnLoadAllSkinPart();
  bool cskinunload_skin_parts() {
    UnLoadAllSkinPart();
    return true;
  }
  // Whole-slot unloads are not offered; this does nothing.
  void UnLoadSkinPartWhole(int type) { (void)type; }
  // The script-event forms: {part type, skin id}.
  bool cskinload_skin_part(const rt::Variant& params);
  bool cskinunload_skin_part(const rt::Variant& params);
  // JOINT_ALL_VISIBLE without the bit of every fully covered group.
  int16_t GetJointVisibleValue() const;

  // The mount point per loaded type (index 1 to 15; entry 0 holds none).
  std::vector<rt::Ref<rt::Transform>> amounts;
  SkinPartComp HeadComp{JointSkinPartType::Head, CONST::Config::MainHeads};
  SkinPartComp TorsoComp{JointSkinPartType::Torso, CONST::Config::MainTorsos};
  SkinPartComp LeftHandComp{JointSkinPartType::LeftHand, CONST::Config::LeftHands};
  SkinPartComp RightHandComp{JointSkinPartType::RightHand, CONST::Config::RightHands};
  SkinPartComp LeftLegComp{JointSkinPartType::LeftLeg, CONST::Config::LeftLegs};
  SkinPartComp RightLegComp{JointSkinPartType::RightLeg, CONST::Config::RightLegs};
  std::map<int, std::shared_ptr<SkinPartMap>> skinPartsTypeGroup;

 private:
  // The joint group a part covers when loaded as `loadedType`, or null.
  SkinPartComp* GroupFor(const SkinPart* part, int loadedType);
  bool ScriptParams(const rt::Variant& params, int& type, std::string& id, bool& result) const;

  static inline rt::Ref<CharacterSkin> ins_;
  friend struct CharacterSkinReset;
};

}  // namespace Skin
