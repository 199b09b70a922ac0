#pragma once
// Character tests with the battle controls on a camera canvas, driven by injected touches through
// the event system (an 800 x 600 screen; control-local units are screen pixels).
#include "characters/controls/block_joystick.h"
#include "characters/controls/btn_cancel_fire.h"
#include "characters/controls/controls_builder.h"
#include "characters/controls/fire_joy_stick.h"
#include "characters/controls/mobile_input.h"
#include "characters/controls/throw_joy_stick.h"
#include "characters/controls/ui_movement_ui.h"
#include "characters_fixture.h"
#include "runtime/input/input.h"
#include "runtime/render/camera.h"
#include "runtime/render/screen.h"
#include "runtime/ui/event_system.h"

namespace chartest {

class ControlsTest : public CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    // The plain controls of the character fixture give way to the built layer.
    rt::Object::DestroyImmediate(stick);
    rt::Object::DestroyImmediate(jump);
    rt::Screen::SetResolution(800, 600);
    rt::GameObject::Create("EventSystem")->AddComponent<rt::EventSystem>();
    auto* camGo = rt::GameObject::Create("UICamera");
    cam = camGo->AddComponent<rt::Camera>();
    cam->SetOrthographic(true);
    cam->SetOrthographicSize(3);
    camGo->transform()->SetPosition({0, 100, -10});
    ControlsBuilder::Build(cam, layout);
    Frames(1);
    stick = JoyStick::ins();
    jump = MobileInput::ins();
    fire = FireJoyStick::ins();
    thr = ThrowJoyStick::ins();
    block = BlockJoystick::ins();
  }

  // Screen position of a control's centre plus an offset in pixels.
  rt::Vector2 At(float cx, float cy, rt::Vector2 off = {0, 0}) const { return {400 + cx + off.x, 300 + cy + off.y}; }
  rt::Vector2 Stick(rt::Vector2 off = {0, 0}) const { return At(layout.stickX, layout.stickY, off); }
  rt::Vector2 Fire(rt::Vector2 off = {0, 0}) const { return At(layout.fireX, layout.fireY, off); }
  rt::Vector2 Throw(rt::Vector2 off = {0, 0}) const { return At(layout.throwX, layout.throwY, off); }
  rt::Vector2 Block(rt::Vector2 off = {0, 0}) const { return At(layout.blockX, layout.blockY, off); }
  rt::Vector2 Jump() const { return At(layout.jumpX, layout.jumpY); }

  void Touch(int finger, rt::Vector2 at) {
    rt::Input::SetTouch(finger, at);
    Frames(1);
  }
  void Lift(int finger) {
    rt::Input::EndTouch(finger);
    Frames(1);
    Frames(1);
  }

  ControlsBuilder::Layout layout;
  rt::Camera* cam = nullptr;
  FireJoyStick* fire = nullptr;
  ThrowJoyStick* thr = nullptr;
  BlockJoystick* block = nullptr;
};

}  // namespace chartest
