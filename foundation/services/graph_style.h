#pragma once
// Styles of the service container's debug overlay, made once.
#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"
#include "runtime/gui/gui.h"
#include "runtime/math/color.h"

namespace Kestrel::Framework {

class GraphStyle {
 public:
  // Makes the textures and styles on first call (again after they were dropped).
  static void _Initialize();
  static bool initialized();

  // The smaller of 600 and half the larger screen side once initialised; 600 before.
  static float ServiceWidth();
  static rt::Color RedColor();
  static rt::Color GreenColor();
  static const rt::GUIStyle& ServiceGrayBox();
  static const rt::GUIStyle& lightGrayBox();
  static const rt::GUIStyle& redBox();
  static const rt::GUIStyle& greenBox();
  static const rt::GUIStyle& miniLabel();
  static const rt::GUIStyle& smallLabel();
  static const rt::GUIStyle& middleLabel();
  static const rt::GUIStyle& bigLabel();
  static rt::Texture2D* serviceGrayTexture();
};

}  // namespace Kestrel::Framework
