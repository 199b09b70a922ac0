/*
 * Runs two kinds of driver. SimpleAI2 is switched by battle events: they set halfRunAI (battle
 * running) and runAI (this client thinks), and Update forwards a frame to the current behaviour
 * when runAI is set and the character is alive. JackstrawAI needs no events and steers its
 * character back by comparing the torso's z with the position stored in Start.
 */
#include "characters/bots/simple_ai2.h"

#include <cmath>

#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/bots/aai_behavior.h"
#include "characters/bots/ai_system.h"
#include "characters/combat/player_info.h"
#include "game/core/game_mgr.h"
#include "net/battle/battle_server.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/random.h"

// Constructor and destructor are defined here, where ai_system.h is included, because unique_ptr
// needs the complete AISystem to delete it.
SimpleAI2::SimpleAI2() = default;
SimpleAI2::~SimpleAI2() = default;

void SimpleAI2::Awake() {
  // The handlers hold a Ref and test it on each call, so an event arriving after the component is
  // gone does nothing.
  rt::Ref<SimpleAI2> self(this);
  auto setState = [self](bool start) {
    if (SimpleAI2* d = self.get()) d->SetAIState(start);
  };
  loadingToken_ = GameMgr::BattleLoadingFinishEvent.Add(setState);
  startToken_ = GameMgr::GameHasStartEvent.Add(setState);
  hostToken_ = BattleServer::HostChangeEvent.Add([self] {
    if (SimpleAI2* d = self.get()) d->UpdateAIState();
  });
}

void SimpleAI2::OnDestroy() {
  GameMgr::BattleLoadingFinishEvent.Remove(loadingToken_);
  GameMgr::GameHasStartEvent.Remove(startToken_);
  BattleServer::HostChangeEvent.Remove(hostToken_);
  if (aISystem) aISystem->Dispose();
  aISystem.reset();
  controller.reset();
}

void SimpleAI2::Initialize(PlayerRootScript* player) {
  controller = player;
  if (!player) return;
  player->IsAI = true;
  aISystem = AISystem::Create(player);
  if (!BattleServer::IsNetwork()) delayStartHandle = StartRoutine(DelayRun());
}

rt::Routine SimpleAI2::DelayRun() {
  // Game time: the wait stretches with the time scale.
  co_await rt::WaitForSeconds(rt::Random::Range(0.1f, 0.3f));
  runAI = true;
  // Cleared so that SetAIState does not try to stop a routine that has already run out.
  delayStartHandle = {};
}

void SimpleAI2::SetAIState(bool start) {
  // Without this, a delayed start still waiting would set runAI again after a stop.
  if (delayStartHandle) {
    StopRoutine(delayStartHandle);
    delayStartHandle = {};
  }
  if (start) {
    halfRunAI = true;
    runAI = BattleServer::IsHost();
    if (aISystem) aISystem->SwitchState(EBehavior::Idle, false);
  } else {
    halfRunAI = false;
    runAI = false;
  }
}

// A non-host in a running battle has halfRunAI true and runAI false; on becoming host it starts
// thinking here without a new start event.
void SimpleAI2::UpdateAIState() { runAI = halfRunAI && BattleServer::IsHost(); }

void SimpleAI2::Update() {
  if (!runAI || !aISystem) return;
  PlayerRootScript* p = controller.get();
  if (!p || !p->info || p->info->isNotAlive) return;
  if (AAIBehavior* b = aISystem->CurrentBehavior()) b->OnUpdate();
}

void JackstrawAI::Awake() {
  controller = GetComponent<PlayerRootScript>();
  if (auto* t = GetComponentInChildren<TagPlayerTorso>(true)) torso = t->transform();
}

void JackstrawAI::Start() {
  if (rt::Transform* t = torso.get()) originPos = t->position();
}

void JackstrawAI::Update() {
  PlayerRootScript* p = controller.get();
  rt::Transform* t = torso.get();
  if (!p || !t) return;
  const float z = t->position().z;
  if (!hasTriggerGoBack) {
    // Measured from world z 0, while the way back is measured from originPos. With the defaults, z
    // = 10.2 sets the flag, walking begins on the next Update and ends within 0.5 of the start.
    if (std::fabs(z) > maxOffset) hasTriggerGoBack = true;
    return;
  }
  if (std::fabs(originPos.z - z) <= minOffset) {
    hasTriggerGoBack = false;
    return;
  }
  if (z > originPos.z)
    p->Right();
  else
    p->Left();
}

RT_TYPE(SimpleAI2, rt::ScriptBehaviour) {}
RT_TYPE(JackstrawAI, rt::ScriptBehaviour) {
  t.Field("minOffset", &JackstrawAI::minOffset);
  t.Field("maxOffset", &JackstrawAI::maxOffset);
}
