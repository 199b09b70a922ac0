#pragma once
// Team and crown markers of a character.
#include "runtime/engine/component.h"

enum class KingType : int;

// The character's team: 0 none, 1 or 2 in the team mode.
class TeamKeeper : public rt::MonoBehaviour {
 public:
  int id = 0;
};

class TeamIcon : public rt::MonoBehaviour {};

// The crown shown over the head.
class KingHead : public rt::MonoBehaviour {
 public:
  void SetKing(KingType t) { current = int(t); }
  int current = 0;
};
