#pragma once
// What a character belongs to: its team (friendly fire, team score) and the crown over its head.
// Every client runs them for every character; nothing here is sent.
#include <cstdint>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

class CharacterMiscSet;
class PlayerInfo;
class PlayerRootScript;

enum class KingType : int { None0 = 0, Red1 = 1, Gold2 = 2, Purple3 = 3 };

// The character's team: 0 none, 1 or 2 in the team mode.
class TeamKeeper : public rt::ScriptBehaviour {
 public:
  // May this side damage `other`? False only for two keepers of one non-zero team.
  bool TakeDamage(const TeamKeeper* other) const;
  // `other` exists and has the same id (two team-less keepers count as one team).
  bool IsSameTeam(const TeamKeeper* other) const;
  // Team mode with a game manager, team 1 or 2: adds to that team's score.
  void AddTeamScore(int score) const;
  int32_t GetTeamScore() const;

  int32_t id = 0;
};

// Placeholder the head decoration still calls; it shows nothing.
class TeamIcon : public rt::ScriptBehaviour {
 public:
  void SetIconPosition(int, int, bool, bool) {}
  void SetTeam(int) {}
  rt::Ref<rt::GameObject> Icon;
  std::vector<rt::Ref<rt::GameObject>> headIcons;
  bool hasSet = false;
};

// The crown over the head: three resting pictures and three entrance effects (the numbers in the
// names do not follow the crown numbers: Red1 uses the 2s, Gold2 the 1s, Purple3 the 3s).
class KingHead : public rt::ScriptBehaviour {
 public:
  static constexpr float kEntranceSeconds = 3.5f;

  void Awake() override;
  // Shows a crown (a KingType as int); the same crown again does nothing.
  void SetKing(int type);
  void SetKing(KingType type) { SetKing(int(type)); }
  // Every picture and effect at the local position (0, 0.55, 0); the mode is not used.
  void SetOffset(int mode);
  void HideKing();

  rt::Ref<rt::GameObject> img_king1, img_king2, img_king3;
  rt::Ref<rt::GameObject> EffectKing1, EffectKing2, EffectKing3;
  rt::Ref<::CharacterMiscSet> CharacterMiscSet;
  rt::Ref<PlayerInfo> characterInfo;
  KingType kingType = KingType::None0;
  rt::Coroutine entranceRoutine;

 private:
  void HideAll();
  rt::Routine Entrance(int type);
};

// Placeholder the game manager still calls when one character is left standing.
class KingCarrier : public rt::ScriptBehaviour {
 public:
  static inline const rt::Vector3 NonePosition{999, 999, 999};
  void Start() override;
  void SetNewer(PlayerRootScript*, bool) {}
};

// One king count per seat 1 to 4; nothing makes such records yet.
struct KingId {
  std::vector<int32_t> ids;
};
