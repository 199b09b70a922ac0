// The panels' one-job widgets: the ping warning (drawn), focus events, open animations, the
// duration text, and the marker's kind and click-handler name.
#include <gmock/gmock.h>

#include "runtime/render/animator.h"
#include "runtime/ui/widgets.h"
#include "tests/support/script_event_log.h"
#include "tests/ui/ui_canvas_fixture.h"
#include "ui/widgets/layout_group_ext.h"
#include "ui/widgets/lazy_button.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/ui_marker.h"

namespace uitest {
namespace {

// Gives the widget tests a canvas whose drawn pixels can be counted, and adds nothing of its own.
// Each test sets a widget's fields, sets it off in the way the running program would, by a frame,
// a focus call or an activation, and then reads the result from the object, the screen or the
// script event log. Most of the checks are tables of cases run through one loop, and some of them
// depend on the state left by the case before.
class SmallWidgetsTest : public CanvasPixelTest {};

TEST_F(SmallWidgetsTest, ThePingWarningShowsAbove120Milliseconds) {
  auto* hud = MakeRect("ping", canvas->transform(), {10, 10})->gameObject()->AddComponent<ShowPingHigh>();
  rt::Image* warning = Add("warning", canvas->transform(), {0, 100}, {80, 30}, rt::Color::red);
  // The widget sits on another object than the warning it switches. On the same object, hiding the
  // warning would also stop the updates that show it again.
  hud->gameObject_ = warning->gameObject();
  hud->text = Add<rt::Text>("label", warning->transform(), {0, 0}, {80, 30}, rt::Color::blue);
  int32_t ping = 121;
  bool up = true;
  // The source is a static hook: it writes the ping and returns whether there is a connection. It
  // captures locals by reference, so changing them changes the next reading, and it must be
  // cleared before they go out of scope.
  ShowPingHigh::ReadPing = [&](int32_t& out) {
    out = ping;
    return up;
  };
  Draw();
  struct Case {
    int32_t ping;
    bool up, shown;
  } cases[] = {{121, true, true}, {120, true, false}, {500, false, false}, {121, true, true}};
  // 120 is the limit itself and does not show. 500 is far above it but stays hidden because the
  // connection is down, and the last case proves that the warning comes back after being hidden.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ping);
    ping = c.ping;
    up = c.up;
    Draw();
    EXPECT_EQ(warning->gameObject()->activeSelf(), c.shown);
    EXPECT_EQ(Screen()->CountPixels(kRed) > 0, c.shown);
    if (c.shown) {
      // The text is checked only while shown, and the cases that show the warning all use 121.
      EXPECT_EQ(hud->text->text(), "121ms");
    }
  }
  // Without the battle connection the battle server's source shows nothing.
  ShowPingHigh::ReadPing = nullptr;
  Draw();
  EXPECT_FALSE(warning->gameObject()->activeSelf());
}

TEST_F(SmallWidgetsTest, FocusChangesReachTheScriptsWithTheListenersSuffix) {
  LuaMgr* lua = scripttest::InstallScriptEventLog();
  Frames(1);
  struct Case {
    const char* param;
    bool focused;
    const char* fired;
  } cases[] = {{"lobby", false, "ui|Application_EnterBackGround_lobby"},
               {"lobby", true, "ui|Application_EnterForeGround_lobby"},
               {"", false, "ui|Application_EnterBackGround"}};
  // A parameter is joined on with an underscore; an empty one leaves the bare event name without a
  // trailing underscore.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fired);
    auto* go = rt::GameObject::Create("focus");
    // Kept inactive until the parameter is set, so the listener does not wake up without it.
    go->SetActive(false);
    auto* l = go->AddComponent<ApplicationFocusListener>();
    l->eventParam = c.param;
    go->SetActive(true);
    l->OnApplicationFocus(c.focused);
    EXPECT_EQ(scripttest::FiredStarting(lua, "ui|Application_").back(), c.fired);
  }
}

