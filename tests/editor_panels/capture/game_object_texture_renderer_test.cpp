// The icon renderer: the five templates of its list staged at their scale and rendered into
// 100 x 100 targets kept in one shared list; a missing template ends the run early.
#include <gmock/gmock.h>

#include "editor_panels/capture/game_object_texture_renderer.h"
#include "runtime/render/texture.h"
#include "runtime/ui/canvas.h"
#include "tests/editor/core/editor_scene_fixture.h"

namespace {

class IconRendererTest : public editortest::EditorSceneTest {
 protected:
  // An instance of the shipped renderer template, with `theme` to stage; it runs at its first frame.
  GameObjectTextureRenderer* Make(int theme) {
    rt::Prefab* prefab = MapLoader::ins()->LoadEditorV1("GameObjectTextureRenderer");
    EXPECT_TRUE(prefab);
    if (!prefab) return nullptr;
    rt::GameObject* go = rt::Object::Instantiate(prefab);
    auto* r = go->GetComponent<GameObjectTextureRenderer>();
    r->theme = theme;
    return r;
  }
  static rt::Color32 Centre(const rt::RenderTexture* t) { return t->GetPixel(t->width() / 2, t->height() / 2); }
  static bool Same(const rt::RenderTexture* a, const rt::RenderTexture* b) { return a->pixels32() == b->pixels32(); }
};

TEST_F(IconRendererTest, FiveTargetsOfTheListTheLastTwoOfTheSameTemplate) {
  GameObjectTextureRenderer* r = Make(4);
  ASSERT_TRUE(r);
  EXPECT_TRUE(GameObjectTextureRenderer::textures.empty()) << "nothing before the first frame";
  Frames(1);
  EXPECT_TRUE(r->RenderDone);
  auto& t = GameObjectTextureRenderer::textures;
  ASSERT_EQ(t.size(), 5u);
  for (const auto& ref : t) {
    ASSERT_TRUE(ref.get());
    EXPECT_EQ(ref->width(), 100);
    EXPECT_EQ(ref->height(), 100);
  }
  // Each template's colour at the centre; the background in a corner.
  struct Case {
    size_t at;
    int r, g, b;
  } centres[] = {{0, 217, 77, 64}, {1, 77, 179, 89}, {2, 77, 115, 217}, {3, 230, 191, 51}, {4, 230, 191, 51}};
  for (const Case& c : centres) {
    SCOPED_TRACE(c.at);
    const rt::Color32 px = Centre(t[c.at].get());
    EXPECT_NEAR(px.r, c.r, 3);
    EXPECT_NEAR(px.g, c.g, 3);
    EXPECT_NEAR(px.b, c.b, 3);
  }
  EXPECT_EQ(t[0]->GetPixel(1, 1), t[1]->GetPixel(1, 1));
  EXPECT_FALSE(t[0]->GetPixel(1, 1) == Centre(t[0].get()));
  EXPECT_TRUE(Same(t[3].get(), t[4].get()));
  // Staged at its own scale: the 0.6 template covers less of its picture than the 1.2 one.
  const rt::Color32 bg = t[0]->GetPixel(1, 1);
  auto covered = [&](size_t i) { return 100 * 100 - t[i]->CountPixels(bg); };
  EXPECT_GT(covered(2), covered(0));
  EXPECT_GT(covered(0), covered(3));
  EXPECT_EQ(r->renderer->targetTexture(), t[4].get()) << "the camera keeps the last target";
  EXPECT_FALSE(r->renderer->enabled());
  EXPECT_EQ(r->transform()->Find("Root")->childCount(), 0) << "every staged instance is gone";
}

TEST_F(IconRendererTest, ASecondInstanceEmptiesTheSharedListAndAMissingTemplateStopsTheRun) {
  Make(4);
  Frames(1);
  ASSERT_EQ(GameObjectTextureRenderer::textures.size(), 5u);
  rt::Ref<rt::RenderTexture> first = GameObjectTextureRenderer::textures[0];
  // Theme 5 has no icon templates: the list is emptied and nothing is rendered.
  GameObjectTextureRenderer* other = Make(5);
  Frames(1);
  EXPECT_TRUE(GameObjectTextureRenderer::textures.empty());
  EXPECT_FALSE(other->RenderDone);
  // An object without staging information makes no picture.
  EXPECT_EQ(other->Render(rt::GameObject::Create("plain")), nullptr);
  EXPECT_TRUE(first.get()) << "earlier targets are not destroyed by the new run";
}

TEST_F(IconRendererTest, DisplaysAreClearedWhenTheRendererGoes) {
  GameObjectTextureRenderer* r = Make(4);
  Frames(1);
  auto* display = rt::GameObject::Create("icon")->AddComponent<rt::RawImage>();
  display->SetTexture(GameObjectTextureRenderer::textures[0].get());
  r->img.emplace_back(display);
  rt::Object::Destroy(r->gameObject());
  Frames(1);
  EXPECT_EQ(display->texture(), nullptr);
}

}  // namespace
