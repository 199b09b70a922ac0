#pragma once
// The battle interface's emoji player: one face per seat (1 to 4) that shows an emoji over a
// character's head for 3 s. Emoji are shown only while `canPlay` is true (the battle countdown
// holds them back while the names show).
#include <array>
#include <string>

#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"

namespace rt {
class GameObject;
class Transform;
}  // namespace rt

// A seat's face: the head it follows and the emoji it plays.
class EmojiPlayController : public rt::MonoBehaviour {
 public:
  void SetTarget(rt::Transform* head, const std::string& name);
  rt::Ref<rt::Transform> target;
  std::string emoji;
};

class EmojiPlay : public rt::MonoBehaviour {
 public:
  static EmojiPlay* ins() { return ins_.get(); }
  void Awake() override { ins_ = this; }
  void OnDestroy() override;

  // Shows the seat's face on `head` with the emoji `EmojiName`, hidden again after 3 s of game
  // time; a seat outside 1 to 4 logs and shows nothing.
  rt::Routine ShowEmojiPlay(int IdInRoom, rt::Transform* head, std::string EmojiName);
  void HideEmojiPlay(int IdInRoom);
  void HideAllEmojiPlay();

  bool canPlay = true;
  // The faces of seats 1 to 4 (index 0 is seat 1), from the interface template.
  std::array<rt::Ref<rt::GameObject>, 4> faces;

 private:
  rt::GameObject* Face(int seat) const;
  static inline rt::Ref<EmojiPlay> ins_;
  friend struct EmojiPlayReset;
};
