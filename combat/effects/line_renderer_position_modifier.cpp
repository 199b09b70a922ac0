#include "combat/effects/line_renderer_position_modifier.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/render/renderer.h"
#include "runtime/engine/type_registry.h"

namespace {
// Bit-exact: the vector's own comparison has a tolerance, and a line must follow small moves too.
bool Same(const rt::Vector3& a, const rt::Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
void Place(rt::LineRenderer* lr, int i, const rt::Vector3& p) {
  if (!Same(lr->GetPosition(i), p)) lr->SetPosition(i, p);
}
}  // namespace

rt::LineRenderer* LineRendererPositionModifier::Line() {
  if (!line_) line_ = GetComponent<rt::LineRenderer>();
  return line_.get();
}

void LineRendererPositionModifier::LateUpdate() {
  rt::LineRenderer* lr = Line();
  if (!lr || !from || !to) return;
  Place(lr, 0, from->position());
  Place(lr, 1, to->position());
}

void LineRendererPositionModifier::SetColor(const rt::Color& c) {
  if (auto* lr = Line()) {
    lr->SetStartColor(c);
    lr->SetEndColor(c);
  }
}

RT_TYPE(LineRendererPositionModifier, rt::MonoBehaviour) {
  t.Field("from", &LineRendererPositionModifier::from);
  t.Field("to", &LineRendererPositionModifier::to);
}
