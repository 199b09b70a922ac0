#pragma once
// The custom-room rules shared by the battle code: a free-for-all rule set or a parkour rule set,
// at most one at a time. The kill credit, the king bonus, the parkour revive and the race read them
// and fall back to fixed defaults while none is set.
#include <cstdint>
#include <memory>

#include "foundation/core/singleton.h"

// Which map pools a custom room plays (bit flags).
enum class GamingMapPackage : int32_t { None = 0, Official = 1, GeneralPlayer = 2, MyMap = 4, OneRoomOthers = 8 };

// The two package operations both rule sets offer, over their `Map` bits.
template <class Self>
struct GamingMapPackageBits {
  void SetHasMapPackage(GamingMapPackage flag) { SetHasMapPackage(int32_t(flag)); }
  void SetHasMapPackage(int32_t flag) { static_cast<Self*>(this)->Map |= flag; }
  // True when any bit of `flag` is set.
  bool HasMapPackage(GamingMapPackage flag) const { return HasMapPackage(int32_t(flag)); }
  bool HasMapPackage(int32_t flag) const { return (static_cast<const Self*>(this)->Map & flag) != 0; }
};

struct GamingNormalSettings : GamingMapPackageBits<GamingNormalSettings> {
  // GamingMapPackage bits.
  int32_t Map = 0;
  // How the battle ends (the result type chosen in the lobby); 2 switches the battle clock off.
  int32_t OverCondition = 0;
  // The end value of that condition.
  int32_t OverValue = 0;
  // Points for a credited kill.
  int32_t KillGotScore = 1;
  // Points for the king of a level.
  int32_t KingGotScore = 3;
  // The room accepts further players.
  bool RoomOpen = false;
};

struct GamingParkourSettings : GamingMapPackageBits<GamingParkourSettings> {
  int32_t Map = int32_t(GamingMapPackage::Official);
  // Seconds per round (replaces the default round limit).
  int32_t OverTime = 0;
  // Checkpoints are used; false: revived racers restart at the level start.
  bool EnableRevivePoint = true;
  // Seconds a dead racer waits before reviving.
  int32_t ReviveTime = 0;
  bool RoomOpen = false;
  // Rounds of the battle (replaces the default round count).
  int32_t RoundNum = 5;
};

class GameSharingData : public Singleton<GameSharingData> {
 public:
  // Null while no custom parkour rules apply.
  std::shared_ptr<GamingParkourSettings> _GamingParkourSettings;
  // Null while no custom free-for-all rules apply.
  std::shared_ptr<GamingNormalSettings> _GamingNormalSettings;

  // Storing one rule set drops the other.
  void SetNormal(std::shared_ptr<GamingNormalSettings> rules) {
    _GamingNormalSettings = std::move(rules);
    _GamingParkourSettings.reset();
  }
  void SetParkour(std::shared_ptr<GamingParkourSettings> rules) {
    _GamingParkourSettings = std::move(rules);
    _GamingNormalSettings.reset();
  }
  // Drops both rule sets.
  void Clear() {
    _GamingNormalSettings.reset();
    _GamingParkourSettings.reset();
  }

  int KillGotScore() const { return _GamingNormalSettings ? _GamingNormalSettings->KillGotScore : 1; }
  int KingGotScore() const { return _GamingNormalSettings ? _GamingNormalSettings->KingGotScore : 3; }
  // Seconds a dead racer waits: the parkour rules' time, else 1.
  int ReviveTime() const { return _GamingParkourSettings ? _GamingParkourSettings->ReviveTime : 1; }
  // Checkpoints count unless parkour rules switch them off.
  bool RevivePointsEnabled() const { return !_GamingParkourSettings || _GamingParkourSettings->EnableRevivePoint; }
};
