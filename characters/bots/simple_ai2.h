#pragma once
// The live bot driver: turns a character into a bot. Every client attaches it to the same
// character, but only the host's copy thinks: once per frame, while the battle runs and the bot is
// alive, it runs the current behaviour of the bot's behaviour system. It starts and stops with the
// game manager's level events and follows host changes; offline it starts 0.1-0.3 s after it was
// attached.
#include <memory>

#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/transform.h"
#include "runtime/math/vector.h"

class AISystem;
class PlayerRootScript;

class SimpleAI2 : public rt::ScriptBehaviour {
 public:
  SimpleAI2();
  ~SimpleAI2() override;

  // Drives `player` (needs its PlayerInfo): marks it bot-driven, builds its behaviour system (in
  // Idle) and, offline, schedules the delayed start.
  void Initialize(PlayerRootScript* player);
  // true: the battle runs (thinking only on the host), asking for Idle; false: stop. Either way a
  // pending delayed start is dropped.
  void SetAIState(bool start);
  // Thinking follows the host flag while the battle runs.
  void UpdateAIState();

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  rt::Ref<PlayerRootScript> controller;
  // From a start to a stop of the battle, whatever this client's role.
  bool halfRunAI = false;
  // The bot thinks in a frame only while this is set.
  bool runAI = false;
  std::unique_ptr<AISystem> aISystem;
  rt::Coroutine delayStartHandle;

 private:
  rt::Routine DelayRun();
  uint64_t loadingToken_ = 0, startToken_ = 0, hostToken_ = 0;
};

// Keeps the practice ground's target dummy near its place: past 10 units from the middle it walks
// back until it is within 0.5 of where it started.
class JackstrawAI : public rt::ScriptBehaviour {
 public:
  void Awake() override;
  void Start() override;
  void Update() override;

  rt::Ref<PlayerRootScript> controller;
  rt::Ref<rt::Transform> torso;
  rt::Vector3 originPos;
  float minOffset = 0.5f;
  float maxOffset = 10;
  bool hasTriggerGoBack = false;
};
