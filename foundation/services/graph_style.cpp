/*
 * Builds the textures and GUI styles of a debug overlay and hands them out through static
 * accessors over one shared Styles object. _Initialize has to run before the style and texture
 * accessors are useful: until then the styles are default-constructed and the texture is null. The
 * two colour accessors read constants and work at any time. A static reset replaces the whole
 * object, so the next _Initialize builds everything again.
 */
#include "foundation/services/graph_style.h"

#include <algorithm>

#include "runtime/engine/statics.h"
#include "runtime/render/screen.h"
#include "runtime/render/texture.h"

namespace Kestrel::Framework {
namespace {

const rt::Color kDarkGray(0.2f, 0.2f, 0.2f, 1);
const rt::Color kLightGray(0.8f, 0.8f, 0.8f, 1);
const rt::Color kRed(0.77f, 0, 0, 1);
const rt::Color kGreen(0, 0.65f, 0, 1);

struct Styles {
  bool initialized = false;
  float serviceWidth = 600;
  rt::Ref<rt::Texture2D> lightGrayTexture, redTexture, greenTexture, grayBoxTexture;
  rt::GUIStyle serviceGrayBox, lightGrayBox, redBox, greenBox, miniLabel, smallLabel, middleLabel, bigLabel;
};

// Built on first use, so it does not depend on the initialization order of other statics.
Styles& S() {
  static Styles s;
  return s;
}
RT_STATIC_RESET(KestrelGraphStyle, { S() = Styles{}; });

rt::Texture2D* Solid(rt::Color c) {
  auto* t = rt::Object::New<rt::Texture2D>(1, 1);
  t->SetPixel(0, 0, c);
  t->Apply();
  return t;
}

rt::GUIStyle BoxStyle(const char* name, rt::Texture2D* background) {
  // Works on a copy, so the changes below do not reach the skin's own box style.
  rt::GUIStyle s = rt::GUI::skin().box;
  s.name = name;
  s.fontSize = 22;
  s.normal.textColor = rt::Color::black;
  s.normal.background = background;
  return s;
}

rt::GUIStyle LabelStyle(const char* name, int size) {
  rt::GUIStyle s = rt::GUI::skin().label;
  s.name = name;
  s.fontSize = size;
  return s;
}

}  // namespace

bool GraphStyle::initialized() { return S().initialized; }

void GraphStyle::_Initialize() {
  Styles& s = S();
  // Textures are engine objects: a reset engine drops them, so they are made again then.
  if (s.initialized && s.lightGrayTexture && s.grayBoxTexture) return;
  // A 1920 x 1080 screen gives min(600, 960) = 600, and 800 x 480 gives 400. The width is not
  // recomputed on later calls while the textures live.
  s.serviceWidth = std::min(600.0f, float(std::max(rt::Screen::width(), rt::Screen::height())) / 2);
  s.lightGrayTexture = Solid(kLightGray);
  s.redTexture = Solid(kRed);
  s.greenTexture = Solid(kGreen);
  // 4 x 4: a dark-gray border around a light-gray 2 x 2 inside.
  auto* box = rt::Object::New<rt::Texture2D>(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) box->SetPixel(x, y, (x == 0 || y == 0 || x == 3 || y == 3) ? kDarkGray : kLightGray);
  box->Apply();
  s.grayBoxTexture = box;

  s.serviceGrayBox = BoxStyle("ServiceGrayBox", box);
  s.serviceGrayBox.alignment = rt::GUIAlignment::MiddleRight;
  s.serviceGrayBox.fontStyle = rt::GUIFontStyle::Bold;
  // Two pixels per side use up the whole 4 x 4 texture: one dark edge pixel and one light pixel
  // each.
  s.serviceGrayBox.border = {2, 2, 2, 2};
  s.lightGrayBox = BoxStyle("lightGrayBox", s.lightGrayTexture.get());
  s.redBox = BoxStyle("redBox", s.redTexture.get());
  s.greenBox = BoxStyle("greenBox", s.greenTexture.get());
  s.miniLabel = LabelStyle("miniLabel", 16);
  s.smallLabel = LabelStyle("smallLabel", 18);
  s.middleLabel = LabelStyle("middleLabel", 20);
  s.bigLabel = LabelStyle("bigLabel", 22);
  // Set last, so a first run that throws midway is repeated by the next call.
  s.initialized = true;
}

float GraphStyle::ServiceWidth() { return S().serviceWidth; }
rt::Color GraphStyle::RedColor() { return kRed; }
rt::Color GraphStyle::GreenColor() { return kGreen; }
// The style accessors return references into the shared object, so a held reference shows default
// values after a reset and the new style after a rebuild.
const rt::GUIStyle& GraphStyle::ServiceGrayBox() { return S().serviceGrayBox; }
const rt::GUIStyle& GraphStyle::lightGrayBox() { return S().lightGrayBox; }
const rt::GUIStyle& GraphStyle::redBox() { return S().redBox; }
const rt::GUIStyle& GraphStyle::greenBox() { return S().greenBox; }
const rt::GUIStyle& GraphStyle::miniLabel() { return S().miniLabel; }
const rt::GUIStyle& GraphStyle::smallLabel() { return S().smallLabel; }
const rt::GUIStyle& GraphStyle::middleLabel() { return S().middleLabel; }
const rt::GUIStyle& GraphStyle::bigLabel() { return S().bigLabel; }
rt::Texture2D* GraphStyle::serviceGrayTexture() { return S().grayBoxTexture.get(); }

}  // namespace Kestrel::Framework
