/*
 * Connects a button's click to a message: Awake adds a listener that reads the target and method
 * at click time, so later changes to them still count.
 */
#include "runtime/ui/button_message.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/widgets.h"

namespace rt {

void ButtonMessage::Awake() {
  Button* button = GetComponent<Button>();
  if (!button) {
    Debug::LogError("ButtonMessage on " + gameObject()->name() + ": no button to listen to");
    return;
  }
  // The listener holds a Ref instead of `this`, so a click after this component is gone finds null
  // and does nothing.
  Ref<ButtonMessage> self(this);
  button->onClick().AddPersistentListener([self] {
    ButtonMessage* m = self.get();
    if (!m || m->method.empty()) return;
    GameObject* to = m->target ? m->target.get() : m->gameObject();
    to->SendMessage(m->method);
  });
}

}  // namespace rt

RT_TYPE(rt::ButtonMessage, rt::ScriptBehaviour) {
  t.Field("target", &rt::ButtonMessage::target);
  t.Field("method", &rt::ButtonMessage::method);
}
