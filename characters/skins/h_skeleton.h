#pragma once
// A showcase skeleton's named slots (part name -> slot transform, authored on the template), where
// boneless outfit parts are hung.
#include <memory>
#include <string>
#include <vector>

#include "foundation/containers/serializable_dictionary.h"
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"

class SkeletonSlot : public SerializableKVP<std::string, rt::Ref<rt::Transform>> {
 public:
  void SetData(const std::string& key, rt::Transform* value);
};

class SkeletonSlotKVP : public SerializableDictionary<std::string, rt::Ref<rt::Transform>, SkeletonSlot> {
 public:
  // Appends a pair, making the list when there is none.
  void Add(std::shared_ptr<SkeletonSlot> slot);
  void Clear();
};

// The stored form of a SkeletonSlotKVP: its list of pairs.
struct SkeletonSlotKVPData {
  std::vector<SkeletonSlot> m_KVList;
};

class HSkeleton : public rt::ScriptBehaviour {
 public:
  // Hangs `child` on the slot named `part`; nothing when the skeleton has no such slot.
  void SetSlot(const std::string& part, rt::Transform* child, bool useLocal);
  // Re-parents `child` under `parent` (world pose kept; with `useLocal` its local values written
  // back afterwards). A null parent destroys the child's object at the end of the frame.
  static void ChangeParent(rt::Transform* child, rt::Transform* parent, bool useLocal);

  SkeletonSlotKVP m_Slot;
};