TEST_F(SmallWidgetsTest, OpenAnimationsPlayAtCreationOrAtEveryEnabling) {
  auto* controller = rt::Object::New<rt::AnimatorController>();
  controller->layers.push_back({"Base", {{"Idle", {}, 1}, {"Open", {}, 1}}, 0});
  struct Case {
    bool onEnable;
    const char* name;
    bool openAfterCreation, openAfterReenabling;
  } cases[] = {{false, "Open", true, false}, {true, "Open", true, true}, {true, "", false, false}};
  // Without the flag the animation plays at creation only, with it at each enabling too. An empty
  // name plays nothing, so the animator is not in Open either time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.onEnable);
    auto* go = rt::GameObject::Create("popup");
    go->SetActive(false);
    auto* animator = go->AddComponent<rt::Animator>();
    animator->SetRuntimeAnimatorController(controller);
    auto* open = go->AddComponent<UIPopupAniSelector>();
    open->animationName = c.name;
    open->showAniOnEnable = c.onEnable;
    go->SetActive(true);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).IsName("Open"), c.openAfterCreation);
    // Leaves Open first. Finding Open after the re-enabling then means that the widget played it
    // again.
    animator->Play("Idle");
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).IsName("Open"), c.openAfterReenabling);
  }
}

TEST_F(SmallWidgetsTest, DurationsAsDaysAndHours) {
  struct Case {
    int64_t seconds;
    const char* text;
  } cases[] = {{90061, "时长：1天1时"},
               {0, "OutOfDate"},
               {-1, "Unlimited"},
               {3599, "时长：0天0时"},
               {172800 + 7200, "时长：2天2时"}};
  // 90061 is 86400 + 3600 + 61, so one day and one hour, and the 61 seconds are dropped; 3599 is
  // less than an hour and gives zero for both. The special values are exactly 0 for expired and -1
  // for unlimited.
  for (const Case& c : cases) EXPECT_EQ(TimeTransactor::SceondToDayHour(c.seconds), c.text) << c.seconds;
  auto* txt = MakeRect("ping", canvas->transform())->gameObject()->AddComponent<rt::Text>();
  txt->SetText("99ms");
  // The component blanks the text that the object came with, so a stale "99ms" is not left on
  // screen.
  txt->gameObject()->AddComponent<UIPing>();
  Frames(1);
  EXPECT_EQ(txt->text(), "");
}

TEST_F(SmallWidgetsTest, TheMarkerNamesTheControlsKindAndItsClickHandler) {
  struct Case {
    const char* name;
    std::function<void(rt::GameObject*)> add;
    int type;
    const char* handler;
  } cases[] = {
      {"btn_ok", [](rt::GameObject* g) { g->AddComponent<rt::Button>(); }, 2, "OnClickOk"},
      {"btn_lazy", [](rt::GameObject* g) { g->AddComponent<LazyButton>(); }, 1001, "OnClickLazy"},
      {"btn_close_all", [](rt::GameObject* g) { g->AddComponent<rt::Button>(); }, 2, "OnClickCloseAll"},
      {"btn__a_SHOP", [](rt::GameObject* g) { g->AddComponent<rt::Button>(); }, 2, "OnClickAShop"},
      {"img_icon", [](rt::GameObject* g) { g->AddComponent<rt::Image>(); }, 8, ""},
      {"input_name",
       [](rt::GameObject* g) {
         g->AddComponent<rt::InputField>();
         g->AddComponent<rt::Button>();
       },
       0, "OnClickUtName"},
      {"list", [](rt::GameObject* g) { g->AddComponent<VerticalLayoutGroupExt>(); }, 14, ""},
      {"plain", [](rt::GameObject*) {}, -1, ""},
  };
  // The expected handlers are OnClick plus the name without its first three characters, split at
  // underscores, each part capitalised and otherwise lower case. "input_name" thus leaves
  // "ut_name" and gives UtName, and the empty part in "btn__a_SHOP" adds nothing. Only controls
  // with a button get a handler. With both an input field and a button, the field decides the kind
  // while the button still brings the handler.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* go = MakeRect(c.name, canvas->transform())->gameObject();
    c.add(go);
    auto* marker = go->AddComponent<UIMarker>();
    EXPECT_EQ(marker->GetMarkType(), c.type);
    EXPECT_EQ(marker->GetCustomTableKV(), c.handler);
  }
}

}  // namespace
}  // namespace uitest
