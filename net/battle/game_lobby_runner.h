#pragma once
// The runner of the battle scene "GameLobby": at start it applies the quality level again, sets
// the time scale to 1 and starts the battle connection; once the match leaves its lobby state it
// removes the lobby's objects and empties the room label (once per scene).
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

namespace rt {
class Text;
}

class GameLobbyRunner : public rt::ScriptBehaviour {
 public:
  // The runner of the current battle scene (the first one; a second only logs "error ").
  static GameLobbyRunner* ins() { return ins_.get(); }

  // Objects of the lobby state, destroyed when the match starts (those still alive).
  std::vector<rt::Ref<rt::GameObject>> object_to_destory_when_start;
  // A room label, emptied when the match starts.
  rt::Ref<rt::Text> room_ingame;
  // The start-of-match tidying has run.
  bool hasDestory = false;

  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  static inline rt::Ref<GameLobbyRunner> ins_;
  friend struct GameLobbyRunnerReset;
};
