#pragma once
// The menu scene's switch for scene changes: while the scripts change scenes it hides the lobby's
// sign posts and turns most portals off; destroyed with its scene, it turns them on again for
// the next visit.
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class HideChangeSceneObject : public rt::ScriptBehaviour {
 public:
  static HideChangeSceneObject* ins() { return ins_.get(); }

  // The lobby's sign posts (a scene setting).
  std::vector<rt::Ref<rt::GameObject>> SignPosts;
  // The visibility last given to the sign posts.
  bool isSignPostVisible = true;

  // Hides every sign post and switches off the map editor, mode selection, local game and hero
  // path portals (the room portal stays on).
  void HideAllThing();
  // Changes nothing: the portals come back when this component goes, the sign posts only through
  // SetSignPostVisible.
  void ShowAllThing() {}
  void SetSignPostVisible(bool isVisible);

  void Awake() override { ins_ = this; }
  void OnDestroy() override;

 private:
  void ShowSignPosts(bool visible);
  static inline rt::Ref<HideChangeSceneObject> ins_;
  friend struct HideChangeSceneObjectReset;
};
