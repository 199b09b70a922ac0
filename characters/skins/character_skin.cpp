/*
 * Dresses a character slot by slot: a request for a paired type is split into its two halves, and
 * each half is taken from skinPartsTypeGroup or instantiated, mirrored if needed, entered in its
 * joint group and hung on its mount point. Loading and unloading share a use count on the part,
 * and the unload that brings it to zero destroys the object. The joint groups feed the mask that
 * GetJointVisibleValue reports. Script events arrive through handlers registered in Awake, which
 * unpack a type and an id and end in the same load and unload calls.
 */
#include "characters/skins/character_skin.h"

#include <cmath>
#include <limits>

#include "app/resources/skin_loader.h"
#include "foundation/core/events.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/template.h"
#include "runtime/engine/transform.h"

namespace Skin {

// A friend of CharacterSkin, because ins_ is private and the static reset has to clear it from
// outside the class.
struct CharacterSkinReset {
  static void Run() { CharacterSkin::ins_.reset(); }
};
RT_STATIC_RESET(CharacterSkin, { CharacterSkinReset::Run(); });

namespace {
constexpr const char* kGroup = "cskin";

// PairHalves gives a zero first half for a type that is not a pair, so the same lookup serves this
// test and the later split.
bool IsPair(int type) { return PairHalves(type)[0] != 0; }
bool IsRightHalf(int type) {
  switch (SkinPartType(type)) {
    case SkinPartType::Arm_Right:
    case SkinPartType::Elbow_Right:
    case SkinPartType::Hand_Right:
    case SkinPartType::Knee_Right:
    case SkinPartType::Leg_Right:
      return true;
    default:
      return false;
  }
}
// Right arms, elbows and hands also turn about y; knees and legs are only mirrored.
bool TurnsWhenMirrored(int type) {
  return type == int(SkinPartType::Arm_Right) || type == int(SkinPartType::Elbow_Right) ||
         type == int(SkinPartType::Hand_Right);
}
}  // namespace

void CharacterSkin::Awake() {
  // The latest character to awaken takes over ins_. The handlers below do not go through it: each
  // holds a reference to its own component, so several characters can answer one event.
  ins_ = this;
  rt::Ref<CharacterSkin> self(this);
  Base::Events& bus = *Base::Events::ins();
  // A missing parameter keeps the entry (with a warning): answering false would make the bus drop
  // the handler of every character for good.
  bus.Add(kGroup, "load_skin_part", [self](const rt::Variant& p) {
    CharacterSkin* s = self.get();
    // The reference yields null once the component is gone. Answering false then lets the bus drop
    // the handler, so OnDestroy has nothing to unregister.
    if (!s) return false;
    if (p.IsNull())
      rt::Debug::LogWarning("cskin load_skin_part without parameters");
    else
      s->cskinload_skin_part(p);
    return true;
  });
  bus.Add(kGroup, "unload_skin_part", [self](const rt::Variant& p) {
    CharacterSkin* s = self.get();
    if (!s) return false;
    if (p.IsNull())
      rt::Debug::LogWarning("cskin unload_skin_part without parameters");
    else
      s->cskinunload_skin_part(p);
    return true;
  });
  bus.Add(kGroup, "unload_skin_parts", [self](const rt::Variant&) {
    CharacterSkin* s = self.get();
    if (!s) return false;
    s->UnLoadAllSkinPart();
    return true;
  });
}

void CharacterSkin::OnDestroy() {
  // An older character may be destroyed after a newer one took ins_ over; the comparison keeps the
  // newer one registered.
  if (ins_.get() == this) ins_.reset();
}

bool CharacterSkin::LoadSkinPart(int type, std::string id) {
  if (id.empty()) return true;
  if (type < 1 || type > 20) {
    rt::Debug::LogErrorFormat("refusing skin part type {}", type);
    return false;
  }
  // A trailing NUL counts as a character of the string and would fail the digits test in
  // TryAddSkinPart, so one is cut here. An id that is nothing but a NUL stays as it is and is
  // refused there.
  if (id.size() > 1 && id.back() == '\0') id.pop_back();
  if (IsPair(type)) {
    auto [left, right] = PairHalves(type);
    // The right half is tried even when the left one fails. The pair type travels along because it
    // names the asset folder and is part of the cache key.
    SkinPart* l = TryAddSkinPart(left, id, type);
    SkinPart* r = TryAddSkinPart(right, id, type);
    return rt::IsAlive(l) && rt::IsAlive(r);
  }
  return rt::IsAlive(TryAddSkinPart(type, id, type));
}

SkinPartComp* CharacterSkin::GroupFor(const SkinPart* part, int loadedType) {
  // The part's own ArtShowType wins over the slot it was loaded for, so a part can cover joints of
  // a different slot. Only values 1 to 14 belong to a joint group, and a head marked NoUse covers
  // nothing; both cases give null.
  const int art = part->ArtShowType != SkinPartType::None ? int(part->ArtShowType) : loadedType;
  if (art < 1 || art > 14) return nullptr;
  if (art == int(SkinPartType::Head) && part->headType == Head3DType::NoUse) return nullptr;
  switch (JointGroupOf(art)) {
    case JointSkinPartType::Head:
      return &HeadComp;
    case JointSkinPartType::Torso:
      return &TorsoComp;
    case JointSkinPartType::LeftHand:
      return &LeftHandComp;
    case JointSkinPartType::RightHand:
      return &RightHandComp;
    case JointSkinPartType::LeftLeg:
      return &LeftLegComp;
    case JointSkinPartType::RightLeg:
      return &RightLegComp;
    default:
      return nullptr;
  }
}

SkinPart* CharacterSkin::TryAddSkinPart(int partType, const std::string& id, int parentPartType) {
  const std::string_view loadedName = SkinPartTypeName(partType);
  const std::string_view requestedName = SkinPartTypeName(parentPartType);
  if (partType < 1 || partType > 15 || parentPartType < 1 || parentPartType > 20) {
    rt::Debug::LogErrorFormat("refusing skin part type {} (requested as {})", partType, parentPartType);
    return nullptr;
  }
  if (!IsSkinId(id)) {
    rt::Debug::LogErrorFormat("refusing skin id \"{}\" for {}: skin ids are decimal digits", id, loadedName);
    return nullptr;
  }
  auto found = skinPartsTypeGroup.find(partType);
  const bool isNew = found == skinPartsTypeGroup.end() || !found->second;
  if (!isNew) {
    SkinPart* cached = nullptr;
    // The key holds the requested type as well as the id: a right arm loaded through a pair is a
    // mirrored instance of the pair's asset and must not be reused for a right arm requested on
    // its own.
    if (found->second->TryGetValue(id, parentPartType, cached) && rt::IsAlive(cached)) {
      cached->IncreaseUsingCount();
      return cached;
    }
  }
  // A new map is stored only once a part is in it.
  std::shared_ptr<SkinPartMap> map = isNew ? std::make_shared<SkinPartMap>() : found->second;

  SkinLoader* loader = SkinLoader::ins();
  // The folder comes from the requested type, so both halves of a pair share one prefab. Id 12
  // gives the folder "<requested name>/12" and the asset "<requested name>/12/12.prefab".
  const std::string folder = std::string(requestedName) + "/" + id;
  rt::GameObject* go =
      loader ? loader->LoadAndInstantiate(folder, folder + "/" + id + ".prefab", nullptr, true) : nullptr;
  if (!go) {
    rt::Debug::LogError("can not find skinpart " + std::string(loadedName) + "  " + id);
    return nullptr;
  }
  auto* part = go->GetComponent<SkinPart>();
  if (!part) {
    rt::Debug::LogError("check this prefab,whether it has the script, SkinPart: " + std::string(requestedName) + "  " +
                        id);
    // The instance is not recorded anywhere yet, so it has to be destroyed here or it would stay
    // in the scene with no owner.
    rt::Object::Destroy(go);
    return nullptr;
  }
  rt::Transform* t = go->transform();
  // Only a right half that came from a pair is mirrored; a right part requested directly keeps the
  // pose of its own prefab. A position of (0.2, 1, 0) becomes (-0.2, 1, 0). This has to precede
  // SetParent, which with false carries the pose over as the local one under the mount.
  if (partType != parentPartType && IsRightHalf(partType)) {
    const rt::Vector3 p = t->position();
    t->SetPosition({-p.x, p.y, p.z});
    if (TurnsWhenMirrored(partType)) {
      const rt::Vector3 e = t->eulerAngles();
      t->SetEulerAngles({e.x, e.y + 180, e.z});
    }
  }
  if (SkinPartComp* group = GroupFor(part, partType)) {
    const int art = part->ArtShowType != SkinPartType::None ? int(part->ArtShowType) : partType;
    group->AddPart(part, art);
  }
  map->Add(id, parentPartType, part);
  if (isNew) skinPartsTypeGroup[partType] = map;
  // A list that is too short and an entry that is unset both end as null. The part then stays
  // unparented but is still cached and counted, so it can be unloaded normally.
  rt::Transform* mount = size_t(partType) < amounts.size() ? amounts[size_t(partType)].get() : nullptr;
  if (mount)
    t->SetParent(mount, false);
  else
    rt::Debug::LogWarningFormat("no mount point for skin part {}", loadedName);
  part->IncreaseUsingCount();
  return part;
}

bool CharacterSkin::UnLoadSkinPart(int type, const std::string& id) {
  if (IsPair(type)) {
    auto [left, right] = PairHalves(type);
    // Both calls are made before the results are joined; a direct && would skip the right half
    // whenever the left one answers false.
    const bool l = TryUnLoadSkinPart(left, id, type);
    const bool r = TryUnLoadSkinPart(right, id, type);
    return l && r;
  }
  return TryUnLoadSkinPart(type, id, type);
}

bool CharacterSkin::TryUnLoadSkinPart(int type, const std::string& id, int parentPartType) {
  auto it = skinPartsTypeGroup.find(type);
  if (it == skinPartsTypeGroup.end() || !it->second) return false;
  SkinPart* part = nullptr;
  if (!it->second->TryGetValue(id, parentPartType, part) || !rt::IsAlive(part)) return false;
  if (SkinPartComp* group = GroupFor(part, type)) group->RemovePart(part);
  part->DecreaseUsingCount();
  // False also means that other uses remain: after two loads of the same part, the first unload
  // answers false and the second destroys it and answers true.
  if (part->GetUsingCount() > 0) return false;
  part->ResumeOriginBody();
  rt::Object::Destroy(part->gameObject());
  it->second->Remove(id, parentPartType);
  return true;
}

void CharacterSkin::UnLoadSkinPartAll(int type) {
  auto it = skinPartsTypeGroup.find(type);
  if (it == skinPartsTypeGroup.end()) return;
  // The destroyed parts also leave their joint groups, so the mask of a later, smaller outfit
  // does not keep hiding joints nothing covers.
  const std::vector<rt::Ref<SkinPart>> parts =
      it->second ? it->second->GetSkinParts() : std::vector<rt::Ref<SkinPart>>{};
  // The loop runs over a copied list of references, and a part is looked for in the groups until
  // one gives it up.
  for (const rt::Ref<SkinPart>& ref : parts) {
    for (SkinPartComp* group : {&HeadComp, &TorsoComp, &LeftHandComp, &RightHandComp, &LeftLegComp, &RightLegComp})
      if (group->RemovePart(ref)) break;
    if (SkinPart* part = ref.get()) rt::Object::Destroy(part->gameObject());
  }
  skinPartsTypeGroup.erase(it);
}

void CharacterSkin::UnLoadAllSkinPart() {
  for (int type = 1; type <= 20; ++type) UnLoadSkinPartAll(type);
}

bool CharacterSkin::ScriptParams(const rt::Variant& params, int& type, std::string& id, bool& result) const {
  // The return value says whether type and id are usable; result is what the event should answer
  // if they are not. A list of the wrong shape leaves result true, while a bad type or an empty id
  // sets it to false.
  result = true;
  const rt::VariantList* list = params.IsSequence() ? params.AsSequence() : nullptr;
  if (!list || list->size() != 2) return false;
  const rt::Variant& t = (*list)[0];
  const double n = t.IsNumber() ? t.AsDouble() : 0;
  // Truncated toward zero, as the scripts' numbers convert.
  type = std::isfinite(n) && n > 0 && n < double(std::numeric_limits<int>::max()) ? int(n) : 0;
  const rt::Variant& s = (*list)[1];
  id = s.kind() == rt::VariantKind::String ? s.AsString() : std::string();
  if (type <= 0 || id.empty()) {
    result = false;
    return false;
  }
  return true;
}

bool CharacterSkin::cskinload_skin_part(const rt::Variant& params) {
  int type = 0;
  std::string id;
  bool result = true;
  if (!ScriptParams(params, type, id, result)) return result;
  // The outcome of the load is not passed on: true here means only that the parameters were well
  // formed.
  LoadSkinPart(type, id);
  return true;
}

bool CharacterSkin::cskinunload_skin_part(const rt::Variant& params) {
  int type = 0;
  std::string id;
  bool result = true;
  if (!ScriptParams(params, type, id, result)) return result;
  UnLoadSkinPart(type, id);
  return true;
}

int16_t CharacterSkin::GetJointVisibleValue() const {
  // Each group owns one bit, from 1 for the head to 32 for the right leg. With the head and the
  // left leg fully covered, 1 + 16 = 17 is taken off the starting value.
  int v = CONST::Config::JOINT_ALL_VISIBLE;
  if (HeadComp.isFull) v -= 1;
  if (TorsoComp.isFull) v -= 2;
  if (LeftHandComp.isFull) v -= 4;
  if (RightHandComp.isFull) v -= 8;
  if (LeftLegComp.isFull) v -= 16;
  if (RightLegComp.isFull) v -= 32;
  return int16_t(v);
}

}  // namespace Skin
