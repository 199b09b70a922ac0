/*
 * Runs the shield button: an accepted press dims the picture, and a release inside the square asks
 * the own character to raise its shield. If that succeeds, the release fills cd from config_cd,
 * and Update counts it down and draws it. Presses need the camera that Start finds, since
 * ControlInput converts pointer positions through it. mDown ties a release to an accepted press,
 * so a release after a refused one only resets the picture.
 */
#include "characters/controls/block_joystick.h"

#include <cmath>
#include <cstdio>

#include "characters/body/player_root_script.h"
#include "characters/controls/control_input.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "foundation/config/dev_config.h"
#include "foundation/util/utils.h"
#include "game/modes/guide_mgr.h"
#include "runtime/render/animator.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/ui/canvas.h"

namespace {
RT_STATIC_RESET(BlockJoystick, { BlockJoystick::ins_.reset(); });
}  // namespace

void BlockJoystick::Awake() {
  ins_ = this;
  LoadConfig();
  ControlInput::DropPressAnimationOnLowTier(uiAni.get());
}

void BlockJoystick::OnDestroy() {
  // A newer control may already have taken ins_ in its Awake, so only the registered instance
  // clears it.
  if (ins_.get() == this) ins_.reset();
}

void BlockJoystick::Start() {
  uiCamera = Utils::GetUICamera(transform());
  if (!DevConfig::IsEnableBlockJoystick) HideJoyStick();
}

void BlockJoystick::LoadConfig() {
  ConfigLoader* loader = ConfigLoader::ins();
  if (!loader) return;
  // Without a loader or a table, config_cd keeps the value it had, 10 by default.
  if (auto* table = loader->GetConfig<ConfigShield>()) config_cd = table->_ShieldCd;
}

void BlockJoystick::resetImage() {
  if (!mImgCenter) return;
  mImgCenter->SetColor(rt::Color(1, 1, 1, 1));
  mImgCenter->transform()->SetLocalPosition(rt::Vector3::zero);
}

void BlockJoystick::HideJoyStick() { gameObject()->SetActive(false); }

void BlockJoystick::ResumeJoyStick() {
  if (!DevConfig::IsEnableBlockJoystick) return;
  gameObject()->SetActive(true);
  resetImage();
  cd = 0;
}

void BlockJoystick::Update() {
  cd -= rt::Time::deltaTime();
  if (cd > 0) {
    // With cd at 2.5 and config_cd at 10 the fill is 0.25 and the text "2.5".
    if (img_cd_bg) img_cd_bg->SetFillAmount(cd / config_cd);
    if (txt_cd) {
      char text[32];
      std::snprintf(text, sizeof text, "%.1f", double(cd));
      txt_cd->SetText(text);
    }
    has_set_cd = true;
  } else if (has_set_cd) {
    // The flag makes the clearing run once, in the first frame after the cooldown, not in every
    // idle frame.
    has_set_cd = false;
    if (txt_cd) txt_cd->SetText("");
    if (img_cd_bg) img_cd_bg->SetFillAmount(0);
  }
}

void BlockJoystick::OnPointerDown(rt::PointerEventData& e) {
  if (!uiCamera) return;
  if (PlayerRootScript::self() && cd > 0) return;
  mDown = true;
  if (mImgCenter) mImgCenter->SetColor(rt::Color(1, 1, 1, 0.5f));
  if (!FixedBackGround) {
    rt::Transform* t = transform();
    t->SetLocalPosition(ControlInput::LocalPoint(t->parent(), ControlInput::WorldPoint(uiCamera.get(), t, e.position)));
  }
  ControlInput::PlayPress(uiAni.get());
}

void BlockJoystick::OnPointerUp(rt::PointerEventData& e) {
  resetImage();
  if (!mDown) return;
  mDown = false;
  bool inside = false;
  if (uiCamera) {
    rt::Vector3 p =
        ControlInput::LocalPoint(transform(), ControlInput::WorldPoint(uiCamera.get(), transform(), e.position));
    // The test is a square, not a circle: with mRadius 45 a release at (40, -44) counts and one at
    // (46, 0) does not.
    inside = std::fabs(p.x) < mRadius && std::fabs(p.y) < mRadius;
  }
  PlayerRootScript* self = PlayerRootScript::self();
  if (inside && self && self->StartupDefence()) {
    cd = config_cd;
    if (GuideMgr* guide = GuideMgr::ins()) guide->TriggerDrama(GuideTriggerType::UseShield);
  }
}
