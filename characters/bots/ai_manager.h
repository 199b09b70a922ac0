#pragma once
// Bots' emoji: per bot the next emoji to show and when. The triggers are static and act through
// the instance, made on first use on the game manager's object. While a match runs, due emoji go
// out one at a time, at most one per second of real time; only the host sends them (the facade
// shows them here and tells the room), other clients use them up unseen.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/config/config_tables.h"
#include "runtime/engine/component.h"

class PlayerRootScript;

namespace Client::AI {

class AIManager : public rt::ScriptBehaviour {
 public:
  struct RobotFacial {
    RobotFacial(int64_t uid, std::string facial, float delay);
    int64_t luuid = 0;
    std::string facialId;
    // Real time from which it is due.
    float sendTime = 0;
    bool winOrLoseType = false;
  };

  // The instance; made on the game manager's object when there is none. Null outside a battle.
  static AIManager* Instance();
  static AIManager* ins() { return ins_.get(); }
  // The bot idled: maybe an emoji at once.
  static void IdleTimeOut(int64_t uid);
  // A kill inside one team / by an enemy: the bots involved react 2 s later.
  static void DeadBecauseOfMember(PlayerRootScript* deader, PlayerRootScript* attacker);
  static void DeadBecauseOfEnemy(PlayerRootScript* deader, PlayerRootScript* attacker);
  // Team `winTeamId` won the level: pending emoji are dropped, one bot of each side reacts.
  static void Win(int winTeamId);
  // A free-for-all level ended; `winnerUUID` is the winning bot's account id, else 0. Reseeds the
  // shared random generator with it.
  static void Team1RoundOver(int64_t winnerUUID);
  // Sends one emoji now (host only, while a match runs); the frame loop sends the due ones.
  void SendFacial(int64_t uuid, const std::string& facial_ani);
  void Update() override;

  // Draws an emoji of `condition` for bot `uid`, due after `delay` seconds, replacing what was
  // pending for it; nothing when the condition has no list or the draw is "0" or empty.
  void Enqueue(int64_t uid, EFacialCondition condition, float delay);

  void Awake() override;
  void OnDestroy() override;

  // Pending emoji by bot, in the order the bots were first added; null once sent.
  std::vector<std::pair<int64_t, std::shared_ptr<RobotFacial>>> robotFacials;
  // The emoji lists of the behaviour table "1".
  std::map<EFacialCondition, std::vector<std::string>> facialConfig;
  float lastSendTime = 0;
  float sendInterval = 1;

 private:
  static inline rt::Ref<AIManager> ins_;
  friend struct AIManagerReset;
};

}  // namespace Client::AI
