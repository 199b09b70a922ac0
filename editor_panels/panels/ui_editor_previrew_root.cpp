/*
 * Returns from a test play to the editor scene, and brings the player's character into the play
 * scene on a tap. UIClickToStart keeps the clickToShow objects inactive from Start until
 * OnClickStart, which swaps the two lists, makes the character and then sets its place, layer,
 * colour and control in that order.
 */
#include "editor_panels/panels/ui_editor_previrew_root.h"

#include "app/scene/scene_mgr.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "characters/skins/character_looks.h"
#include "combat/effects/line_renderer_position_modifier.h"
#include "foundation/diagnostics/client_profile_check.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/template.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/collider.h"

namespace {
constexpr int kPlayerLayer = 20;
}

void UIEditorPrevirewRoot::Start() { rt::Time::SetTimeScale(1); }

void UIEditorPrevirewRoot::OnClickEditAgain() { SceneMgr::LoadLevel("MapEditor"); }

void UIClickToStart::Start() {
  for (const auto& o : clickToShow)
    if (rt::GameObject* g = o.get()) g->SetActive(false);
}

void UIClickToStart::OnClickStart() {
  ClientProfileCheck::Run();
  for (const auto& o : clickToShow)
    if (rt::GameObject* g = o.get()) g->SetActive(true);
  // The lines below still read clickToHide, player and pos, so the removal has to be the deferred
  // Destroy and not DestroyImmediate.
  rt::Object::Destroy(gameObject());
  for (const auto& o : clickToHide)
    if (rt::GameObject* g = o.get()) g->SetActive(false);
  rt::GameObject* made = player ? rt::Object::Instantiate(player.get()) : nullptr;
  // Without a character the tap has still swapped the lists and removed this control.
  if (!made) return;
  if (pos != rt::Vector3::zero) made->transform()->SetPosition(pos);
  made->SetActive(true);
  made->SetLayer(kPlayerLayer);
  // The layer goes to the object that holds each collider, so colliders on child parts get it as
  // well as the root.
  for (rt::Collider* c : made->GetComponentsInChildren<rt::Collider>(true)) c->gameObject()->SetLayer(kPlayerLayer);
  // About 0.90 red and 0.75 green without blue: one amber for both the lines and the head.
  const rt::Color colour(230.0f / 255, 190.0f / 255, 0, 1);
  for (LineRendererPositionModifier* m : made->GetComponentsInChildren<LineRendererPositionModifier>()) m->SetColor(colour);
  if (auto* info = made->GetComponentInChildren<PlayerInfo>(true)) info->layer = kPlayerLayer;
  if (auto* head = made->GetComponentInChildren<PlayerHeadVisual>()) head->SetColor(colour, 0);
  if (auto* root = made->GetComponent<PlayerRootScript>()) root->SetHasControl();
}

RT_TYPE(UIEditorPrevirewRoot, rt::ScriptBehaviour) {
  t.Method("OnClickEditAgain", &UIEditorPrevirewRoot::OnClickEditAgain);
  t.Method("OnClickReturn", &UIEditorPrevirewRoot::OnClickReturn);
  t.Method("OnClickDone", &UIEditorPrevirewRoot::OnClickDone);
}

RT_TYPE(UIClickToStart, rt::ScriptBehaviour) {
  using C = UIClickToStart;
  t.Field("pos", &C::pos);
  t.Field("clickToShow", &C::clickToShow);
  t.Field("clickToHide", &C::clickToHide);
  t.Field("player", &C::player);
  t.Method("OnClickStart", &C::OnClickStart);
}
