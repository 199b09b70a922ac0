/*
 * Resizes particle effects from a snapshot of their local scales. Awake records the snapshot, and
 * each later pass writes the recorded scale times a factor, so repeated scaling does not
 * accumulate. Particle systems added after Awake are not covered.
 */
#include "combat/effects/particle_scale.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/particle_system.h"
#include "runtime/render/screen.h"

namespace {

std::vector<ScaleData> Record(const rt::Component* root) {
  std::vector<ScaleData> out;
  for (auto* ps : root->GetComponentsInChildren<rt::ParticleSystem>(true))
    out.push_back({ps->transform(), ps->transform()->localScale()});
  return out;
}

void ScaleAll(const std::vector<ScaleData>& data, float factor) {
  for (const ScaleData& d : data) {
    if (rt::Transform* t = d.transform.get()) t->SetLocalScale(d.beginScale * factor);
  }
}

}  // namespace

void ParticleScale::Awake() { scaleDatas = Record(this); }

void ParticleScale::ScaleTo(float s) {
  // Stored as well as applied, because Start applies the field again: a factor set before Start
  // survives it.
  scale = s;
  Apply();
}

void ParticleScale::Apply() { ScaleAll(scaleDatas, scale); }

void UIParticleScale::Awake() { scaleDatas = Record(this); }

void UIParticleScale::Start() {
  const float aspect = float(rt::Screen::width()) / float(rt::Screen::height());
  // A 4:3 screen gives 1.333 / 1.775, about 0.75; an aspect of 1.775 or wider keeps the recorded
  // size.
  ScaleAll(scaleDatas, aspect < kDesignAspect ? aspect / kDesignAspect : 1.0f);
}

RT_TYPE(ParticleScale, rt::ScriptBehaviour) {
  t.Field("scale", &ParticleScale::scale);
  t.Method("ScaleTo", &ParticleScale::ScaleTo);
}
RT_TYPE(UIParticleScale, rt::ScriptBehaviour) {}
