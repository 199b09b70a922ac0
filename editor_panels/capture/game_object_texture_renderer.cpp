/*
 * Turns a fixed list of map-object templates into small pictures, all in one go when the component
 * starts. For each id the template is loaded, instantiated, moved under "Root" at its own scale,
 * drawn by the camera into a new target and destroyed again before the next. The list of targets
 * is shared between instances, so a second component starting up empties what the first had
 * rendered.
 */
#include "editor_panels/capture/game_object_texture_renderer.h"

#include <string>

#include "app/resources/map_loader.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/template.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/camera.h"
#include "runtime/render/texture.h"
#include "runtime/ui/canvas.h"

RT_STATIC_RESET(GameObjectTextureRenderer, { GameObjectTextureRenderer::textures.clear(); });

RT_TYPE(RenderToTextureInfo, rt::ScriptBehaviour) { t.Field("scale", &RenderToTextureInfo::scale); }

RT_TYPE(GameObjectTextureRenderer, rt::ScriptBehaviour) {
  using G = GameObjectTextureRenderer;
  t.Field("renderer", &G::renderer);
  t.Field("img", &G::img);
  t.Field("theme", &G::theme);
  t.Field("RenderDone", &G::RenderDone);
}

void RenderToTextureInfo::ResetTransform(rt::Transform* parent) {
  rt::Transform* tr = transform();
  tr->SetParent(parent, false);
  tr->SetLocalPosition({0, 0, 0});
  tr->SetLocalRotation(rt::Quaternion::identity);
  tr->SetLocalScale(scale);
}

void GameObjectTextureRenderer::Start() {
  textures.clear();
  RenderDone = false;
  Run();
}

void GameObjectTextureRenderer::OnDestroy() {
  // Only the displays let go of their pictures; the shared list of targets is left as it is.
  for (const auto& r : img)
    if (rt::RawImage* display = r.get()) display->SetTexture(nullptr);
}

void GameObjectTextureRenderer::Run() {
  RenderDone = false;
  MapLoader* loader = MapLoader::ins();
  for (int id : kIds) {
    rt::Prefab* prefab = loader ? loader->LoadMapObjectV1(theme, std::to_string(id)) : nullptr;
    if (!prefab) {
      rt::Debug::LogError("GameObjectTextureRenderer: no template " + std::to_string(id) + " of theme " +
                          std::to_string(theme));
      return;
    }
    rt::GameObject* instance = rt::Object::Instantiate(prefab, transform(), false);
    rt::RenderTexture* target = instance ? Render(instance) : nullptr;
    // The instance has to go at once: the next one is staged at the same spot, and the two would
    // be drawn together.
    if (instance) rt::Object::DestroyImmediate(instance);
    if (!target) {
      rt::Debug::LogError("GameObjectTextureRenderer: template " + std::to_string(id) + " has no RenderToTextureInfo");
      return;
    }
    textures.emplace_back(target);
  }
  // Reached only when no id failed; after an early return the targets made so far stay in the
  // list.
  RenderDone = true;
}

rt::RenderTexture* GameObjectTextureRenderer::Render(rt::GameObject* obj) {
  auto* info = obj ? obj->GetComponent<RenderToTextureInfo>() : nullptr;
  // The check comes before the camera and target are touched, so a refusal leaves nothing to undo.
  if (!info) return nullptr;
  rt::Camera* cam = renderer.get();
  if (cam) cam->SetEnabled(true);
  info->ResetTransform(transform()->Find("Root"));
  auto* target = rt::Object::New<rt::RenderTexture>(kSize, kSize, 100, rt::RenderTextureFormat::ARGB32);
  if (cam) {
    cam->SetTargetTexture(target);
    cam->Render();
    cam->SetEnabled(false);
  }
  return target;
}
