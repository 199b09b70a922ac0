#pragma once
// Small animation helpers: a queue of animator states played one per frame (so that a state can
// be restarted by queueing another before it), and the relay of animation events to the scripts.
#include <deque>
#include <string>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class AnimatorQueue : public rt::ScriptBehaviour {
 public:
  void Awake() override;
  void Update() override;
  // Queues a state; the oldest name is dropped when `queueSize` are already waiting. Nothing
  // without an animator or for an empty name.
  void Play(const std::string& aniName);

  std::deque<std::string> queue;
  // The first animator on the object or its children.
  rt::Ref<rt::Animator> ani;
  int queueSize = 2;
};

// Placed where animations raise events: tells the scripts ("ANIM_NOTIFY" with the event's name).
class AnimHelper : public rt::ScriptBehaviour {
 public:
  void AniEnd(const std::string& functionName);
};
