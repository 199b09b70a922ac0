#include "ui/core/ui_mgr.h"

#include "foundation/core/timers.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/ui/rect_transform.h"

struct UIMgrReset {
  static void Run() { UIMgr::ins_.reset(); }
};
RT_STATIC_RESET(UIMgr, { UIMgrReset::Run(); });

void UIMgr::Awake() {
  rt::Object::DontDestroyOnLoad(gameObject());
  ins_ = this;
  UICanvas = gameObject()->GetComponent<rt::RectTransform>();
}

void UIMgr::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}

void UIMgr::Update() { Timers::ins()->TickAll(); }

rt::Vector2 UIMgr::GetCanvasSize() const {
  if (rt::RectTransform* c = UICanvas.get()) return c->sizeDelta();
  return {1136, 640};
}
