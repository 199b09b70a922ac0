#pragma once
// A character's network status component: its seat in the room.
#include "runtime/engine/component.h"

class SyncablePlayer : public rt::MonoBehaviour {
 public:
  int id = 0;
};
