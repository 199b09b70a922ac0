/*
 * Assembles the objects a headless run needs before its first frame, and words the physics
 * settings for the log. Build makes the start-up object, then the canvas, and adds the script host
 * last; that host's instance also tells a later call that the work is done.
 */
#include "apps/client/start_up.h"

#include "app/resources/resources_mgr.h"

#include <cstdio>

#include "foundation/config/const.h"
#include "platform/ads/ad_mgr.h"
#include "platform/ads/ad_mgr_listener.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/physics/physics.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/rect_transform.h"
#include "ui/core/ui_mgr.h"
#include "ui/lua/lua_mgr.h"
#include "ui/widgets/ui_common_dialog.h"

namespace StartUp {
namespace {

// Only the canvas object gets the UI layer and the two UI services; the five panel layers hang
// below Root, so keeping or dropping the canvas takes them all along.
rt::GameObject* BuildUICanvas() {
  rt::GameObject* go = rt::GameObject::Create("UICanvas");
  go->SetLayer(rt::LayerMask::NameToLayer("UI"));
  go->AddComponent<rt::RectTransform>();
  go->AddComponent<rt::Canvas>();
  rt::GameObject* root = rt::GameObject::Create("Root");
  root->transform()->SetParent(go->transform(), false);
  for (const char* layer : {"Bottom", "Low", "Middle", "High", "Top"}) {
    rt::GameObject* l = rt::GameObject::Create(layer);
    l->AddComponent<rt::RectTransform>();
    l->transform()->SetParent(root->transform(), false);
  }
  go->AddComponent<UIMgr>();
  go->AddComponent<UICommonDialog>();
  return go;
}

}  // namespace

void Build(bool canvasAcrossScenes) {
  // A repeated call changes nothing, not even the canvas's lifetime when it passes another
  // canvasAcrossScenes.
  if (LuaMgr::ins()) return;
  rt::GameObject* startUp = rt::GameObject::Create("StartUp");
  rt::Object::KeepAcrossScenes(startUp);
  startUp->AddComponent<ResourcesMgr>();
  rt::GameObject* canvas = BuildUICanvas();
  if (canvasAcrossScenes) rt::Object::KeepAcrossScenes(canvas);
  // Before the script host: both start before the scripts configure ads, and only once a run.
  startUp->AddComponent<ADMgr>();
  startUp->AddComponent<ADMgrListener>();
  startUp->AddComponent<LuaMgr>();
}

std::string PhysicsLine() {
  bool apart = true;
  // Tests each fighter layer against itself only, both ends included; one layer that still
  // collides with itself turns the whole answer to false.
  for (int layer = ConstLayers::Player20; layer <= ConstLayers::Player29; ++layer)
    apart = apart && rt::Physics::GetIgnoreLayerCollision(layer, layer);
  char line[160];
  std::snprintf(line, sizeof line, "client: physics: %d solver iterations, %d velocity iterations, a fighter's parts %s",
                rt::Physics::defaultSolverIterations(), rt::Physics::defaultSolverVelocityIterations(),
                apart ? "never collide with each other" : "collide with each other");
  return line;
}

}  // namespace StartUp
