/*
 * Assembles the battle controls in code. Build makes an inactive canvas root and a stretched
 * layout root, then has one function per control create its objects and fill in its references and
 * tuning values. The cancel button comes first because the attack and throw controls both receive
 * it, and MobileInput comes before the jump button, whose listeners call it. The root is switched
 * on last, when the references are in place.
 */
#include "characters/controls/controls_builder.h"

#include <string>

#include "characters/controls/block_joystick.h"
#include "characters/controls/btn_cancel_fire.h"
#include "characters/controls/fire_joy_stick.h"
#include "characters/controls/joy_stick.h"
#include "characters/controls/mobile_input.h"
#include "characters/controls/throw_joy_stick.h"
#include "characters/controls/ui_movement_ui.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/render/animator.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/event_system.h"
#include "runtime/ui/rect_transform.h"

namespace ControlsBuilder {
namespace {

// Gives the new object its RectTransform before any graphic or control is added, and returns it so
// that callers can go on adding to the same object.
rt::RectTransform* Rect(const std::string& name, rt::Transform* parent, rt::Vector2 size, rt::Vector2 at = {0, 0}) {
  rt::GameObject* go = rt::GameObject::Create(name, parent);
  auto* r = go->AddComponent<rt::RectTransform>();
  r->SetSizeDelta(size);
  r->SetAnchoredPosition(at);
  return r;
}

// A picture that takes no pointers: the control's own touch area does.
rt::Image* Picture(const std::string& name, rt::Transform* parent, rt::Vector2 size, rt::Color c = rt::Color::white) {
  auto* img = Rect(name, parent, size)->gameObject()->AddComponent<rt::Image>();
  img->SetRaycastTarget(false);
  img->SetColor(c);
  return img;
}

rt::Text* Label(const std::string& name, rt::Transform* parent, rt::Vector2 at) {
  auto* t = Rect(name, parent, {60, 30}, at)->gameObject()->AddComponent<rt::Text>();
  // A number drawn over a control must not catch the pointer meant for the touch area beneath it.
  t->SetRaycastTarget(false);
  return t;
}

rt::Animator* PressAnimation(rt::Transform* parent) {
  // The animator needs an object of its own: DropPressAnimationOnLowTier destroys the animator's
  // whole object, which would take the control along if the two shared one.
  return rt::GameObject::Create("UIMovementAni", parent)->AddComponent<rt::Animator>();
}

// The control's touch area: a square of `side` pixels at `at`.
rt::GameObject* Control(const std::string& name, rt::Transform* parent, float side, rt::Vector2 at) {
  rt::RectTransform* r = Rect(name, parent, {side, side}, at);
  // IsTouchUI is the graphic that receives the pointers here, as the pictures below it have their
  // raycast target switched off.
  r->gameObject()->AddComponent<IsTouchUI>();
  return r->gameObject();
}

void BuildStick(rt::Transform* parent, rt::Vector2 at) {
  rt::GameObject* go = Control("JoyStick", parent, 160, at);
  auto* s = go->AddComponent<JoyStick>();
  // Siblings created later are drawn over earlier ones, so the order of these lines is the order
  // of the layers: background, glow, knob, pads.
  s->mImgBg = Picture("Bg", go->transform(), {110, 110});
  s->mImgBgEffect = Picture("Glow", go->transform(), {120, 120});
  s->mImgCenter = Picture("Knob", go->transform(), {50, 50});
  // Pad0 to Pad15 match the indexes of backgroundImage, and all of them start at the centre of the
  // stick.
  for (int k = 0; k < 16; ++k)
    s->backgroundImage[size_t(k)] = Picture("Pad" + std::to_string(k), go->transform(), {40, 40});
  s->mRadius = 45;
  s->criticalValue = 0.2f;
  s->noXAngle = 20;
  s->noYAngle = 30;
}

void BuildJump(rt::Transform* parent, rt::Vector2 at, MobileInput* input) {
  rt::RectTransform* r = Rect("JumpBtn", parent, {100, 100}, at);
  rt::GameObject* go = r->gameObject();
  // Added directly and not through Picture, which would switch off its raycast target; the jump
  // button has no IsTouchUI to take pointers instead.
  go->AddComponent<rt::Image>();
  auto* button = go->AddComponent<Button1>();
  // The listeners hold a Ref and test it at each event, so a press without a MobileInput does
  // nothing.
  rt::Ref<MobileInput> in(input);
  button->m_OnClick.AddPersistentListener([in] {
    if (in) in->OnJumpPressed();
  });
  button->m_UnClick.AddPersistentListener([in] {
    if (in) in->OnJumpUnPressed();
  });
  auto* jump = go->AddComponent<JumpBtn>();
  jump->btn = button;
  jump->uiAni = PressAnimation(go->transform());
}

BtnCancelFire* BuildCancel(rt::Transform* parent, rt::Vector2 at) {
  rt::RectTransform* r = Rect("BtnCancelFire", parent, {120, 120}, at);
  auto* btn = r->gameObject()->AddComponent<BtnCancelFire>();
  btn->mImgCancelFire = Picture("Img", r->transform(), {120, 120});
  btn->cancelFireAni = rt::GameObject::Create("CancelAni", r->transform());
  btn->cancelFireAni->SetActive(false);
  // Has to match isVisible, which starts false. SetVisible ignores a call that changes nothing, so
  // a button left active here would not react to SetVisible(false).
  r->gameObject()->SetActive(false);
  return btn;
}

void BuildFire(rt::Transform* parent, rt::Vector2 at, BtnCancelFire* cancel) {
  rt::GameObject* go = Control("FireJoyStick", parent, 160, at);
  auto* f = go->AddComponent<FireJoyStick>();
  f->mImgBg = Picture("Bg", go->transform(), {140, 140});
  f->mImgPunch = Picture("Punch", go->transform(), {60, 60});
  f->mImgWeaponClose = Picture("Melee", go->transform(), {60, 60});
  f->mImgWeaponSingle = Picture("Single", go->transform(), {60, 60});
  f->mImgWeaponMulti = Picture("Multi", go->transform(), {60, 60});
  // The ammunition row sits 90 pixels above the centre, with its two numbers 30 pixels to either
  // side, and stays hidden until SetBulletVisible(true).
  f->BulletNumObj = Rect("BulletNum", go->transform(), {120, 30}, {0, 90})->gameObject();
  f->LeftNum = Label("LeftNum", f->BulletNumObj->transform(), {-30, 0});
  f->TotalNum = Label("TotalNum", f->BulletNumObj->transform(), {30, 0});
  f->BulletNumObj->SetActive(false);
  f->mImgCancelFire = Picture("CancelFire", go->transform(), {40, 40});
  f->mImgCancelFire->gameObject()->SetActive(false);
  f->cancelFireAni = rt::GameObject::Create("CancelFireAni", go->transform());
  f->cancelFireAni->SetActive(false);
  f->btnCancelFire = cancel;
  f->uiAni = PressAnimation(go->transform());
  // The three distances work apart: the icon travels at most 50, the forward area ends at 30, and
  // cancel mode 2 begins beyond 225. A finger 40 away is outside the forward area with the icon at
  // 40; one 240 away leaves the icon at 50 and counts as far out in mode 2.
  f->mRadius = 50;
  f->fireForwardArea = 30;
  f->cancelFireArea = 225;
}

void BuildThrow(rt::Transform* parent, rt::Vector2 at, BtnCancelFire* cancel) {
  rt::GameObject* go = Control("ThrowJoyStick", parent, 100, at);
  auto* t = go->AddComponent<ThrowJoyStick>();
  t->mImgBg = Picture("Bg", go->transform(), {90, 90});
  t->mImgCenter = Picture("Knob", go->transform(), {40, 40});
  t->mImgTouch = Picture("Touch", go->transform(), {100, 100});
  t->mImgCancelThrow = Picture("CancelThrow", go->transform(), {30, 30});
  t->mImgCancelThrow->gameObject()->SetActive(false);
  t->cancelFireAni = rt::GameObject::Create("CancelThrowAni", go->transform());
  t->cancelFireAni->SetActive(false);
  t->btnCancelFire = cancel;
  t->uiAni = PressAnimation(go->transform());
  // Only these two distances are set; cancelFireArea keeps the default of the class.
  t->mRadius = 30;
  t->throwForwardArea = 35;
}

void BuildBlock(rt::Transform* parent, rt::Vector2 at) {
  rt::GameObject* go = Control("BlockJoystick", parent, 100, at);
  auto* b = go->AddComponent<BlockJoystick>();
  b->mImgCenter = Picture("Center", go->transform(), {80, 80});
  b->mImgTouch = Picture("Touch", go->transform(), {90, 90});
  b->img_cd_bg = Picture("CdBg", go->transform(), {90, 90});
  // The fill amount has an effect only on an image of type Filled. At 0 nothing of it shows until
  // a cooldown runs.
  b->img_cd_bg->SetType(rt::Image::Type::Filled);
  b->img_cd_bg->SetFillAmount(0);
  b->txt_cd = Label("CdText", go->transform(), {0, 0});
  b->uiAni = PressAnimation(go->transform());
  // Half of the 90-pixel pictures, so a release counts over them. The touch area is 100 wide, so
  // one at x = 48 still lies on the control but raises no shield.
  b->mRadius = 45;
}

}  // namespace

rt::GameObject* Build(rt::Camera* cam, const Layout& l) {
  rt::GameObject* root = rt::GameObject::Create("BattleControls");
  // Keeps the controls from running while they are half built.
  root->SetActive(false);
  auto* canvas = root->AddComponent<rt::Canvas>();
  if (cam) {
    canvas->SetRenderMode(rt::RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(cam);
    canvas->SetPlaneDistance(5);
  }
  root->AddComponent<rt::GraphicRaycaster>();
  rt::RectTransform* layoutRoot = Rect("UIMovement", root->transform(), {0, 0});
  // Anchors in opposite corners with a size delta of 0 stretch the layout root over the whole
  // canvas, so positions measured from its centre are measured from the screen's centre.
  layoutRoot->SetAnchorMin({0, 0});
  layoutRoot->SetAnchorMax({1, 1});
  layoutRoot->gameObject()->AddComponent<UIMovementUI>();
  auto* input = layoutRoot->gameObject()->AddComponent<MobileInput>();
  rt::Transform* t = layoutRoot->transform();
  BtnCancelFire* cancel = BuildCancel(t, {l.cancelX, l.cancelY});
  BuildStick(t, {l.stickX, l.stickY});
  BuildJump(t, {l.jumpX, l.jumpY}, input);
  BuildFire(t, {l.fireX, l.fireY}, cancel);
  BuildThrow(t, {l.throwX, l.throwY}, cancel);
  BuildBlock(t, {l.blockX, l.blockY});
  root->SetActive(true);
  return root;
}

}  // namespace ControlsBuilder
