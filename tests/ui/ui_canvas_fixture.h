#pragma once
// A 1136 x 640 overlay canvas drawn by the software rasteriser each frame, with helpers that read
// what was drawn: the columns and the bounding box of one colour.
#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/render/render_loop.h"
#include "runtime/render/screen.h"
#include "runtime/render/texture.h"
#include "runtime/ui/canvas.h"
#include "tests/runtime/ui/ui_fixture.h"

namespace uitest {

class CanvasPixelTest : public enginetest::EngineTest {
 protected:
  static constexpr int kWidth = 1136, kHeight = 640;
  void SetUp() override {
    EngineTest::SetUp();
    rt::Screen::SetResolution(kWidth, kHeight);
    rt::RenderLoop::SetRendering(true);
    canvas = rt::GameObject::Create("Canvas")->AddComponent<rt::Canvas>();
  }
  // A plain-colour image of that size at that anchored position (centre of the screen = 0, 0).
  template <class G = rt::Image>
  G* Add(const char* name, rt::Transform* parent, rt::Vector2 anchored, rt::Vector2 size, rt::Color c) {
    auto* r = MakeRect(name, parent ? parent : canvas->transform(), size);
    r->SetAnchoredPosition(anchored);
    auto* g = r->gameObject()->template AddComponent<G>();
    g->SetColor(c);
    return g;
  }
  static rt::RenderTexture* Screen() { return rt::RenderTexture::screenBuffer(); }
  // Draws one frame on a black screen.
  void Draw() {
    Screen()->Clear({0, 0, 0, 255});
    Frames(1);
  }
  // Screen columns holding at least one pixel of `c`.
  static int Columns(rt::Color32 c) {
    int n = 0;
    for (int x = 0; x < kWidth; ++x) {
      for (int y = 0; y < kHeight; ++y) {
        if (Screen()->GetPixel(x, y) == c) {
          ++n;
          break;
        }
      }
    }
    return n;
  }
  // The screen pixels of `c`: x and y of the lower-left one and one past the upper-right one;
  // empty (x0 >= x1) when there is none.
  struct Box {
    int x0 = kWidth, y0 = kHeight, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1; }
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
  };
  static Box BoxOf(rt::Color32 c, int fromX = 0, int toX = kWidth) {
    Box b;
    for (int y = 0; y < kHeight; ++y)
      for (int x = fromX; x < toX; ++x)
        if (Screen()->GetPixel(x, y) == c) {
          b.x0 = std::min(b.x0, x);
          b.y0 = std::min(b.y0, y);
          b.x1 = std::max(b.x1, x + 1);
          b.y1 = std::max(b.y1, y + 1);
        }
    return b;
  }
  rt::Canvas* canvas = nullptr;
};

inline const rt::Color32 kRed{255, 0, 0, 255};
inline const rt::Color32 kGreen{0, 255, 0, 255};
inline const rt::Color32 kBlue{0, 0, 255, 255};

}  // namespace uitest
