/*
 * Polls the first touch each frame and sends CurrentStatue to the scripts when it lands on this
 * object. The cheap tests come first, so IsOnSprite casts its ray just for a touch that has begun
 * and is not over the interface.
 */
#include "ui/widgets/raycas_detect_on_sprite.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/type_registry.h"
#include "runtime/input/input.h"
#include "runtime/render/camera.h"
#include "runtime/render/renderer.h"
#include "runtime/ui/event_system.h"
#include "ui/lua/lua_mgr.h"

RT_TYPE(RaycasDetectOnSprite, rt::ScriptBehaviour) { t.Field("CurrentStatue", &RaycasDetectOnSprite::CurrentStatue); }

bool RaycasDetectOnSprite::IsOnSprite(float screenX, float screenY) const {
  rt::Camera* cam = rt::Camera::main();
  if (!cam) return false;
  const rt::Ray ray = cam->ScreenPointToRay({screenX, screenY, 0});
  // The test uses bounding boxes, not pixels, so a tap on a picture's transparent corner counts
  // too. Disabled renderers are skipped.
  for (rt::Renderer* r : gameObject()->GetComponentsInChildren<rt::Renderer>())
    if (r->enabled() && r->bounds().IntersectRay(ray)) return true;
  return false;
}

void RaycasDetectOnSprite::Update() {
  if (rt::Input::touchCount() == 0) return;
  const rt::Touch touch = rt::Input::GetTouch(0);
  if (touch.phase != rt::TouchPhase::Began) return;
  if (rt::EventSystem* es = rt::EventSystem::current(); es && es->IsPointerOverGameObject(touch.fingerId)) return;
  if (!IsOnSprite(touch.position.x, touch.position.y)) return;
  if (LuaMgr* lua = LuaMgr::ins()) lua->CallGlobalEvent("SkinGallery", "ShowSkinGallery", {rt::Variant(CurrentStatue)});
}
