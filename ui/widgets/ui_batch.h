#pragma once
// A part of a list item or widget that is drawn together with the other parts of its tag: the
// panel moves it under the tag's shared node and back.
#include <string>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class UIBatch : public rt::ScriptBehaviour {
 public:
  enum class Type { ListView = 0, None = 1 };

  std::string BatchTag;
  Type type = Type::ListView;
  // Drawing rank of the tag's node (lower first).
  int32_t Sort = 0;
  rt::Ref<rt::Transform> origned_parent;
  rt::Ref<rt::Transform> batch_parent;

  void Awake() override;
  // Under `parent`, keeping the world position.
  void Batch(rt::Transform* parent);
  // Back under the first parent, keeping the world position.
  void DeBatch();
  // Under the first parent at the local position, then under the node keeping that place.
  void ReBatch();
  static bool SortLess(const UIBatch* a, const UIBatch* b) { return a->Sort < b->Sort; }
};

// Marks the content object of a list view.
class UIBatchContentTag : public rt::ScriptBehaviour {};

// Marks a panel's "BatchRoot" node, under which the tag nodes hang.
class BatchRoot : public rt::ScriptBehaviour {};

// Marks one tag's node "Batch_" + tag.
class BatchNode : public rt::ScriptBehaviour {
 public:
  std::string BatchTag;
};
