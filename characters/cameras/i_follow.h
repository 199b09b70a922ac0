#pragma once
#include "runtime/engine/fwd.h"
// The interface of a mode camera component (parkour follow, wild-melee): the game manager keeps
// the attached ones and removes one by destroying its `Attach` component.

class PlayerRootScript;
class TagPlayerHip;

enum class IFollowEdgeEnum : int { Left = 0, Right = 1, Up = 2, Down = 3 };

class IFollow {
 public:
  virtual ~IFollow() = default;
  // The component itself.
  virtual rt::ScriptBehaviour* Attach() = 0;
  // The camera it drives.
  virtual rt::Camera* Camera() = 0;
  // The body part to follow; null asks the camera to find a character itself.
  virtual void SetHip(TagPlayerHip* hip) = 0;
  // The character whose facing and step state it reads.
  virtual void SetController(PlayerRootScript* controller) = 0;
  // Re-reads the level's edge box.
  virtual void CheckEdge() = 0;
  virtual void SetEdge(IFollowEdgeEnum edge, float value) = 0;
  virtual void SetEnable(bool isEnable) = 0;
};
