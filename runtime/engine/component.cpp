/*
 * Connects components to the game object that holds them and to the engine's callbacks and
 * routines. Name, tag and message calls are handed on to that object, a behaviour's enabled flag
 * is kept here and reported to EngineCore when it changes, and routine calls go to the Routines
 * scheduler with the behaviour as owner. The registrations at the end expose part of this to
 * reflection.
 */
#include "runtime/engine/component.h"

#include "runtime/engine/coroutine.h"
#include "runtime/engine/engine.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/type_registry.h"

namespace rt {

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

// Without a game object a component answers with its own name; SetName makes the same choice, so
// reads and writes reach the same string.
const std::string& Component::name() const { return gameObject_ ? gameObject_->name() : Object::name(); }
void Component::SetName(std::string_view n) {
  if (gameObject_)
    gameObject_->SetName(n);
  else
    Object::SetName(n);
}
const std::string& Component::tag() const { return gameObject_->tag(); }
bool Component::CompareTag(std::string_view t) const { return gameObject_->CompareTag(t); }

bool Component::isActiveAndEnabled() const {
  // enabledFlag() is true unless overridden, so for a plain component the first three tests
  // decide.
  return IsAlive() && gameObject_ && gameObject_->activeInHierarchy() && enabledFlag();
}

void Component::SendMessage(std::string_view m, SendMessageOptions o) { gameObject_->SendMessage(m, o); }
void Component::SendMessage(std::string_view m, const std::string& a, SendMessageOptions o) {
  gameObject_->SendMessage(m, a, o);
}
void Component::SendMessageUpwards(std::string_view m, SendMessageOptions o) { gameObject_->SendMessageUpwards(m, o); }
void Component::SendMessageUpwards(std::string_view m, const std::string& a, SendMessageOptions o) {
  gameObject_->SendMessageUpwards(m, a, o);
}

void Behaviour::SetEnabled(bool on) {
  if (enabled_ == on) return;
  // Stored before the notification, so code that it runs already reads the new value through
  // enabledFlag().
  enabled_ = on;
  EngineCore::OnEnabledChanged(this);
}

Coroutine ScriptBehaviour::StartRoutine(Routine routine) { return Routines::Start(this, {}, std::move(routine)); }
Coroutine ScriptBehaviour::StartRoutine(std::string_view name, Routine routine) {
  return Routines::Start(this, std::string(name), std::move(routine));
}
void ScriptBehaviour::StopRoutine(const Coroutine& handle) {
  // A null handle has id 0, while started routines are numbered from 1.
  if (handle) Routines::Stop(handle.id());
}
void ScriptBehaviour::StopRoutine(std::string_view name) { Routines::StopNamed(this, name); }
void ScriptBehaviour::StopAllRoutines() { Routines::StopAll(this); }

}  // namespace rt

RT_TYPE(rt::SendMessageOptions) { RT_ENUM_VALUES(t, rt::SendMessageOptions, RequireReceiver, DontRequireReceiver); }

RT_TYPE(rt::Component, rt::Object) {
  t.NoFactory();
  t.Property("gameObject", &rt::Component::gameObject);
  t.Property("transform", &rt::Component::transform);
  t.Property("tag", &rt::Component::tag);
  t.Method("CompareTag", &rt::Component::CompareTag);
}

RT_TYPE(rt::Behaviour, rt::Component) {
  t.NoFactory();
  t.Property("enabled", &rt::Behaviour::enabled, &rt::Behaviour::SetEnabled).Serialized();
  t.Property("isActiveAndEnabled", &rt::Behaviour::isActiveAndEnabled);
}

RT_TYPE(rt::ScriptBehaviour, rt::Behaviour) {
  t.NoFactory();
  t.Method("StopAllRoutines", &rt::ScriptBehaviour::StopAllRoutines);
}
