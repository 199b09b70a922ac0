#pragma once
// UI objects built in code: rectangles under a parent, with a few common settings.
#include "runtime/engine/rt_engine.h"
#include "runtime/ui/rect_transform.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace uitest {

inline rt::RectTransform* MakeRect(const char* name, rt::Transform* parent, rt::Vector2 size = {100, 100}) {
  rt::GameObject* go = parent ? rt::GameObject::Create(name, parent) : rt::GameObject::Create(name);
  auto* r = go->AddComponent<rt::RectTransform>();
  r->SetSizeDelta(size);
  return r;
}

inline bool Near(rt::Vector2 a, rt::Vector2 b, float eps = 1e-3f) {
  return std::abs(a.x - b.x) < eps && std::abs(a.y - b.y) < eps;
}
inline bool Near(const rt::Rect& a, const rt::Rect& b, float eps = 1e-3f) {
  return Near(a.position(), b.position(), eps) && Near(a.size(), b.size(), eps);
}

}  // namespace uitest
