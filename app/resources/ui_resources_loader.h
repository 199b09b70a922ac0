#pragma once
// The interface loader (prefix "UI/"): panels and widgets by name, images, interface effects and
// animations. A panel or widget N is the template "<kind>/N/N.prefab" of the bundle "<kind>/N".
#include <string>

#include "foundation/resources/resource_loader_base.h"
#include "runtime/engine/fwd.h"
#include "runtime/lua/lua_ref.h"

class UIResourcesLoader : public ResourceLoaderBase {
 public:
  static UIResourcesLoader* ins() { return ins_.get(); }
  void Awake() override;
  void Destroy() override;
  std::string GetAssetPathPreName() override { return "UI/"; }
  void Unload(bool flag) override { RemoveAllAssetbundles(flag); }
  rt::Routine UnloadScene() override { return RemoveBundlesThenWaitFrame(); }

  // With `instantiate`: a new unparented copy named `name` (its components were made under the
  // copy name); otherwise the template. Null when missing.
  rt::Object* LoadPanel(const std::string& name, bool instantiate);
  rt::Object* LoadComponent(const std::string& name, bool instantiate, rt::Transform* parent, bool stayWorldPosition);
  // The widget's script object, or an invalid table without the widget or its script binding.
  rt::lua::LuaTable LoadLuaComponent(const std::string& name, bool instantiate, rt::Transform* parent,
                                     bool stayWorldPosition);
  rt::Sprite* LoadSprite(const std::string& path, const std::string& name, const std::string& ext);
  rt::Texture2D* LoadTexture2D(const std::string& path, const std::string& name, const std::string& ext);
  rt::Texture* LoadTexture(const std::string& path, const std::string& name, const std::string& ext);
  rt::GameObject* LoadEffect(const std::string& path, const std::string& name);
  rt::GameObject* LoadAnimation(const std::string& path, const std::string& name);
  // At the end of the frame.
  void DestroyPanel(rt::Object* panel);

 private:
  rt::Object* LoadNamed(const std::string& kind, const std::string& name, bool instantiate, rt::Transform* parent,
                        bool stayWorldPosition);
  static inline rt::Ref<UIResourcesLoader> ins_;
  friend struct UIResourcesLoaderReset;
};
