/*
 * Handles clicks and count labels for four menu panels. Three of them publish themselves through a
 * static `ins_` in Awake and withdraw it in OnDestroy, so callers reach the instance that woke
 * last. The two gallery menus throttle clicks and load scenes. The lobby panel works through the
 * map service: SyncCustom requests a map's counts, OnCounts stores the reply, and Vote and OnVote
 * add the player's vote on top. The preview menu forwards upload and return to the scripts.
 */
#include "editor_panels/gallery/gallery_menus.h"

#include "app/scene/scene_mgr.h"
#include "editor/core/map_editor_utils.h"
#include "editor_panels/gallery/map_gallery_runner.h"
#include "editor_panels/gallery/map_service.h"
#include "foundation/containers/hash_table.h"
#include "foundation/containers/json.h"
#include "foundation/core/events.h"
#include "foundation/util/utils.h"
#include "net/rpc/rpc_respone.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/canvas.h"
#include "ui/core/ui_pop_msg.h"
#include "ui/lua/lua_mgr.h"
#include "ui/widgets/ui_common_dialog.h"

// These statics outlive any single panel, so they are put back to their initial values here rather
// than in an OnDestroy.
RT_STATIC_RESET(GalleryMenus, {
  UIPanelGalleryMenu::ins_.reset();
  UIPanelGalleryMenu::last_click_time = 0;
  UIPanelMyGalleryMenu::ins_.reset();
  UIPanelMyGalleryMenu::last_click_time = 0;
  UIPanelLobbyCustoms::ins_.reset();
});

// The registered names are plain strings, separate from the C++ identifiers: renaming a member
// does not rename its entry. No code below assigns the label references, so every use allows for
// an unset one.
RT_TYPE(UIPanelGalleryMenu, rt::ScriptBehaviour) {
  t.Field("txt_like", &UIPanelGalleryMenu::txt_like);
  t.Field("PanelInner", &UIPanelGalleryMenu::PanelInner);
  t.Method("OnClickNext", &UIPanelGalleryMenu::OnClickNext);
  t.Method("OnClickLike", &UIPanelGalleryMenu::OnClickLike);
  t.Method("OnClickReturn", &UIPanelGalleryMenu::OnClickReturn);
}
RT_TYPE(UIPanelMyGalleryMenu, rt::ScriptBehaviour) {
  t.Field("txt_like", &UIPanelMyGalleryMenu::txt_like);
  t.Method("OnClickNext", &UIPanelMyGalleryMenu::OnClickNext);
  t.Method("OnClickReturn", &UIPanelMyGalleryMenu::OnClickReturn);
}
RT_TYPE(UIPanelLobbyCustoms, rt::ScriptBehaviour) {
  t.Field("txt_like", &UIPanelLobbyCustoms::txt_like);
  t.Field("txt_hate", &UIPanelLobbyCustoms::txt_hate);
  t.Field("like_plus1", &UIPanelLobbyCustoms::like_plus1);
  t.Field("hate_plus1", &UIPanelLobbyCustoms::hate_plus1);
  t.Method("OnClickLike", &UIPanelLobbyCustoms::OnClickLike);
  t.Method("OnClickHate", &UIPanelLobbyCustoms::OnClickHate);
}
RT_TYPE(UIPanelPreviewMenu, rt::ScriptBehaviour) {
  t.Method("OnClickDone", &UIPanelPreviewMenu::OnClickDone);
  t.Method("OnClickEditAgain", &UIPanelPreviewMenu::OnClickEditAgain);
  t.Method("OnClickReturn", &UIPanelPreviewMenu::OnClickReturn);
}

namespace {

constexpr const char* kTooFast = "请勿点击过快!";

// An unset label is skipped silently, which lets callers update labels without checking each one.
void Show(const rt::Ref<rt::Text>& field, const std::string& text) {
  if (rt::Text* t = field.get()) t->SetText(text);
}

// A like or hate count as shown; empty for 0 or below when `emptyForNone`.
std::string CountText(int64_t n, bool emptyForNone) {
  // With the flag, a count of 0 gives an empty label; without it, 0 still goes through the
  // formatter.
  if (emptyForNone && n <= 0) return "";
  return Utils::GetMapInfoLikeShowString(n);
}

}  // namespace

// ---- the gallery's menu ----

void UIPanelGalleryMenu::Awake() {
  ins_ = this;
  Show(txt_like, "");
  // Creation counts as a click, so the throttle already applies to the first press after the scene
  // loads.
  last_click_time = Utils::GetTimestampSeconds();
  if (rt::GameObject* inner = PanelInner.get()) rt::Object::Destroy(inner);
  PanelInner.reset();
  input.reset();
}

