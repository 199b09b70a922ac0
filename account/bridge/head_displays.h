#pragma once
// The head icon and the head text bubble over a character.
#include <string>

#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"

class PlayerRootScript;

// The team icon and the name label over a character's head.
class HeadIcon : public rt::ScriptBehaviour {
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

class FollowHead;

// A phrase over a character's head; hidden by moving its follower out of view.
class HeadWord : public rt::ScriptBehaviour {
 public:
  void Awake() override;
  // The phrase of the session's head words `id` ("" for an unknown id), raised higher in 2v2.
  void ShowWords(const std::string& id);
  void HideWords();
  // Shows the phrase for 3 s of game time.
  rt::Routine ShowWordEnumerator(std::string id);

  rt::Ref<PlayerRootScript> player;
  rt::Ref<rt::TextMesh> myTextWord;
  rt::Ref<FollowHead> follow;
};
