#pragma once
// The loader of map pieces: templates by component id (the component table names each one) from
// the bundle "Prefabs", and the old documents' templates by theme and name.
#include <string>

#include "foundation/resources/resource_loader_base.h"
#include "runtime/engine/fwd.h"

class MapLoader : public ResourceLoaderBase {
 public:
  static MapLoader* ins() { return ins_.get(); }
  void Awake() override;
  void Destroy() override;
  void Unload(bool flag) override { RemoveAllAssetbundles(flag); }
  rt::Routine UnloadScene() override { return RemoveBundlesThenWaitFrame(); }

  // "Prefabs/MapObject/" + the table row's prefab_name + ".prefab"; null (with a line) for an id
  // without a row or a missing template.
  rt::Prefab* LoadMapObjectById(int id);
  // "Prefabs/MapObject/" + theme + "/" + id + ".prefab"; always null for themes 1 to 3 and 8.
  rt::Prefab* LoadMapObjectV1(int theme, const std::string& id);
  // The theme's background picture "Image/theme_bg/" + theme + ".jpg" of the bundle "Image";
  // null for themes 1 to 3 and 8 and when missing.
  rt::Texture2D* LoadEdotorImageThemeBgV1(int theme);
  // The theme's background effect "Prefabs/MapBackgroundEffect/" + theme + "/MapBg_Effects_" +
  // theme + ".prefab"; null for themes 1 to 3 and 8 and when missing.
  rt::Prefab* LoadBgEffectV1(int theme);
  // Editor templates: "Prefabs/Editor/" + theme + "/" + id + ".prefab" (null for themes 1 to 3
  // and 8), and by a name below "Prefabs/Editor/".
  rt::Prefab* LoadEditorV1(int theme, const std::string& id);
  rt::Prefab* LoadEditorV1(const std::string& name);
  // "Prefabs/MapObject/" + name + ".prefab".
  rt::Prefab* LoadMapObjectV1(const std::string& name);
  // Pictures of the bundle "Image": the theme's "Image/theme/" + theme + ".jpg" and its pieces'
  // "Image/" + theme + "/" + id + ".png" (null for themes 1 to 3 and 8), a weapon's
  // "Image/weapon/" + id + ".png" for any id.
  rt::Texture2D* LoadEdotorImageThemeV1(int theme);
  rt::Texture2D* LoadEdotorImageV1(int theme, const std::string& id);
  rt::Texture2D* LoadEdotorImageWeaponV1(const std::string& id);
  // By component id through the component table's row (its icon, its prefab_name); null, not
  // logged, for an id without a row.
  rt::Texture2D* LoadEdotorImageById(int id);
  rt::Prefab* LoadEditorById(int id);

 private:
  static inline rt::Ref<MapLoader> ins_;
  friend struct MapLoaderReset;
};
