/*
 * Reparents a widget between the parent it had at Awake and a shared drawing node; Batch stores
 * that node, and until then ReBatch does nothing.
 */
#include "ui/widgets/ui_batch.h"

#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"

void UIBatch::Awake() { origned_parent = transform()->parent(); }

void UIBatch::Batch(rt::Transform* parent) {
  batch_parent = parent;
  transform()->SetParent(parent, true);
}

void UIBatch::DeBatch() { transform()->SetParent(origned_parent.get(), true); }

void UIBatch::ReBatch() {
  rt::Transform* node = batch_parent.get();
  if (!node) return;
  // Passing false keeps the local position, so an item displaced while batched returns to its own
  // place before the second move freezes its world position.
  transform()->SetParent(origned_parent.get(), false);
  transform()->SetParent(node, true);
}

RT_TYPE(UIBatch::Type) { RT_ENUM_VALUES(t, UIBatch::Type, ListView, None); }
RT_TYPE(UIBatch, rt::ScriptBehaviour) {
  t.Field("BatchTag", &UIBatch::BatchTag);
  t.Field("type", &UIBatch::type);
  t.Field("Sort", &UIBatch::Sort);
}
RT_TYPE(UIBatchContentTag, rt::ScriptBehaviour) {}
RT_TYPE(BatchRoot, rt::ScriptBehaviour) {}
RT_TYPE(BatchNode, rt::ScriptBehaviour) { t.Field("BatchTag", &BatchNode::BatchTag); }
