#pragma once
// The head icon and the head text bubble over a character.
#include "runtime/engine/component.h"

namespace rt {
class GameObject;
class SpriteRenderer;
class TextMesh;
}  // namespace rt
class PlayerRootScript;

// The team icon and the name label over a character's head.
class HeadIcon : public rt::MonoBehaviour {
 public:
  void Awake() override;
  // Re-reads "NameMode"; in a battle with mode 1 the name shows.
  void InitStatus();
  // The team icon of the character's head type; in mode 1 the label shows (hidden for an empty name).
  void ShowName();

  // The holder of the name label.
  rt::Ref<rt::GameObject> nameobject;
  rt::Ref<PlayerRootScript> player;
  rt::Ref<rt::TextMesh> myTextName;
  // The team icon.
  rt::Ref<rt::SpriteRenderer> HeadSprite;
  int mode = 0;
};

class HeadWord : public rt::MonoBehaviour {};
