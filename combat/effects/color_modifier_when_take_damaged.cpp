/*
 * Recolours renderers and particles from the character state found above them in the hierarchy.
 * The flash component caches its references in Start and waits for Arm to set Run; from then on
 * Update checks the health's hit timer and lets Paint write one colour to both sprite and line.
 * The other two components act once at start-up and do not track later colour changes.
 */
#include "combat/effects/color_modifier_when_take_damaged.h"

#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/material.h"
#include "runtime/render/particle_system.h"
#include "runtime/render/renderer.h"

void ColorModifierWhenTakeDamaged::Start() {
  StartRoutine(Arm());
  imageAttached = GetComponent<rt::SpriteRenderer>();
  info = GetComponentInParent<PlayerInfo>(true);
  health = GetComponentInParent<PlayerHealth>(true);
  imagedAttachedForSmoothRay = GetComponent<rt::LineRenderer>();
}

rt::Routine ColorModifierWhenTakeDamaged::Arm() {
  co_await rt::WaitForSeconds(0.5f);
  Run = true;
}

void ColorModifierWhenTakeDamaged::Update() {
  if (!Run) return;
  PlayerHealth* h = health.get();
  if (!h) return;
  if (h->timeFromReduceHpFormHit < 0.1f) {
    hasChange = true;
    Paint(rt::Color::red);
    return;
  }
  // hasChange makes the restore a single write, on the first frame where the timer is at 0.1 or
  // more. After that, other code can colour the renderers without being overwritten until the next
  // hit.
  if (!hasChange) return;
  hasChange = false;
  // White means no colour has been taken yet. The first restore stores myColor in spColor, so
  // later changes of myColor are ignored unless the stored value is still white.
  if (spColor == rt::Color::white) {
    if (PlayerInfo* in = info.get()) spColor = in->myColor;
  }
  Paint(spColor);
}

void ColorModifierWhenTakeDamaged::Paint(const rt::Color& c) {
  if (rt::SpriteRenderer* s = imageAttached.get()) s->SetColor(c);
  if (rt::LineRenderer* l = imagedAttachedForSmoothRay.get()) {
    l->SetStartColor(c);
    l->SetEndColor(c);
  }
}

void ColorSetting::Start() { StartRoutine(Apply()); }

rt::Routine ColorSetting::Apply() {
  co_await rt::WaitForSeconds(0.05f);
  rt::Renderer* r = GetComponent<rt::Renderer>();
  PlayerInfo* in = GetComponentInParent<PlayerInfo>(true);
  if (r && in) {
    if (rt::Material* m = r->material()) m->SetColor(in->myColor == rt::Color::white ? rt::Color::yellow : in->myColor);
  }
  // Removes this component only; the object and its renderer stay.
  rt::Object::Destroy(this);
}

void ParticleColorModifier::Start() {
  part = GetComponent<rt::ParticleSystem>();
  info = transform()->root()->GetComponent<PlayerInfo>();
  rt::ParticleSystem* ps = part.get();
  PlayerInfo* in = info.get();
  if (ps && in) ps->main.startColor = in->myEffectColor;
}

RT_TYPE(ColorModifierWhenTakeDamaged, rt::ScriptBehaviour) {
  using C = ColorModifierWhenTakeDamaged;
  t.Field("endColor", &C::endColor);
  t.Field("spColor", &C::spColor);
}
RT_TYPE(ColorSetting, rt::ScriptBehaviour) {}
RT_TYPE(ParticleColorModifier, rt::ScriptBehaviour) {}
