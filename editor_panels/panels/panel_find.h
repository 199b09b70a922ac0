#pragma once
// Panels find their controls by fixed child paths and bind each button to one handler; a control
// missing from the template is left unbound.
#include <string_view>

#include "runtime/engine/component.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/object.h"
#include "runtime/engine/transform.h"
#include "runtime/ui/widgets.h"

namespace PanelFind {

// The component T on the child at `path` below `owner`'s object; null when either is missing.
template <class T>
T* Get(const rt::Component* owner, std::string_view path) {
  rt::Transform* t = owner->transform()->Find(path);
  return t ? t->gameObject()->GetComponent<T>() : nullptr;
}

// The child object at `path`, or null.
inline rt::GameObject* Object(const rt::Component* owner, std::string_view path) {
  rt::Transform* t = owner->transform()->Find(path);
  return t ? t->gameObject() : nullptr;
}

// Calls `fn` on `owner` (while it lives) when `button` is clicked; nothing without a button.
template <class P>
void Bind(P* owner, rt::Button* button, void (P::*fn)()) {
  if (!button) return;
  rt::Ref<P> self(owner);
  button->onClick().AddListener([self, fn] {
    if (P* p = self.get()) (p->*fn)();
  });
}

}  // namespace PanelFind
