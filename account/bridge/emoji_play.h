#pragma once
// The battle interface's emoji player: one face per seat (1 to 4) that shows an emoji over a
// character's head for 3 s. Emoji are shown only while `canPlay` is true (the battle countdown
// holds them back while the names show).
#include <array>
#include <string>

#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

// A seat's face: the head it follows on the interface canvas and the emoji it plays.
class EmojiPlayController : public rt::ScriptBehaviour {
 public:
  // Follows `head`; the bubble plays its state 1 and the picture the state named `name`.
  void SetTarget(rt::Transform* head, const std::string& name);
  // While shown: over the head's point on the canvas, raised by `offsetY`.
  void Update() override;

  // The bubble and the emoji picture, each with an animator.
  rt::Ref<rt::GameObject> Background, Face;
  rt::Ref<rt::Transform> target;
  rt::Vector2 offsetY;
  std::string emoji;
};

class EmojiPlay : public rt::ScriptBehaviour {
 public:
  static EmojiPlay* ins() { return ins_.get(); }
  void Awake() override { ins_ = this; }
  void OnDestroy() override;

  // Shows the seat's face on `head` with the emoji `EmojiName`, hidden again after 3 s of game
  // time; a seat outside 1 to 4 logs and shows nothing.
  rt::Routine ShowEmojiPlay(int IdInRoom, rt::Transform* head, std::string EmojiName);
  void HideEmojiPlay(int IdInRoom);
  void HideAllEmojiPlay();

  // The head's point on the interface canvas (seen by the main camera); false without a camera,
  // a canvas or a point that converts.
  static bool HeadOnCanvas(rt::Transform* head, rt::Vector2& local);

  bool canPlay = true;
  // The faces of seats 1 to 4 (index 0 is seat 1), from the interface template.
  std::array<rt::Ref<rt::GameObject>, 4> faces;

 private:
  rt::GameObject* Face(int seat) const;
  static inline rt::Ref<EmojiPlay> ins_;
  friend struct EmojiPlayReset;
};
