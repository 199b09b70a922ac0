#pragma once
// Builds the tutorial's bots of a step from a bot table: each appears frozen at its point, is
// armed 0.1 s later and released 0.1 s after that; when all known bots are dead the director hears
// of it.
#include <vector>

#include "foundation/config/config_tables.h"
#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"

class PlayerRootScript;

class GuideNpcMgr : public rt::ScriptBehaviour {
 public:
  enum class NpcState : int { Start = 0, Armed = 1, Live = 2, Dead = 3 };

  void CreateNpc(int npcConfigId);
  // Destroys every known bot's object and forgets them all.
  void RemoveNpc();
  void NpcDie(PlayerRootScript* controller);

  // The bots in creation order with their state and row (one entry per bot: the state and data
  // maps of one key kept together).
  struct Npc {
    rt::Ref<PlayerRootScript> controller;
    NpcState state = NpcState::Start;
    NpcData data;
  };
  std::vector<Npc> npcs;

  // The body colour of tutorial bots (145, 235, 15).
  static constexpr float kColor[4] = {0.5686275f, 0.92156863f, 0.05882353f, 1};
  static constexpr int kLayer = 21;

 private:
  Npc* Find(const PlayerRootScript* controller);
  void CreateOne(const NpcData& data);
  void ArmAll();
  void ReleaseAll();
  static rt::Routine ArmAfter(rt::Ref<GuideNpcMgr> self);
  static rt::Routine ReleaseAfter(rt::Ref<GuideNpcMgr> self);
};
