// Script-bound panels and widgets: binding by the object's name, lifecycle calls, bound controls,
// click forwarding, per-panel timers and tasks, host calls by name.
#include <gmock/gmock.h>

#include "foundation/core/timers.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/rect_transform.h"
#include "runtime/ui/widgets.h"
#include "tests/ui/lua_host_fixture.h"
#include "ui/core/ui_panel_async_task.h"
#include "ui/lua/ui_lua_component.h"
#include "ui/lua/ui_lua_panel.h"
#include "ui/widgets/ui_batch.h"

using ::testing::ElementsAre;

namespace uitest {
namespace {

// Runs script-bound panels and widgets against one shared script whose prototypes write lifecycle
// calls into the global `log`. The fixture packs that script and starts the host first, because a
// component looks up its prototype by object name while it is being added. The tests then drive
// the C++ side through frames, clicks, timers or destruction, and read `log` to see what reached
// the scripts and in which order.
constexpr const char* kScripts = R"(
  TBX = { component_config = {}, OldComponentIndex_config = {}, MapTheme_config = {} }
  log = {}
  local function Note(s) log[#log + 1] = s end
  -- A panel class whose lifecycle functions note themselves; functions come through the metatable.
  function Class(name, extra)
    local c = extra or {}
    c.__index = c
    function c.new(proto) return setmetatable({ name = name }, proto) end
    for _, f in ipairs({ "Awake", "Start", "OnShow", "OnClose", "OnDestroy", "dtor", "OnEnable", "OnDisable" }) do
      if not c[f] then c[f] = function(self) Note(name .. "." .. f) end end
    end
    return c
  end
  _PANEL_LIST = {
    Pa = Class("Pa"),
    Shop = Class("Shop", { OnBuy = function(self) Note("Shop.OnBuy") end }),
    Ticker = Class("Ticker", { Update = function(self) Note("Ticker.Update") end }),
    Quiet = Class("Quiet"),
    Tasker = Class("Tasker", { Start = function(self)
      self.cs:AddAsyncTask(function() tasks = (tasks or 0) + 1 end, true, false, 0)
      self.cs:AddAsyncTask(nil, true, false, 0)
    end }),
  }
  _COMPONENT_LIST = { Item = Class("Item") }
)";

class UILuaBaseTest : public LuaHostTest {
 protected:
  void SetUp() override {
    LuaHostTest::SetUp();
    Chunk("Main.lua", kScripts);
    Pack();
    StartHost();
  }
  std::string Log() { return Text("table.concat(log, ',')"); }
  // Note looks up the global `log` on every call, so replacing the table is enough and later notes
  // go into the new one.
  void ClearLog() { ASSERT_TRUE(host->state()->DoString("log = {}")); }
  // Name and parent are set before AddComponent because binding and Awake happen inside that call.
  template <class T>
  T* Make(const char* name, rt::Transform* parent = nullptr) {
    rt::GameObject* go = rt::GameObject::Create(name);
    if (parent) go->transform()->SetParent(parent);
    return go->AddComponent<T>();
  }
  rt::GameObject* Child(rt::Component* of, const char* name) {
    rt::GameObject* go = rt::GameObject::Create(name);
    go->transform()->SetParent(of->transform());
    return go;
  }
};

TEST_F(UILuaBaseTest, APanelBindsToThePrototypeOfItsNameAndForwardsItsLifecycle) {
  // A copy's seven-character suffix is cut before the lookup: "Panel (1)" goes by "Pa".
  auto* panel = Make<UILuaPanel>("Panel (1)");
  EXPECT_EQ(panel->gameObject()->name(), "Pa");
  ASSERT_TRUE(panel->lua.valid());
  EXPECT_EQ(panel->lua.Get<std::string>("name"), "Pa");
  // Awake has been noted before any frame has run; Start waits for the first frame.
  EXPECT_EQ(Log(), "Pa.Awake");
  Frames(1);
  panel->OnShow();
  panel->OnClose();
  EXPECT_EQ(Log(), "Pa.Awake,Pa.Start,Pa.OnShow,Pa.OnClose");
  EXPECT_FALSE(panel->TryCallLuaFunction("NoSuchFunction"));
  // The clone refers to the same script object and keeps it readable after the panel is gone, so
  // the removal of the host's entries can be checked.
  rt::lua::LuaTable object = panel->lua.Clone();
  EXPECT_TRUE(object.Get<rt::lua::LuaValue>("cs").has_value());
  rt::Object::DestroyImmediate(panel->gameObject());
  // OnDestroy comes before dtor.
  EXPECT_EQ(Log(), "Pa.Awake,Pa.Start,Pa.OnShow,Pa.OnClose,Pa.OnDestroy,Pa.dtor");
  // The host's entries are taken out of the object at release.
  EXPECT_FALSE(object.Get<rt::lua::LuaValue>("cs").has_value());
  EXPECT_FALSE(object.Get<rt::lua::LuaValue>("gameObject").has_value());
}

TEST_F(UILuaBaseTest, TheHFormsReportEnablingAndTheUpdateFormsCallUpdateEachFrame) {
  // The plain panel in the test above has an OnEnable function too, but it is not called there;
  // this form forwards it.
  auto* h = Make<UILuaPanelH>("Quiet");
  EXPECT_EQ(Log(), "Quiet.Awake,Quiet.OnEnable");
  h->gameObject()->SetActive(false);
  h->gameObject()->SetActive(true);
  EXPECT_EQ(Log(), "Quiet.Awake,Quiet.OnEnable,Quiet.OnDisable,Quiet.OnEnable");
  ClearLog();
  auto* ticker = Make<UILuaPanelUpdate>("Ticker");
  Frames(3);
  // Compares the end alone, because Awake and Start come ahead of the updates and the earlier
  // panel is still alive.
  EXPECT_THAT(Log(), ::testing::EndsWith("Ticker.Update,Ticker.Update,Ticker.Update"));
  rt::Object::DestroyImmediate(ticker->gameObject());
  // Without "Update" in the object only the host's own step runs.
  struct Counting : UILuaPanelUpdate {
    int steps = 0;
    void OnUpdate() override { ++steps; }
  };
  ClearLog();
  auto* counting = rt::GameObject::Create("Quiet")->AddComponent<Counting>();
  Frames(2);
  EXPECT_EQ(counting->steps, 2);
  // Quiet has no Update function, so the two frames add nothing after Start although both steps
  // were counted.
  EXPECT_EQ(Log(), "Quiet.Awake,Quiet.Start");
}

TEST_F(UILuaBaseTest, WithoutAHostOrAPrototypeNothingReachesTheScripts) {
  Logs logs;
  auto* unbound = Make<UILuaPanel>("NoSuchPanel");
  EXPECT_FALSE(unbound->lua.valid());
  EXPECT_THAT(logs.Errors(), ElementsAre("LuaMgr ui panel  table you want to get is null NoSuchPanel"));
  unbound->OnShow();
  EXPECT_FALSE(unbound->TryCallLuaFunction("Awake"));

  // With the host destroyed, even a name that has a prototype stays unbound. No lookup error is
  // logged, so the total remains one.
  rt::Object::DestroyImmediate(host->gameObject());
  auto* orphan = Make<UILuaPanel>("Pa");
  EXPECT_FALSE(orphan->lua.valid());
  orphan->OnShow();
  Frames(1);
  rt::Object::DestroyImmediate(orphan->gameObject());
  EXPECT_EQ(logs.Errors().size(), 1u);
}

TEST_F(UILuaBaseTest, ControlsAreBoundByMarkerTypeAndButtonsForwardClicks) {
  auto* shop = Make<UILuaPanel>("Shop");
  rt::GameObject* buy = Child(shop, "Buy");
  auto* buyButton = buy->AddComponent<rt::Button>();
  rt::GameObject* title = Child(shop, "Title");
  title->AddComponent<rt::RectTransform>();
  auto* titleText = title->AddComponent<rt::Text>();
  // Placed below the button, so the path "Buy/Label" has to descend two levels.
  rt::GameObject* nested = Child(buyButton, "Label");
  nested->AddComponent<rt::Text>();
  rt::GameObject* plain = Child(shop, "Plain");

  Logs logs;
  // The arguments are the field name, the child's path, a marker for the control type and the
  // function for clicks. Marker 2 asks for a button and 10 for a text; -1 stores the child object
  // itself. A missing child is what makes the result false.
  EXPECT_TRUE(shop->AutoBind("btnBuy", "Buy", 2, "OnBuy"));
  EXPECT_TRUE(shop->AutoBind("txtTitle", "Title", 10, ""));
  EXPECT_TRUE(shop->AutoBind("label", "Buy/Label", 10, ""));
  EXPECT_TRUE(shop->AutoBind("noButton", "Plain", 2, "OnBuy"));  // no button there: nil, still true
  EXPECT_TRUE(shop->AutoBind("item", "Plain", 15, ""));
  EXPECT_TRUE(shop->AutoBind("list", "Plain", 16, ""));
  EXPECT_TRUE(shop->AutoBind("obj", "Title", -1, ""));
  EXPECT_FALSE(shop->AutoBind("none", "Missing", 10, ""));
  EXPECT_EQ(logs.Texts(rt::LogType::Warning),
            (std::vector<std::string>{"unknow mark type found, bind gameobject instead of ui component",
                                      "unknow mark type found, bind gameobject instead of ui component"}));
  lua_State* L = host->state()->L();
  // Reads a field of the script object as an engine object, with nil coming out as a null pointer.
  // The guard restores the Lua stack on return, so the pushed table and field need no pop.
  auto bound = [&](const char* key) -> rt::Object* {
    rt::lua::detail::StackGuard g(L);
    shop->lua.Push(L);
    lua_getfield(L, -1, key);
    return rt::lua::detail::ToObject(L, -1);
  };
  EXPECT_EQ(bound("btnBuy"), buyButton);
  EXPECT_EQ(bound("txtTitle"), titleText);
  EXPECT_EQ(bound("noButton"), nullptr);
  EXPECT_EQ(bound("item"), plain);
  EXPECT_EQ(bound("obj"), title);
  EXPECT_EQ(shop->GetText("Title"), titleText);
  EXPECT_EQ(shop->GetText(""), nullptr);

  ClearLog();
  buyButton->onClick().Invoke();
  // A single entry shows that "noButton", bound to the same function, left no listener on this
  // button.
  EXPECT_EQ(Log(), "Shop.OnBuy");
  // BindButton adds a second listener on the same button.
  shop->BindButton("again", buyButton, "OnShow");
  buyButton->onClick().Invoke();
  // The first entry is from the earlier click. The second click runs both listeners in the order
  // they were bound.
  EXPECT_EQ(Log(), "Shop.OnBuy,Shop.OnBuy,Shop.OnShow");
}

TEST_F(UILuaBaseTest, PanelTimersStopWithThePanelAndClearingMakesANewService) {
  auto* panel = Make<UILuaPanel>("Quiet");
  int fired = 0;
  // The last argument is the number of runs, so this timer adds 3 in total.
  int64_t id = panel->SetTimeout(
      0.1f, [&] { ++fired; }, 3);
  EXPECT_EQ(id, 1);
  ASSERT_TRUE(panel->timers());
  EXPECT_EQ(panel->timers()->Name, "Quiet");
  EXPECT_NE(panel->timers(), Timers::ins());
  // The delay is shorter than a frame. The call gets no timer id, 0 being returned, but the
  // function still runs once: 3 + 10 = 13.
  EXPECT_EQ(panel->SetTimeout(0.01f, [&] { fired += 10; }), 0);  // a fast call
  Frames(30);
  EXPECT_EQ(fired, 13);

  std::weak_ptr<Timers> old = panel->timers();
  panel->ClearTimer();
  // The weak pointer has expired, so the panel held the last owner of the old service.
  EXPECT_FALSE(old.lock());
  int later = 0;
  EXPECT_EQ(panel->SetTimeoutSteady(0.1f, [&] { ++later; }), 1);  // a new service counts from 1
  // An id that was not handed out leaves timer 1 alone.
  panel->CancleTimer(2);
  Frames(10);
  EXPECT_EQ(later, 1);

  // Still pending when the panel is destroyed; if it fired afterwards, `later` would become 2.
  panel->SetTimeout(0.1f, [&] { ++later; });
  rt::Object::DestroyImmediate(panel->gameObject());
  Frames(30);
  EXPECT_EQ(later, 1);
}

TEST_F(UILuaBaseTest, DeferredTasksRunOnePerFrameAndTheQueueCanRemoveItself) {
  auto* panel = Make<UILuaPanel>("Quiet");
  std::vector<int> ran;
  // `i` is captured by value because the tasks run after the loop has ended.
  for (int i = 1; i <= 3; ++i) panel->AddAsyncTask([&ran, i] { ran.push_back(i); }, true, true, 0.1f);
  panel->AddAsyncTask(nullptr, true, true, 0.1f);
  Frames(2);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  // The third frame runs the last task; the null one added after it takes no place in the queue.
  Frames(1);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  // The reference becomes empty when the queue component is destroyed, which a raw pointer could
  // not show.
  rt::Ref<UIPanelAsyncTask> queue = panel->_async_task;
  ASSERT_TRUE(queue);
  Frames(8);  // idle beyond 0.1 s
  EXPECT_FALSE(queue);
  panel->AddAsyncTask([&ran] { ran.push_back(4); }, true, false, 0);
  // Clears the task before a frame can run it, so the size stays at three.
  panel->ClearAllAsyncTask();
  Frames(2);
  EXPECT_EQ(ran.size(), 3u);

  // From a script: the function runs once, and none is no task.
  Make<UILuaPanel>("Tasker");
  // More frames than one task needs, so a repeated run would push the count above 1.
  Frames(4);
  EXPECT_EQ(Number("tasks"), 1);
}

TEST_F(UILuaBaseTest, HostMethodsByNameAndWidgetsDropTheirBatchParts) {
  auto* panel = Make<UILuaPanel>("Quiet");
  Logs logs;
  // Finds the C++ method by name, and that method in turn forwards to the script.
  panel->CallNativeMethod0("OnShow");
  EXPECT_EQ(Text("log[#log]"), "Quiet.OnShow");
  panel->CallNativeMethod0("NoSuchMethod");
  EXPECT_TRUE(logs.Contains("NoSuchMethod"));
  // Remembers the log size because, unlike CallNativeMethod0, the form with arguments is expected
  // to log nothing for an unknown method.
  size_t lines = logs.Lines().size();
  panel->CallNativeMethodN("TryCallLuaFunction", {rt::Variant("OnClose")});
  panel->CallNativeMethodN("NoSuchMethod", {rt::Variant(1)});
  EXPECT_EQ(Text("log[#log]"), "Quiet.OnClose");
  EXPECT_EQ(logs.Lines().size(), lines);

  // A widget's batch parts, moved away under a panel's node, go with the widget.
  rt::GameObject* node = rt::GameObject::Create("Batch_icon");
  rt::GameObject* itemGo = rt::GameObject::Create("Item");
  rt::GameObject* part = rt::GameObject::Create("Icon");
  part->transform()->SetParent(itemGo->transform());
  // The part must be in place before the widget component is added, since that is when `_batches`
  // is filled.
  part->AddComponent<UIBatch>()->BatchTag = "icon";
  auto* item = itemGo->AddComponent<UILuaComponent>();
  ASSERT_TRUE(item->lua.valid());
  ASSERT_EQ(item->_batches.size(), 1u);
  // Moves the part out of the widget's hierarchy. Destroying the widget's children would no longer
  // reach it, so it has to go through `_batches`.
  part->GetComponent<UIBatch>()->Batch(node->transform());
  EXPECT_EQ(part->transform()->parent(), node->transform());
  rt::Ref<rt::GameObject> partRef = part;
  rt::Object::Destroy(itemGo);
  // Destroy takes effect with the frame, so the reference is checked after one.
  Frames(1);
  EXPECT_FALSE(partRef);
}

}  // namespace
}  // namespace uitest
