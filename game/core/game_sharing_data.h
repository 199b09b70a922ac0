#pragma once
// The custom-room rules shared by the battle code.
#include <cstdint>
#include <memory>

#include "foundation/core/singleton.h"

struct GamingNormalSettings {
  // How the battle ends (the result type chosen in the lobby); 2 switches the battle clock off.
  int OverCondition = 0;
  int KillGotScore = 1;
  int KingGotScore = 3;
};

struct GamingParkourSettings {
  int32_t OverTime = 0;  // seconds per round
  int32_t RoundNum = 0;
};

class GameSharingData : public Singleton<GameSharingData> {
 public:
  std::shared_ptr<GamingNormalSettings> GamingNormalSettings_;
  // Null while no custom parkour rules apply.
  std::shared_ptr<GamingParkourSettings> _GamingParkourSettings;

  // Drops both rule sets.
  void Clear() {
    GamingNormalSettings_.reset();
    _GamingParkourSettings.reset();
  }

  int KillGotScore() const { return GamingNormalSettings_ ? GamingNormalSettings_->KillGotScore : 1; }
  int KingGotScore() const { return GamingNormalSettings_ ? GamingNormalSettings_->KingGotScore : 3; }
};
