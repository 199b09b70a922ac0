#pragma once
// The components of type T in a subtree (as GameObject::GetComponentsInChildren lists them), in a
// list lent for the caller's loop: lists are kept between calls, one per nesting level, so code
// that walks a new copy's parts on every shot or pick-up does not allocate.
//
//   for (auto* c : rt::ComponentsInChildren<rt::Collider>(go, true)) c->SetEnabled(true);
#include <vector>

#include "runtime/engine/game_object.h"
#include "runtime/engine/nested_scratch.h"

namespace rt {

template <class T>
class ComponentsInChildren {
 public:
  ComponentsInChildren(const GameObject* go, bool includeInactive = false) : lease_(Scratch().Take()) {
    if (go) go->GetComponentsInChildren(includeInactive, *lease_);
  }
  ComponentsInChildren(const Component* c, bool includeInactive = false)
      : ComponentsInChildren(c ? c->gameObject() : nullptr, includeInactive) {}
  // Makes this type's lists now (they are made at their first use otherwise): code that first walks
  // a subtree mid-fight, on a shot or a pick-up, primes them when it is set up.
  static void Prime() { (void)Scratch(); }
  T** begin() { return lease_->data(); }
  T** end() { return lease_->data() + lease_->size(); }
  size_t size() { return lease_->size(); }

 private:
  static NestedScratch<T*>& Scratch() {
    static NestedScratch<T*> s;
    return s;
  }
  typename NestedScratch<T*>::Lease lease_;
};

}  // namespace rt
