#pragma once
// The battle follow camera that the game manager puts on each battle camera: it follows the local
// character's hip inside the arena's edge box (see FollowCameraBase). Spectating switches it off
// and on again; the tutorial narrows its side edges.
#include "characters/cameras/follow_camera_base.h"

class WildMileeCamera : public FollowCameraBase {
 public:
  // The level box from the game manager's edge walls; nothing without them.
  void CheckEdge() override;

  // The start wait is over.
  bool _hasWait = false;
  float m_exWaitTime = 0;

 protected:
  // At its first step the camera follows at once.
  float FirstSideMoveDelta() const override { return 5; }
  bool Waiting() override;
};
