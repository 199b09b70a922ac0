// Our showcase panel script drives a loading batch, a 10,000-row reusable list of our packaged row
// widget and a tag cloud through the binding; what it makes is read back from the drawn screen, which is also written
// as "widget_showcase.png" in the working folder for a reviewer.
#include <gmock/gmock.h>

#include <fstream>

#include "app/resources/resources_mgr.h"
#include "foundation/config/config_tables.h"
#include "runtime/lua/lua_stack.h"
#include "runtime/ui/widgets.h"
#include "tests/ui/lua_host_fixture.h"
#include "tests/ui/ui_canvas_fixture.h"
#include "ui/core/ui_panel_loading.h"
#include "ui/widgets/reuse_scroll_view.h"
#include "ui/widgets/tag_component.h"

namespace uitest {
namespace {

const rt::Color32 kYellow{255, 255, 0, 255};

class WidgetShowcaseTest : public CanvasPixelTest {
 protected:
  void SetUp() override {
    CanvasPixelTest::SetUp();
    rt::GameObject* startUp = rt::GameObject::Create("StartUp");
    startUp->AddComponent<ResourcesMgr>();
    host = startUp->AddComponent<LuaMgr>();
    Frames(2);
    ASSERT_TRUE(host->state());
  }
  // The panel as its template would make it: a bar, a list and a cloud, bound to the scripts.
  void BuildPanel() {
    auto* go = MakeRect("UIPanelWidgetShowcase", canvas->transform(), {1136, 640})->gameObject();
    go->SetActive(false);
    panel = go->AddComponent<UIPanelLoading>();
    auto* visible = MakeRect("panel", go->transform(), {400, 20});
    visible->SetAnchoredPosition({0, 250});
    bar = Add("bar", visible->transform(), {0, 0}, {400, 20}, rt::Color(1, 1, 0, 1));
    bar->SetType(rt::Image::Type::Filled);
    bar->SetFillMethod(rt::Image::FillMethod::Horizontal);
    bar->SetFillAmount(0);
    panel->img_process = bar;
    panel->txt_info = Add<rt::Text>("caption", visible->transform(), {0, 40}, {300, 20}, rt::Color::clear);
    panel->panel = visible->gameObject();

    auto* viewport = MakeRect("viewport", go->transform(), {300, 90});
    viewport->SetAnchoredPosition({-300, 0});
    viewport->gameObject()->AddComponent<rt::Image>();
    viewport->gameObject()->AddComponent<rt::Mask>()->SetShowMaskGraphic(false);
    auto* content = MakeRect("content", viewport->transform(), {300, 90});
    auto* scroll = viewport->gameObject()->AddComponent<rt::ScrollRect>();
    scroll->SetContent(content);
    scroll->SetViewport(viewport);
    // Rows are our packaged widget "ShowcaseRow", loaded from the UI bundles.
    list = viewport->gameObject()->AddComponent<ReuseScrollViewForUIResourcesLoader>();
    list->componentName = "ShowcaseRow";
    list->mScrollRect = scroll;
    list->viewportRectTransform = viewport;
    list->contentRectTransform = content;

    auto* cloudRect = MakeRect("Tags", go->transform(), {310, 256});
    cloudRect->SetAnchoredPosition({250, 0});
    cloudRect->gameObject()->SetActive(false);
    tags = cloudRect->gameObject()->AddComponent<TagComponent>();
    auto* chip = MakeRect("chip", cloudRect->transform(), {100, 40});
    auto* mono = chip->gameObject()->AddComponent<TagMono>();
    mono->m_paddingL = 50;
    mono->m_bg = Add("bg", chip->transform(), {0, 0}, {100, 40}, rt::Color::white);
    mono->m_txtContent = MakeRect("txt", chip->transform(), {100, 40})->gameObject()->AddComponent<rt::Text>();
    tags->m_prefab = chip->gameObject();
    tags->m_boundaryRT = MakeRect("boundary", cloudRect->transform(), {310, 256});
    tags->m_isNeedAni = false;
    auto* colours = rt::Object::New<ConfigTagColor>();
    colours->m_tagColors = {rt::Color::red, rt::Color::green, rt::Color::magenta};
    tags->m_configTagColor = colours;
    cloudRect->gameObject()->SetActive(true);

    go->SetActive(true);  // binds the panel's script object
    ASSERT_TRUE(panel->lua.valid());
    panel->lua.Set("list", static_cast<rt::Object*>(list));
    panel->lua.Set("tags", static_cast<rt::Object*>(tags));
  }
  void WritePng(const std::string& path) {
    auto* shot = rt::Object::New<rt::Texture2D>(kWidth, kHeight);
    shot->ReadPixels(rt::Rect(0, 0, kWidth, kHeight), 0, 0);
    const std::vector<uint8_t> png = shot->EncodeToPNG();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  }
  std::vector<std::string> Labels() {
    std::vector<std::string> out;
    for (auto& r : list->currentIReuseScrollViewItemList) {
      auto* item = dynamic_cast<ReuseScrollViewItemForLua*>(r.get());
      out.push_back(item ? item->GetText("Label")->text() : "?");
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  LuaMgr* host = nullptr;
  UIPanelLoading* panel = nullptr;
  rt::Image* bar = nullptr;
  ReuseScrollViewForUIResourcesLoader* list = nullptr;
  TagComponent* tags = nullptr;
};

TEST_F(WidgetShowcaseTest, TheShowcaseScriptFillsTheBarTheListAndTheCloud) {
  BuildPanel();
  const int columns[] = {0, 100, 200, 300};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    Draw();
    EXPECT_EQ(Columns(kYellow), columns[i]);
    if (i == 2) WritePng("widget_showcase.png");
  }
  Draw();
  EXPECT_EQ(Columns(kYellow), 0) << "hidden the frame after the batch";

  // The list: three rows in the 90-unit viewport at the screen's x 268 (118 to 418), each 30 high
  // with a 28-high row in its middle.
  EXPECT_THAT(Labels(), ::testing::ElementsAre("row 1", "row 2", "row 3"));
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(Screen()->GetPixel(168, 365 - 30 * r - 5), kBlue);
    EXPECT_EQ(Screen()->GetPixel(168, 365 - 30 * r - 30), (rt::Color32{0, 0, 0, 255}));  // the gap below
  }
  EXPECT_EQ(Screen()->GetPixel(168, 370), (rt::Color32{0, 0, 0, 255}));  // masked above the viewport

  // The cloud at x 818: usable area from 693; two chips on the first line, one on the second.
  const Box red = BoxOf(kRed), green = BoxOf(kGreen), magenta = BoxOf({255, 0, 255, 255});
  EXPECT_EQ(red.x0, 693);
  EXPECT_EQ(green.x0, 693 + 120);
  EXPECT_EQ(magenta.x0, 693);
  EXPECT_EQ(magenta.y1, red.y0 - 20);
  EXPECT_EQ(red.width(), 100);
}

}  // namespace
}  // namespace uitest
