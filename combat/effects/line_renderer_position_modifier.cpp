#include "combat/effects/line_renderer_position_modifier.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/renderer.h"

namespace {
// Bit-exact: the vector's own comparison has a tolerance, and a line must follow small moves too.
bool Same(const rt::Vector3& a, const rt::Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
}  // namespace

rt::LineRenderer* LineRendererPositionModifier::Line() {
  if (!line) line = GetComponent<rt::LineRenderer>();
  return line.get();
}

void LineRendererPositionModifier::Awake() { Line(); }

void LineRendererPositionModifier::Start() { positions.resize(transforms.size()); }

void LineRendererPositionModifier::LateUpdate() {
  rt::LineRenderer* lr = Line();
  if (!lr || transforms.empty()) return;
  const int n = int(transforms.size());
  positions.resize(transforms.size());
  if (lr->positionCount() != n) lr->SetPositionCount(n);
  for (int i = 0; i < n; ++i) {
    // A point whose transform is gone keeps its last place.
    rt::Transform* t = transforms[size_t(i)].get();
    if (!t) continue;
    positions[size_t(i)] = t->position();
    // Only moved points are rewritten (most limbs of a standing fighter barely move).
    if (!Same(lr->GetPosition(i), positions[size_t(i)])) lr->SetPosition(i, positions[size_t(i)]);
  }
}

void LineRendererPositionModifier::SetColor(const rt::Color& c) {
  if (auto* lr = Line()) {
    lr->SetStartColor(c);
    lr->SetEndColor(c);
  }
}

RT_TYPE(LineRendererPositionModifier, rt::ScriptBehaviour) {
  t.Field("line", &LineRendererPositionModifier::line);
  t.Field("transforms", &LineRendererPositionModifier::transforms);
  t.Field("positions", &LineRendererPositionModifier::positions);
  t.Field("pos", &LineRendererPositionModifier::pos);
}
