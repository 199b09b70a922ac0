#pragma once
#include "runtime/engine/fwd.h"
// Builds the battle controls layer: a camera canvas with the layout root, the movement stick, the
// jump button, the attack, throw and shield controls and the cancel button, with the template
// values the controls are tuned with. Shared by the tests and the client.
namespace ControlsBuilder {

// Where the controls sit, in canvas pixels from the centre of an 800 x 600 screen.
struct Layout {
  float stickX = -280, stickY = -180;
  float fireX = 260, fireY = -160;
  float throwX = 120, throwY = -40;
  float blockX = 310, blockY = 60;
  float jumpX = 120, jumpY = -220;
  float cancelX = 0, cancelY = 200;
};

// The canvas root; its controls are active once it returns. `cam` null gives a canvas without a
// camera, whose controls ignore pointers.
rt::GameObject* Build(rt::Camera* cam, const Layout& layout = Layout{});

}  // namespace ControlsBuilder
