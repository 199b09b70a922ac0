/*
 * Turns short interface names into bundle and asset paths and hands back templates, live copies,
 * images or script tables. Panels and widgets share LoadNamed, which differs between them only in
 * the folder name and the parent. The script-table form builds on the widget form, while images go
 * straight to the base loader and effects and animations to its load-and-copy helper. The type
 * registration at the end exposes these calls by name.
 */
#include "app/resources/ui_resources_loader.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/sprite.h"
#include "runtime/render/texture.h"
#include "runtime/lua/lua_variant.h"
#include "ui/lua/ui_lua_component.h"

struct UIResourcesLoaderReset {
  static void Run() { UIResourcesLoader::ins_.reset(); }
};
RT_STATIC_RESET(UIResourcesLoader, { UIResourcesLoaderReset::Run(); });

void UIResourcesLoader::Awake() { ins_ = this; }

void UIResourcesLoader::Destroy() {
  if (ins_.get() == this) ins_.reset();
  ResourceLoaderBase::Destroy();
}

rt::Object* UIResourcesLoader::LoadNamed(const std::string& kind, const std::string& name, bool instantiate,
                                         rt::Transform* parent, bool stayWorldPosition) {
  // The name is used three times over: kind "Panel" with name "Shop" gives the bundle "Panel/Shop"
  // and the asset "Panel/Shop/Shop.prefab".
  const std::string bundle = kind + "/" + name;
  rt::Prefab* prefab = Load<rt::Prefab>(bundle, bundle + "/" + name + ".prefab");
  if (!prefab) return nullptr;
  // The caller gets the template itself, not a copy, and parent and stayWorldPosition go unused.
  if (!instantiate) return prefab;
  rt::GameObject* go = rt::Object::Instantiate(prefab);
  if (!go) return nullptr;
  if (parent) go->transform()->SetParent(parent, stayWorldPosition);
  go->SetName(name);
  return go;
}

rt::Object* UIResourcesLoader::LoadPanel(const std::string& name, bool instantiate) {
  return LoadNamed("Panel", name, instantiate, nullptr, false);
}

rt::Object* UIResourcesLoader::LoadComponent(const std::string& name, bool instantiate, rt::Transform* parent,
                                             bool stayWorldPosition) {
  return LoadNamed("Component", name, instantiate, parent, stayWorldPosition);
}

rt::lua::LuaTable UIResourcesLoader::LoadLuaComponent(const std::string& name, bool instantiate, rt::Transform* parent,
                                                      bool stayWorldPosition) {
  // A missing widget and a result that is not a GameObject both become null in the cast, and both
  // end as the default-constructed table below.
  auto* go = dynamic_cast<rt::GameObject*>(LoadComponent(name, instantiate, parent, stayWorldPosition));
  UILuaComponent* widget = go ? go->GetComponent<UILuaComponent>() : nullptr;
  return widget ? widget->lua.Clone() : rt::lua::LuaTable();
}

rt::Sprite* UIResourcesLoader::LoadSprite(const std::string& path, const std::string& name, const std::string& ext) {
  // The extension is appended as given, so it must bring its own dot: "icon" and ".png" make
  // "icon.png". Unlike panels, path is the whole bundle name and is not repeated in the asset
  // name.
  return Load<rt::Sprite>(path, name + ext);
}

rt::Texture2D* UIResourcesLoader::LoadTexture2D(const std::string& path, const std::string& name,
                                                const std::string& ext) {
  return Load<rt::Texture2D>(path, name + ext);
}

rt::Texture* UIResourcesLoader::LoadTexture(const std::string& path, const std::string& name, const std::string& ext) {
  return Load<rt::Texture>(path, name + ext);
}

rt::GameObject* UIResourcesLoader::LoadEffect(const std::string& path, const std::string& name) {
  // Only the bundle gets the folder prefix: path "Common" becomes "Effects/Common", while name is
  // passed on unchanged.
  return LoadAndInstantiate("Effects/" + path, name);
}

rt::GameObject* UIResourcesLoader::LoadAnimation(const std::string& path, const std::string& name) {
  return LoadAndInstantiate("Animation/" + path, name);
}

void UIResourcesLoader::DestroyPanel(rt::Object* panel) {
  if (panel) rt::Object::Destroy(panel);
}

// The registered strings are separate from the C++ names, so renaming a method does not by itself
// change the name it is found under.
RT_TYPE(UIResourcesLoader, rt::ScriptBehaviour) {
  using L = UIResourcesLoader;
  t.StaticProperty("ins", [] { return L::ins(); });
  t.Method("Destroy", &L::Destroy);
  t.Method("DestroyPanel", &L::DestroyPanel);
  t.Method("GetAssetPathPreName", &L::GetAssetPathPreName);
  t.Method("LoadAnimation", &L::LoadAnimation);
  t.Method("LoadComponent", &L::LoadComponent);
  t.Method("LoadEffect", &L::LoadEffect);
  t.Method("LoadLuaComponent", &L::LoadLuaComponent);
  t.Method("LoadPanel", &L::LoadPanel);
  t.Method("LoadSprite", &L::LoadSprite);
  t.Method("LoadTexture", &L::LoadTexture);
  t.Method("LoadTexture2D", &L::LoadTexture2D);
  t.Method("Unload", &L::Unload);
  t.Method("UnloadScene", &L::UnloadScene);
}
