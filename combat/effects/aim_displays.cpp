#include "combat/effects/aim_displays.h"

#include "app/scene/destroy_when_scene_changed.h"
#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/skins/character_looks.h"
#include "combat/effects/destroy_after_time.h"
#include "combat/effects/fade_out_sprite_renderer.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/renderer.h"

RT_TYPE(PlayerRendererTrailer, rt::ScriptBehaviour) {
  t.Field("distanceMutliplier", &PlayerRendererTrailer::distanceMutliplier);
}
RT_TYPE(ThrowAimer, rt::ScriptBehaviour) {}
RT_TYPE(WeaponAimer, rt::ScriptBehaviour) {}

void WeaponAimer::Awake() {
  sp = GetComponent<rt::SpriteRenderer>();
  if (rt::SpriteRenderer* s = sp.get()) s->SetEnabled(false);
}

void ThrowAimer::Awake() { sp = GetComponentInChildren<rt::SpriteRenderer>(true); }

void ThrowAimer::SetColor(const rt::Color& c) {
  if (rt::SpriteRenderer* s = sp.get()) s->SetColor(c);
}

void PlayerRendererTrailer::Start() {
  tagPlayerAim = transform()->root()->GetComponentInChildren<TagPlayerAim>(true);
}

void PlayerRendererTrailer::Trail(PlayerRootScript* controller, bool lineVisible) {
  TagPlayerAim* aim = tagPlayerAim.get();
  if (!controller || !aim) return;
  const rt::Vector3 offset = aim->transform()->forward() * distanceMutliplier;
  for (auto* body : controller->GetComponentsInChildren<rt::Rigidbody>(true)) body->MovePosition(body->position() + offset);
  if (!lineVisible) return;
  if (rt::Transform* lines = controller->transform()->Find("LineRenderers")) LeaveRenderer(lines->gameObject());
}

rt::GameObject* PlayerRendererTrailer::LeaveRenderer(rt::GameObject* obj) {
  if (!obj) return nullptr;
  auto* marker = obj->transform()->root()->GetComponentInChildren<TagPlayerRenderers>(true);
  if (!marker) return nullptr;
  rt::Transform* from = marker->transform();
  auto* copy = rt::Object::Instantiate<rt::GameObject>(marker->gameObject(), from->position(), from->rotation(), nullptr);
  if (!copy) return nullptr;
  if (auto* head = copy->GetComponentInChildren<PlayerHeadVisual>(true)) {
    if (auto* sprite = head->GetComponent<rt::SpriteRenderer>()) sprite->SetEnabled(true);
  }
  // The copy only shows: no script of it runs.
  for (auto* b : copy->GetComponentsInChildren<rt::ScriptBehaviour>(false)) b->SetEnabled(false);
  for (auto* line : copy->GetComponentsInChildren<rt::LineRenderer>(false)) {
    line->SetEnabled(true);
    line->gameObject()->AddComponent<FadeOutSpriteRenderer>();
  }
  for (auto* sprite : copy->GetComponentsInChildren<rt::SpriteRenderer>(true)) {
    if (!sprite->GetComponent<FadeOutSpriteRenderer>()) sprite->gameObject()->AddComponent<FadeOutSpriteRenderer>();
  }
  DestroyAfterTime::Set(copy, 0.5f);
  copy->AddComponent<DestroyWhenSceneChanged>();
  return copy;
}
