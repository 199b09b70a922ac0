#pragma once
// Hit points and death of a character: the timers the body systems advance.
#include "runtime/engine/component.h"

class PlayerHealth : public rt::MonoBehaviour {
 public:
  float timeFromReduceHpFormHit = 0;
  float timeFromAwake = 0;
  float timeForDeath = 0;
};
