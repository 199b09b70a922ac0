#pragma once
// The battle scoreboard. (This holds the name colours shared with the winner line and the head
// names; the list itself comes with the battle HUD.)
#include <string>

#include "runtime/engine/component.h"
#include "runtime/math/color.h"

class PlayerRootScript;

class UIRankList : public rt::MonoBehaviour {
 public:
  // The local player's colour, in 2v2 battles the ally or enemy colour, otherwise the others' one.
  static rt::Color GetNameTextColor(const PlayerRootScript* player);
  static inline const rt::Color NameColorTeam{36 / 255.0f, 239 / 255.0f, 1.0f, 1.0f};
  static inline const rt::Color NameColorEnemy{1.0f, 24 / 255.0f, 0.0f, 1.0f};
  // The local player's name and everybody else's.
  static inline const rt::Color NameColorSelf{71 / 255.0f, 1.0f, 52 / 255.0f, 1.0f};
  static inline const rt::Color NameColorOther{1.0f, 1.0f, 1.0f, 1.0f};
  // The same as rich-text colour values (RRGGBBAA, without '#').
  static inline const std::string NameColorSelfForRichText = "47FF34FF";
  static inline const std::string NameColorOtherForRichText = "FFFFFFFF";
};