void UIPanelGalleryMenu::OnDestroy() {
  // A reloaded scene's new menu may already have taken `ins_`; clearing it unconditionally would
  // drop that newer instance.
  if (ins_.get() == this) ins_.reset();
}

void UIPanelGalleryMenu::Sync(int64_t like) { Show(txt_like, CountText(like, false)); }

void UIPanelGalleryMenu::OnClickNext() {
  const int64_t now = Utils::GetTimestampSeconds();
  // With the last accepted click at second 100, a click at 102 is refused (2 < 3) and one at 103
  // passes. Refused clicks leave the stamp alone, so repeated pressing does not prolong the wait.
  if (now - last_click_time < 3) {
    UIPopMsg::Show(kTooFast);
    return;
  }
  last_click_time = now;
  // Cleared before the load, so the reloaded scene does not find the previous pick.
  MapEditor::MapGalleryRunner::kv_cache.reset();
  MapEditor::MapGalleryRunner::just_reload = false;
  SceneMgr::LoadLevel(MapEditor::MapGalleryRunner::kScene);
}

void UIPanelGalleryMenu::OnClickReturn() { SceneMgr::LoadLevel("GameLogin"); }

// ---- the own gallery's menu ----

void UIPanelMyGalleryMenu::Awake() {
  ins_ = this;
  Show(txt_like, "");
}

void UIPanelMyGalleryMenu::Start() { last_click_time = Utils::GetTimestampSeconds(); }

void UIPanelMyGalleryMenu::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}

void UIPanelMyGalleryMenu::Sync(int64_t like) { Show(txt_like, CountText(like, false)); }

void UIPanelMyGalleryMenu::OnClickNext() {
  const int64_t now = Utils::GetTimestampSeconds();
  // On whole seconds this is the same limit as the other menu's: after a click at 100, 102 is
  // refused and 103 accepted.
  if (now - last_click_time > 2) {
    last_click_time = now;
    MapEditor::MapMyGalleryRunner::just_reload = false;
    SceneMgr::LoadLevel(MapEditor::MapMyGalleryRunner::kScene);
    return;
  }
  if (UICommonDialog* d = UICommonDialog::ins()) d->ShowOK(kTooFast, nullptr, "提示");
}

void UIPanelMyGalleryMenu::OnClickReturn() { SceneMgr::LoadLevel("GameLogin"); }

// ---- the lobby's custom-map panel ----

void UIPanelLobbyCustoms::Awake() {
  ins_ = this;
  rt::Transform* t = transform();
  // Only the first child is switched on and off. The panel's own object is left active, so
  // SyncCustom can show the content again.
  if (t && t->childCount() > 0) _child_root = t->GetChild(0)->gameObject();
  if (rt::GameObject* root = _child_root.get()) root->SetActive(false);
  Show(txt_like, CountText(0, false));
  Show(txt_hate, CountText(0, false));
  Show(like_plus1, "");
  Show(hate_plus1, "");
}

void UIPanelLobbyCustoms::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}

void UIPanelLobbyCustoms::SyncCustom(int64_t uuid) {
  UIPanelLobbyCustoms* panel = ins();
  if (!panel) return;
  // Each call opens a new showing, so one vote is allowed again even when the id is unchanged.
  panel->hasLike = false;
  if (uuid <= 0) {
    panel->Hide();
    return;
  }
  if (rt::GameObject* root = panel->_child_root.get()) root->SetActive(true);
  // Must be set before the request goes out, because OnCounts drops any reply whose uuid differs
  // from it.
  panel->current = uuid;
  MapService::SendText(MapService::kPublic, MapService::UuidArg(std::to_string(uuid)),
                       [weak = rt::Ref<UIPanelLobbyCustoms>(panel)](const std::shared_ptr<RpcRespone>& resp) {
                         if (UIPanelLobbyCustoms* p = weak.get()) p->OnCounts(resp);
                       });
}

void UIPanelLobbyCustoms::Hide() {
  if (rt::GameObject* root = _child_root.get()) root->SetActive(false);
  Show(txt_like, "");
  Show(txt_hate, "");
  current_like = 0;
  current_hate = 0;
  hasLike = false;
}

