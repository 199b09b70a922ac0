#pragma once
// The loader of visual effects (prefix "Effects/"): effect `name` of folder F is the template
// "F/name.prefab" of the bundle F. Templates are cached by folder + "/" + name; a template whose
// bundle was unloaded with its objects no longer counts and is loaded again.
#include <map>
#include <string>

#include "foundation/resources/resource_loader_base.h"

class EffectsLoader : public ResourceLoaderBase {
 public:
  static EffectsLoader* ins() { return ins_.get(); }

  void Awake() override;
  void Destroy() override;
  std::string GetAssetPathPreName() override { return "Effects/"; }
  void Unload(bool flag) override { RemoveAllAssetbundles(flag); }
  rt::Routine UnloadScene() override { return RemoveBundlesThenWaitFrame(); }

  // The template of `folder`/`name`, or null.
  rt::Prefab* LoadEffect(const std::string& folder, const std::string& name);
  // A new instance of it under `parent` (null: the scene root), keeping its world placement when
  // `world_position_stay`; null when there is no template.
  rt::GameObject* LoadEffect(const std::string& folder, const std::string& name, rt::Transform* parent,
                             bool world_position_stay);
  rt::Prefab* LoadCommon(const std::string& name) { return LoadEffect("Common", name); }
  rt::Prefab* LoadBattle(const std::string& name) { return LoadEffect("Battle", name); }
  rt::Prefab* LoadGuide(const std::string& name) { return LoadEffect("Guide", name); }
  // The battle effect's template with the assets it names loaded too: its first copy, mid-fight,
  // then loads nothing.
  void PreloadBattle(const std::string& name);
  rt::GameObject* LoadCommon(const std::string& name, rt::Transform* parent, bool world_position_stay) {
    return LoadEffect("Common", name, parent, world_position_stay);
  }
  rt::GameObject* LoadBattle(const std::string& name, rt::Transform* parent, bool world_position_stay) {
    return LoadEffect("Battle", name, parent, world_position_stay);
  }
  rt::GameObject* LoadGuide(const std::string& name, rt::Transform* parent, bool world_position_stay) {
    return LoadEffect("Guide", name, parent, world_position_stay);
  }

  // Folder + "/" + name to the template last loaded for it (null entries included).
  std::map<std::string, rt::Ref<rt::Prefab>> __cache_prototype;

 private:
  std::string key_;
  static inline rt::Ref<EffectsLoader> ins_;
  friend struct EffectsLoaderReset;
};
