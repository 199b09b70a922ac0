/*
 * Keeps a particle effect sorted between its panel and the nodes above it. Start enters it in the
 * UI manager's table under its object's instance id and sorts it once; OnDestroy takes the entry
 * out. RefreshSortingOrder derives each order from the canvas found above the effect.
 */
#include "combat/effects/ui_particle_helper.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/particle_system.h"
#include "runtime/ui/canvas.h"
#include "ui/core/ui_mgr.h"
#include "ui/widgets/ui_marker.h"

void UIParticleHelper::Start() {
  if (UIMgr* ui = UIMgr::ins()) ui->particleDict[gameObject()->GetInstanceID()] = this;
  RefreshSortingOrder();
}

void UIParticleHelper::OnDestroy() {
  if (UIMgr* ui = UIMgr::ins()) ui->particleDict.erase(gameObject()->GetInstanceID());
}

void UIParticleHelper::RefreshSortingOrder() {
  rt::Transform* parent = transform()->parent();
  // The search starts at the parent, so a canvas on this object itself is not taken for the
  // panel's.
  rt::Canvas* canvas = parent ? parent->GetComponentInParent<rt::Canvas>(true) : nullptr;
  auto* particles = gameObject()->GetComponent<rt::ParticleSystem>();
  auto* renderer = gameObject()->GetComponent<rt::ParticleSystemRenderer>();
  if (!canvas || !particles || !renderer) return;
  // A canvas at 10 puts the particles at 11 and the marked nodes at 12.
  const int order = canvas->sortingOrder();
  renderer->SetSortingOrder(order + 1);
  for (const auto& nodeRef : upperCanvasNodes) {
    UICanvasHelper* node = nodeRef.get();
    if (!node) continue;
    auto* upper = node->gameObject()->GetComponent<rt::Canvas>();
    if (!upper) {
      upper = node->gameObject()->AddComponent<rt::Canvas>();
      upper->SetOverrideSorting(true);
      upper->SetSortingLayerID(0);
    }
    upper->SetSortingOrder(order + 2);
  }
}

RT_TYPE(UIParticleHelper, rt::ScriptBehaviour) { t.Field("upperCanvasNodes", &UIParticleHelper::upperCanvasNodes); }
