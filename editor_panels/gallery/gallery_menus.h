#pragma once
// The menus of the two gallery scenes and the custom-map lobby panel. The menus show the like
// count of the map played and offer next (a scene reload, throttled) and return; the lobby panel
// shows a published map's like and hate counts and takes one like or hate per showing.
#include <cstdint>
#include <memory>
#include <string>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

namespace rt {
class Text;
}
class RpcRespone;

// Scene "MapGallery".
class UIPanelGalleryMenu : public rt::ScriptBehaviour {
 public:
  static UIPanelGalleryMenu* ins() { return ins_.get(); }

  void Awake() override;
  void OnDestroy() override;
  void Sync(int64_t like);
  // Fewer than 3 s on the whole-second clock since the last accepted click (or the menu's
  // creation): a pop-up; else the pick is dropped and "MapGallery" loads for a new one.
  void OnClickNext();
  void OnClickLike() {}
  void OnClickReturn();

  rt::Ref<rt::Text> txt_like;
  // Discarded at creation.
  rt::Ref<rt::GameObject> PanelInner;
  rt::Ref<rt::GameObject> input;

  static inline int64_t last_click_time = 0;
  static inline rt::Ref<UIPanelGalleryMenu> ins_;
};

// Scene "MapMyGallery".
class UIPanelMyGalleryMenu : public rt::ScriptBehaviour {
 public:
  static UIPanelMyGalleryMenu* ins() { return ins_.get(); }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void Sync(int64_t like);
  // More than 2 s since the last accepted click (or the menu's first frame): "MapMyGallery"
  // loads with the next map; else the OK dialog.
  void OnClickNext();
  void OnClickReturn();

  rt::Ref<rt::Text> txt_like;

  static inline int64_t last_click_time = 0;
  static inline rt::Ref<UIPanelMyGalleryMenu> ins_;
};

// The lobby's panel of the current custom map.
class UIPanelLobbyCustoms : public rt::ScriptBehaviour {
 public:
  static UIPanelLobbyCustoms* ins() { return ins_.get(); }

  // Shows the panel for a map id above 0 and asks for its counts; hides it otherwise.
  static void SyncCustom(int64_t uuid);
  void Awake() override;
  void OnDestroy() override;
  void OnClickLike();
  void OnClickHate();

  rt::Ref<rt::GameObject> _child_root;
  rt::Ref<rt::Text> txt_like, txt_hate, like_plus1, hate_plus1;
  int64_t current = 0;
  int64_t current_like = 0;
  int64_t current_hate = 0;
  // A like or hate went out for the map shown (one flag for both).
  bool hasLike = false;

  static inline rt::Ref<UIPanelLobbyCustoms> ins_;

 private:
  void Hide();
  void Vote(bool like);
  void OnCounts(const std::shared_ptr<RpcRespone>& resp);
  void OnVote(bool like, const std::shared_ptr<RpcRespone>& resp);
  void ClearPlusLater();
};

// The test-play scene's menu: upload (handed to the scripts, at most once a second of game
// time), edit again, and return (the editor's settings).
class UIPanelPreviewMenu : public rt::ScriptBehaviour {
 public:
  void Start() override;
  void OnClickDone();
  void OnClickEditAgain();
  void OnClickReturn();

  rt::Ref<rt::GameObject> objUploadBtn;
  rt::Ref<rt::GameObject> objUploadBtnImage;
  // Game time of the last accepted upload click.
  float time = 0;
};
