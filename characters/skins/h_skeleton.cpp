/*
 * Finds a slot by part name and moves an outfit object under its transform, keeping either the
 * object's world pose or its local one.
 */
#include "characters/skins/h_skeleton.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"

void SkeletonSlot::SetData(const std::string& key, rt::Transform* value) {
  m_Key = key;
  m_Value = value;
}

void SkeletonSlotKVP::Add(std::shared_ptr<SkeletonSlot> slot) {
  if (!m_KVList) m_KVList = std::make_shared<std::vector<std::shared_ptr<SkeletonSlot>>>();
  m_KVList->push_back(std::move(slot));
}

void SkeletonSlotKVP::Clear() {
  if (m_KVList) m_KVList->clear();
}

void HSkeleton::SetSlot(const std::string& part, rt::Transform* child, bool useLocal) {
  // Slots are looked up in the list itself: the lookup map is built once and would miss later pairs.
  if (!m_Slot.m_KVList) return;
  for (const auto& kvp : *m_Slot.m_KVList)
    if (kvp && kvp->m_Key == part) {
      // The first match wins. A slot whose transform is null makes ChangeParent destroy the child,
      // unlike a missing slot, which leaves it alone.
      ChangeParent(child, kvp->m_Value.get(), useLocal);
      return;
    }
}

void HSkeleton::ChangeParent(rt::Transform* child, rt::Transform* parent, bool useLocal) {
  if (!rt::IsAlive(child)) return;
  if (!rt::IsAlive(parent)) {
    rt::Object::Destroy(child->gameObject());
    // As Destroy is delayed, the child is detached here so that it leaves its old parent at once.
    child->SetParent(nullptr);
    return;
  }
  // Read before SetParent, which rewrites the local values to hold the world pose.
  const rt::Vector3 position = child->localPosition(), scale = child->localScale();
  const rt::Quaternion rotation = child->localRotation();
  child->SetParent(parent, true);
  if (!useLocal) return;
  child->SetLocalPosition(position);
  child->SetLocalRotation(rotation);
  child->SetLocalScale(scale);
}
