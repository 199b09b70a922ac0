/*
 * Shows one character template at a time and moves to the next with each click. A click removes
 * the old model, instantiates the template chosen by the running index, then prepares the copy:
 * layer, colour, network part, control flag and line renderers. The index and the reference to the
 * shown model carry over between clicks.
 */
#include "ui/widgets/btn_showskin.h"

#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "characters/skins/character_looks.h"
#include "combat/effects/line_renderer_position_modifier.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/collider.h"

void btn_showskin::OnClick() {
  // Removed at once, since an ordinary Destroy waits until the end of the frame and both models
  // would exist together meanwhile.
  if (rt::GameObject* shown = obj.get()) rt::Object::DestroyImmediate(shown);
  obj.reset();
  const int count = int(PerfabToLoad.size());
  // No templates: nothing to show (the index would be taken modulo zero).
  rt::GameObject* tpl = count > 0 ? PerfabToLoad[size_t(i % count)].get() : nullptr;
  if (!tpl) {
    rt::Debug::LogError("PerfabToLoad.Length is" + std::to_string(count));
    return;
  }
  rt::GameObject* model = rt::Object::Instantiate(tpl);
  if (pos != rt::Vector3::zero) model->transform()->SetPosition(pos);
  model->SetActive(true);
  obj = model;
  model->SetLayer(kShowcaseLayer);
  // Colliders on inactive children are included, so parts switched on later are on the right layer
  // too.
  for (rt::Collider* c : model->GetComponentsInChildren<rt::Collider>(true)) c->gameObject()->SetLayer(kShowcaseLayer);
  auto* info = model->GetComponentInChildren<PlayerInfo>(true);
  if (info) {
    info->layer = kShowcaseLayer;
    for (auto* line : model->GetComponentsInChildren<LineRendererPositionModifier>(true)) line->SetColor(info->myColor);
    if (auto* head = model->GetComponentInChildren<PlayerHeadVisual>(true)) head->SetColor(info->myColor, 0);
  }
  // The network component goes before the control flag is set, leaving a display model without its
  // battle synchronisation.
  if (auto* sync = model->GetComponentInChildren<SyncablePlayer>(true)) rt::Object::DestroyImmediate(sync);
  if (auto* root = model->GetComponentInChildren<PlayerRootScript>(true)) root->SetHasControl();
  if (HideLineRenderers()) {
    if (rt::Transform* lines = model->transform()->Find("LineRenderers")) lines->gameObject()->SetActive(false);
  }
  // The index grows without wrapping; the modulo above wraps it. With 3 templates, the fourth
  // click has i = 3 and picks 3 % 3 = 0, the first again.
  ++i;
  rt::Debug::LogError("PerfabToLoad.Length is" + std::to_string(count));
}

RT_TYPE(btn_showskin, rt::ScriptBehaviour) {
  t.Field("PerfabToLoad", &btn_showskin::PerfabToLoad);
  t.Field("pos", &btn_showskin::pos);
  t.Method("OnClick", &btn_showskin::OnClick);
}
RT_TYPE(btn_showSkin2, btn_showskin) {}
