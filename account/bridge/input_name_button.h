#pragma once
// The name input screen's nickname: at its first frame a player without a stored name gets one
// drawn from the name list (stored as "PlayerName" and saved at once); the screen's button
// (OnClickShot) draws another (stored, saved with the store's next save). The drawn name goes
// into the text input field of `nameField`.
#include <string>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class inputNameButton : public rt::ScriptBehaviour {
 public:
  // The object that carries the screen's input field for the name.
  rt::Ref<rt::GameObject> nameField;
  std::vector<std::string> nameList;

  void Awake() override;
  void Start() override;
  void OnClickShot();

 private:
  // A random name into the store and the field; false when there is none to draw.
  bool Draw();
};
