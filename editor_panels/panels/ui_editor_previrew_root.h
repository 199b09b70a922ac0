#pragma once
// The test play's overlay: back to the editor; and the tap that puts the player's character into
// the play scene.
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/object.h"
#include "runtime/math/vector.h"

namespace rt {
class Prefab;
}

class UIEditorPrevirewRoot : public rt::ScriptBehaviour {
 public:
  // The game runs at normal speed under the overlay.
  void Start() override;
  // Loads "MapEditor", which rebuilds the map from the kept text.
  void OnClickEditAgain();
  void OnClickReturn() {}
  void OnClickDone() {}
};

class UIClickToStart : public rt::ScriptBehaviour {
 public:
  // Where the character stands; zero keeps its template's place.
  rt::Vector3 pos;
  std::vector<rt::Ref<rt::GameObject>> clickToShow;
  std::vector<rt::Ref<rt::GameObject>> clickToHide;
  rt::Ref<rt::Prefab> player;

  void Start() override;
  // Shows and hides the lists, removes this control and makes the locally controlled character.
  void OnClickStart();
};
