#pragma once
// The editor hub ("MapEditorEntry"): the player's character walks about under the local controls,
// and walking into one of three pads holds the character there, shows the pad's ring and plays its
// animation, then loads the pad's scene: the theme choice, the gallery or the own maps.
#include <string>

#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"

class GameMapEditorEntry : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::Animator> ani_join_room;
  rt::Ref<rt::Animator> ani_create_room;
  rt::Ref<rt::Animator> ani_random_join_room;
  rt::Ref<rt::GameObject> cricle_join_room;
  rt::Ref<rt::GameObject> cricle_random;
  rt::Ref<rt::GameObject> cricle_create;
  // The character shown in the hub; none: no character.
  rt::Ref<rt::Prefab> player;
  float time = 0;
  // A pad was chosen: later choices are ignored.
  bool Lock = false;
  // The character the hub made, when it made one.
  rt::Ref<rt::GameObject> character;

  static GameMapEditorEntry* ins() { return ins_.get(); }
  void Awake() override { ins_ = this; }
  void Start() override;
  void OnDestroy() override {
    if (ins_.get() == this) ins_ = nullptr;
  }

  void HideAllCricle();
  void CreateRoom() { Choose(cricle_create, ani_create_room, "MapEditorSelectTheme"); }
  void JoinRoom() { Choose(cricle_join_room, ani_join_room, "MapGallery"); }
  void RandomJoinRoom() { Choose(cricle_random, ani_random_join_room, "MapMyGallery"); }
  rt::Routine WaitForTimeLoadingScene(std::string mapName);
  rt::Routine Runner();

 private:
  void Choose(const rt::Ref<rt::GameObject>& ring, const rt::Ref<rt::Animator>& ani, const char* scene);
  rt::Routine Pad(rt::Ref<rt::GameObject> ring, rt::Ref<rt::Animator> ani, std::string scene);
  friend struct GameMapEditorEntryReset;
  static inline rt::Ref<GameMapEditorEntry> ins_;
};

// A pad: the first character body to touch it is held there and the pad's tag chooses the action.
class GameMapEditorEntryTicker : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::Animator> animation;
  bool hasCollision = false;

  void OnCollisionEnter(const rt::Collision& c) override;
  void OnTriggerEnter(rt::Collider* other) override;
  // `startRig` holds `endRig` rigidly.
  static void BindJoint(rt::Rigidbody* startRig, rt::Rigidbody* endRig);
  void WaitForTimeAndReq(const std::string& tag);

 private:
  void Touched(rt::Collider* other);
};

// A button of the hub may jump straight into the editor.
class GameMapEditorEntryRunner : public rt::ScriptBehaviour {
 public:
  void OnGoToMapEditor();
};