void UIPanelLobbyCustoms::OnCounts(const std::shared_ptr<RpcRespone>& resp) {
  if (!MapService::IsOk(resp) || !txt_like) return;
  std::shared_ptr<HashTable> kv = Json::Decode(MapService::ReplyText(resp));
  if (kv->Get("ret") != "ok") return;
  // A late reply for the map shown before.
  if (kv->GetLong("uuid") != current) return;
  current_like = kv->GetLong("like");
  current_hate = kv->GetLong("hate");
  // A count of 0 is left blank here: 0 likes and 4 hates show an empty like label and a formatted
  // 4.
  Show(txt_like, CountText(current_like, true));
  Show(txt_hate, CountText(current_hate, true));
}

void UIPanelLobbyCustoms::OnClickLike() { Vote(true); }
void UIPanelLobbyCustoms::OnClickHate() { Vote(false); }

void UIPanelLobbyCustoms::Vote(bool like) {
  if (hasLike) {
    UIPopMsg::Show("每张地图每天只能点一次!");
    return;
  }
  // Set before sending, so a second click is refused while the reply is still pending.
  hasLike = true;
  const std::string arg = MapService::VoteArg(MapEditorUtils::Uuid(), std::to_string(current));
  auto done = [weak = rt::Ref<UIPanelLobbyCustoms>(this), like](const std::shared_ptr<RpcRespone>& resp) {
    if (UIPanelLobbyCustoms* p = weak.get()) p->OnVote(like, resp);
  };
  // A hate names its service explicitly, while a like uses the shorter overload.
  if (like)
    MapService::SendText(MapService::kLike, arg, done);
  else
    MapService::SendText(MapService::kHateService, MapService::kHate, arg, done);
}

void UIPanelLobbyCustoms::OnVote(bool like, const std::shared_ptr<RpcRespone>& resp) {
  const rt::Ref<rt::Text>& count = like ? txt_like : txt_hate;
  if (!MapService::IsOk(resp) || !count) {
    // Nothing counted: the player may try again.
    hasLike = false;
    return;
  }
  // A refusal ("ret" not "ok", the server's once-a-day rule) leaves the flag set.
  if (Json::Decode(MapService::ReplyText(resp))->Get("ret") != "ok") return;
  Show(like ? like_plus1 : hate_plus1, "+1");
  ClearPlusLater();
  // A reference to the member, so the increment is kept for later votes. The new total is computed
  // locally without asking for the counts again: a blank 0 becomes 1.
  int64_t& n = like ? current_like : current_hate;
  ++n;
  Show(count, CountText(n, false));
}

void UIPanelLobbyCustoms::ClearPlusLater() {
  // Cancels an earlier pending clear, which would otherwise wipe the new "+1" too soon. It stops
  // every routine on this component, so any other routine started here would end as well.
  StopAllRoutines();
  // The panel is passed as a parameter, not captured: parameters are copied into the coroutine
  // frame, while the temporary lambda and its captures are gone before the wait ends.
  StartRoutine([](rt::Ref<UIPanelLobbyCustoms> self) -> rt::Routine {
    co_await rt::WaitForSeconds(1);
    // The panel may have been destroyed during the wait.
    if (!self) co_return;
    Show(self->like_plus1, "");
    Show(self->hate_plus1, "");
  }(this));
}

// ---- the test play's menu ----

void UIPanelPreviewMenu::Start() {
  rt::Transform* t = transform();
  // Both children are found by exact name; a missing one leaves its reference empty and is skipped
  // below.
  if (rt::Transform* btn = t->Find("btn_done")) objUploadBtn = btn->gameObject();
  if (rt::Transform* image = t->Find("btn_done (1)")) objUploadBtnImage = image->gameObject();
  // A user-generated copy is not published from here.
  const bool show = !MapEditorUtils::IsUGCMap();
  if (rt::GameObject* b = objUploadBtn.get()) b->SetActive(show);
  if (rt::GameObject* i = objUploadBtnImage.get()) i->SetActive(show);
}

void UIPanelPreviewMenu::OnClickDone() {
  const float now = rt::Time::time();
  // After a click accepted at 12.0, one at 12.9 is ignored and one at 13.0 passes. `time` starts
  // at 0, so clicks in the first second of game time are ignored too.
  if (now - time < 1) return;
  time = now;
  if (LuaMgr* host = LuaMgr::ins()) host->CallGlobalFunction("MAP_EDITOR_PREVIEW_ON_CLICK_UPLOAD");
}

void UIPanelPreviewMenu::OnClickEditAgain() { SceneMgr::LoadLevel("MapEditor"); }

void UIPanelPreviewMenu::OnClickReturn() {
  // Loads no scene itself; the scripts receive the event and act on it.
  if (Base::Events::HasInstance()) Base::Events::ins()->FireLua("map_editor", "open_settings", {});
}
