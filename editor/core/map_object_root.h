#pragma once
// The root of the map being edited in the editor scene. For now it holds what level effects need
// of it: the live root and its store of click effects ready for reuse.
#include <memory>
#include <string>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class MapEditorStroageData;

class MapObjectRoot : public rt::ScriptBehaviour {
 public:
  // A document waiting for the next editor start-up to rebuild it, or null.
  static inline std::shared_ptr<MapEditorStroageData> data;
  // The last serialised map text; emptied by the document's clear.
  static inline std::string json;
  // The same text, kept when `json` is emptied (test play, publishing, captures read it).
  static inline std::string record_json;

  // The live root, or null.
  static MapObjectRoot* ins() { return ins_.get(); }

  void Awake() override { ins_ = this; }
  void OnDestroy() override {
    if (ins_.get() == this) ins_ = nullptr;
  }
  // Appends a (deactivated) click effect to the store for reuse.
  void RecyleClickEffect(rt::GameObject* obj);

  // Click effects ready for reuse, oldest first.
  std::vector<rt::Ref<rt::GameObject>> _cachedEffects;

 private:
  static inline rt::Ref<MapObjectRoot> ins_;
};
