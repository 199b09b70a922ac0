#include "combat/effects/line_renderer_position_modifier.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/render/renderer.h"
#include "runtime/engine/type_registry.h"

void LineRendererPositionModifier::LateUpdate() {
  auto* lr = GetComponent<rt::LineRenderer>();
  if (!lr || !from || !to) return;
  lr->SetPosition(0, from->position());
  lr->SetPosition(1, to->position());
}

void LineRendererPositionModifier::SetColor(const rt::Color& c) {
  if (auto* lr = GetComponent<rt::LineRenderer>()) {
    lr->SetStartColor(c);
    lr->SetEndColor(c);
  }
}

RT_TYPE(LineRendererPositionModifier, rt::MonoBehaviour) {
  t.Field("from", &LineRendererPositionModifier::from);
  t.Field("to", &LineRendererPositionModifier::to);
}
