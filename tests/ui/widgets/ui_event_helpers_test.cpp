// Controls wired to script functions (the event helpers) and the pointer listeners: long presses,
// swipes, repeating ticks, drags handed to a scroll view, script function slots.
#include <gmock/gmock.h>

#include "runtime/render/sprite.h"
#include "runtime/render/texture.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/rect_transform.h"
#include "runtime/ui/widgets.h"
#include "tests/ui/lua_host_fixture.h"
#include "ui/lua/ui_lua_helper.h"
#include "ui/widgets/event_trigger_listener.h"
#include "ui/widgets/long_press_event.h"
#include "ui/widgets/ui_touch_listener.h"

namespace uitest {
namespace {

// Runs a script host with a Hear function that collects what script callbacks report, and puts C++
// controls into script globals. The first tests wire controls through UILuaHelper, trigger them
// from C++ and compare the collected text. The listener tests call the pointer handlers directly,
// in the order an event system would, and step frames to let held presses grow long. Both kinds
// check order as well as content, since the records keep the sequence.
class EventHelpersTest : public LuaHostTest {
 protected:
  void SetUp() override {
    LuaHostTest::SetUp();
    // Hear joins its arguments with spaces by table.concat, which takes only strings and numbers;
    // a boolean has to go through tostring first.
    Chunk("Main.lua", R"(
      TBX = { component_config = {}, OldComponentIndex_config = {}, MapTheme_config = {} }
      heard = {}
      function Hear(...) heard[#heard + 1] = table.concat({ ... }, " ") end
    )");
    Pack();
    StartHost();
  }
  void Run(const std::string& text) { ASSERT_TRUE(host->state()->DoString(text)); }
  std::string Heard() { return Text("table.concat(heard, ',')"); }
  // Passes the object's run-time type, so scripts see the derived class although the parameter is
  // a plain Object. The object must not be null, because typeid on a null reference throws.
  void Bind(const char* global, rt::Object* o) {
    lua_State* L = host->state()->L();
    // Guards the script stack around the push; setting the global takes the pushed value off
    // again.
    rt::lua::detail::StackGuard g(L);
    rt::lua::detail::PushObject(L, o, typeid(*o));
    lua_setglobal(L, global);
  }
  template <class T>
  T* Control(const char* name) {
    rt::GameObject* go = rt::GameObject::Create(name);
    go->AddComponent<rt::RectTransform>();
    return go->AddComponent<T>();
  }
  // Sets the position only. Tests that need a press position or a delta fill those in themselves.
  static rt::PointerEventData At(rt::Vector2 p) {
    rt::PointerEventData e;
    e.position = p;
    return e;
  }
};

TEST_F(EventHelpersTest, ClickListenersRunInTheirOrderAndClearingRemovesEveryRunTimeOne) {
  auto* btn = Control<rt::Button>("Buy");
  int persistent = 0;
  // A persistent listener stands for one saved with the template, in contrast to those added at
  // run time.
  btn->onClick().AddPersistentListener([&] { ++persistent; });
  Bind("btn", btn);
  Run(R"(
    UILuaHelper.ButtonOnClick(btn, function() Hear("first") end)
    UILuaHelper.ButtonOnClick(btn, function() Hear("second") end)
    UILuaHelper.ButtonOnClick(nil, function() Hear("never") end)
    UILuaHelper.ButtonOnClick(btn, nil)
  )");
  // Only the two script functions count: the persistent listener is not included, and the calls
  // with a nil button or a nil function added nothing.
  EXPECT_EQ(btn->onClick().listenerCount(), 2);
  btn->onClick().Invoke();
  EXPECT_EQ(Heard(), "first,second");
  Run("UILuaHelper.ButtonClearOnClick(btn)");
  btn->onClick().Invoke();
  EXPECT_EQ(Heard(), "first,second");
  // It ran on both clicks, so clearing took away the script listeners alone.
  EXPECT_EQ(persistent, 2);  // the template's listener stays
}

TEST_F(EventHelpersTest, ValueListenersReceiveTheEventsValues) {
  auto* input = Control<rt::InputField>("Name");
  auto* slider = Control<rt::Slider>("Volume");
  auto* toggle = Control<rt::Toggle>("Music");
  auto* drop = Control<rt::Dropdown>("Quality");
  auto* scroll = Control<rt::ScrollRect>("List");
  Bind("input", input);
  Bind("slider", slider);
  Bind("toggle", toggle);
  Bind("drop", drop);
  Bind("scroll", scroll);
  Run(R"(
    UILuaHelper.InputFieldOnValueChanged(input, function(t) Hear("text", t) end)
    UILuaHelper.InputFieldOnEndEdit(input, function(t) Hear("end", t) end)
    UILuaHelper.InputFieldOnEndEdit(input, nil)
    UILuaHelper.SliderOnValueChanged(slider, function(v) Hear("slider", v) end)
    UILuaHelper.ToggleOnValueChanged(toggle, function(on) Hear("toggle", tostring(on)) end)
    UILuaHelper.DropDownOnValueChanged(drop, function(i) Hear("drop", i) end)
    UILuaHelper.ScrollRectOnValueChanged(scroll, function(x, y) Hear("scroll", x, y) end)
  )");
  // The end-edit listener without a function is there and calls nothing.
  EXPECT_EQ(input->onEndEdit().listenerCount(), 2);
  // Setting the text raises the change event by itself, while the end of editing has to be invoked
  // by hand.
  input->SetText("bob");
  input->onEndEdit().Invoke("bob");
  slider->SetValue(0.5f);
  toggle->SetIsOn(true);
  // The options come first, because without them there is no entry 1 to select.
  drop->AddOptions(std::vector<std::string>{"low", "high"});
  drop->SetValue(1);
  scroll->onValueChanged().Invoke({0.25f, 1});
  // Floats arrive with a fraction, so 1 reads "1.0", while the dropdown's index is an integer and
  // reads "1". The scroll position comes as two numbers, not as a vector.
  EXPECT_EQ(Heard(), "text bob,end bob,slider 0.5,toggle true,drop 1,scroll 0.25 1.0");
  Run(R"(
    UILuaHelper.InputFieldClearOnValueChanged(input) UILuaHelper.InputFieldClearOnEndEdit(input)
    UILuaHelper.SliderClearOnValueChanged(slider) UILuaHelper.ToggleClearOnValueChanged(toggle)
    UILuaHelper.DropDownClearOnValueChanged(drop) UILuaHelper.ScrollRectClearOnValueChanged(scroll)
  )");
  // Clearing must also remove the end-edit listener that had no function.
  for (int n : {input->onValueChanged().listenerCount(), input->onEndEdit().listenerCount(),
                slider->onValueChanged().listenerCount(), toggle->onValueChanged().listenerCount(),
                drop->onValueChanged().listenerCount(), scroll->onValueChanged().listenerCount()})
    EXPECT_EQ(n, 0);
}

TEST_F(EventHelpersTest, DropdownOptionsAndImages) {
  auto* drop = Control<rt::Dropdown>("Heads");
  auto* img = Control<rt::Image>("Head");
  auto* tex = rt::Object::New<rt::Texture2D>(4, 4);
  rt::Sprite* sp = rt::Sprite::Create(tex, rt::Rect(0, 0, 4, 4));
  Bind("drop", drop);
  Bind("img", img);
  Bind("sp", sp);
  Run(R"(
    UILuaHelper.DropDownAddOptionWithText(drop, "one")
    UILuaHelper.DropDownAddOptionWithText(drop, "")
    UILuaHelper.DropDownAddOptionWithText(drop, nil)
    UILuaHelper.DropDownAddOptionWithSprite(drop, sp)
    UILuaHelper.DropDownAddOptionWithSprite(drop, nil)
    UILuaHelper.DropDownAddOption(drop, sp, "")
    UILuaHelper.DropDownAddOption(drop, sp, nil)
    UILuaHelper.DropDownAddOption(drop, nil, "x")
    UILuaHelper.ImageSetImage(img, nil)
    UILuaHelper.ImageSetImage(nil, sp)
  )");
  // Three of the eight calls add an option. The text variant refuses both empty and nil text, the
  // sprite variant refuses nil, and the combined one needs a sprite and a text that is not nil but
  // may be empty.
  ASSERT_EQ(drop->options().size(), 3u);
  EXPECT_EQ(drop->options()[0].text, "one");
  EXPECT_EQ(drop->options()[1].image.get(), sp);
  EXPECT_EQ(drop->options()[2].text, "");
  EXPECT_EQ(drop->options()[2].image.get(), sp);
  // Neither call with a nil argument sets a sprite, and the one without an image is simply
  // ignored.
  EXPECT_EQ(img->sprite(), nullptr);
  Run("UILuaHelper.ImageSetImage(img, sp)");
  EXPECT_EQ(img->sprite(), sp);
}

TEST_F(EventHelpersTest, ALongPressSuppressesTheClickAndReportsPressBothWays) {
  auto* l = EventTriggerListener::GetListener(rt::GameObject::Create("Skill"));
  // Asking again returns the listener already on the object, so callbacks set by different callers
  // end up in one place.
  EXPECT_EQ(EventTriggerListener::GetListener(l->gameObject()), l);
  std::vector<std::string> got;
  l->onPointerDown = [&](rt::GameObject*) { got.push_back("down"); };
  l->onPointerUp = [&](rt::GameObject*) { got.push_back("up"); };
  l->onPointerClick = [&](rt::GameObject*) { got.push_back("click"); };
  l->onLongPress = [&](rt::GameObject*) { got.push_back("long"); };
  l->onPress = [&](bool on) { got.push_back(on ? "press" : "release"); };
  l->onPointerUpEx = [&](bool swipe) { got.push_back(swipe ? "swipe" : "still"); };
  rt::PointerEventData e = At({100, 100});
  l->OnPointerDown(e);
  // Long enough for the hold to count as a long press, which is reported during these frames,
  // before the release.
  Frames(36);  // 0.6 s
  l->OnPointerUp(e);
  l->OnPointerClick(e);
  // The click is delivered but swallowed after a long press. On the way up the order is up,
  // release, then the swipe report.
  EXPECT_EQ(got, (std::vector<std::string>{"down", "long", "press", "up", "release", "still"}));

  // A short press clicks; dragging 9 units away is a swipe, staying within 8 is not.
  for (auto [to, want] : {std::pair{rt::Vector2{109, 100}, "swipe"}, std::pair{rt::Vector2{108, 92}, "still"}}) {
    // The distance is taken per axis: (109, 100) is 9 away in x and counts as a swipe, while (108,
    // 92) is 8 away in both, about 11 in a straight line, and does not.
    got.clear();
    l->OnPointerDown(e);
    rt::PointerEventData d = At(to);
    l->OnDrag(d);
    l->OnPointerUp(d);
    l->OnPointerClick(d);
    // Neither press nor release appears, so onPress belongs to long presses only. A swipe does not
    // hold back the click.
    EXPECT_EQ(got, (std::vector<std::string>{"down", "up", want, "click"}));
  }
  // After clear() only the press and release reports stay.
  l->clear();
  got.clear();
  l->OnPointerDown(e);
  Frames(36);
  l->OnPointerUp(e);
  // The down, long and up callbacks are gone, while the press and swipe callbacks still answer.
  EXPECT_EQ(got, (std::vector<std::string>{"press", "release", "still"}));
}

TEST_F(EventHelpersTest, AHeldLongPressTicksOnTheFrameAfterAndThenEveryTenthOfASecond) {
  auto* l = LongPressEvent::GetListener(rt::GameObject::Create("Fire"));
  std::vector<std::pair<std::string, int>> got;
  // The callbacks capture this variable and the loop below counts with it, so each entry carries
  // the frame it came in.
  int frame = 0;
  l->onLongPress = [&](rt::GameObject*) { got.push_back({"long", frame}); };
  l->onLongPressContinue = [&](rt::GameObject*) { got.push_back({"tick", frame}); };
  l->onPointerClick = [&](rt::GameObject*) { got.push_back({"click", frame}); };
  rt::PointerEventData e = At({0, 0});
  l->OnPointerDown(e);
  for (frame = 1; frame <= 60; ++frame) Frames(1);  // 1 s at 60 frames a second
  l->OnPointerUp(e);
  l->OnPointerClick(e);
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0].first, "long");
  // 0.5 s (the frame after when the float clock rounds just below it).
  EXPECT_GE(got[0].second, 30);
  EXPECT_LE(got[0].second, 31);
  // The first tick does not wait for an interval; it follows on the very next frame.
  EXPECT_EQ(got[1], (std::pair<std::string, int>{"tick", got[0].second + 1}));
  int ticks = 0;
  for (auto& g : got) ticks += g.first == "tick";
  // A tenth of a second is 6 frames. With the first tick at frame 31, the others fall near 37, 43,
  // 49 and 55, five in all, and one either way is left for rounding.
  EXPECT_GE(ticks, 4);
  EXPECT_LE(ticks, 6);
  // The click sent after the release was suppressed, as the hold had already become a long press.
  EXPECT_NE(got.back().first, "click");
  // A paused game never reaches a long press.
  got.clear();
  // At scale zero the game clock stands still, so the hold gains no time however many frames pass.
  rt::Time::SetTimeScale(0);
  l->OnPointerDown(e);
  Frames(60);
  EXPECT_TRUE(got.empty());
  // The scale is global and would otherwise stay at zero for later tests.
  rt::Time::SetTimeScale(1);
}

TEST_F(EventHelpersTest, DragsAndScrollsAlsoReachTheEnclosingScrollView) {
  auto* scroll = Control<rt::ScrollRect>("List");
  rt::GameObject* content = rt::GameObject::Create("Content");
  auto* contentRect = content->AddComponent<rt::RectTransform>();
  // Ten times as tall as the view of 100, so there is room to move vertically; sideways movement
  // is switched off below.
  contentRect->SetSizeDelta({100, 1000});
  content->transform()->SetParent(scroll->transform());
  scroll->SetContent(contentRect);
  scroll->transform()->gameObject()->GetComponent<rt::RectTransform>()->SetSizeDelta({100, 100});
  scroll->horizontal = false;
  rt::GameObject* item = rt::GameObject::Create("Item");
  item->AddComponent<rt::RectTransform>();
  item->transform()->SetParent(content->transform());
  auto* l = EventTriggerListener::GetListener(item);
  std::vector<rt::Vector2> exPositions;
  l->onDragEx = [&](rt::GameObject*, const rt::PointerEventData& d) { exPositions.push_back(d.position); };
  Frames(1);  // start: the listener finds the scroll view above it
  ASSERT_EQ(l->scrollRect.get(), scroll);
  rt::Vector2 before = contentRect->anchoredPosition();
  rt::PointerEventData e = At({50, 50});
  e.pressPosition = {50, 50};
  l->OnPointerDown(e);
  // The whole sequence of begin, drag and end is sent, because a scroll view measures a drag from
  // where it began.
  l->OnBeginDrag(e);
  rt::PointerEventData d = At({50, 80});
  d.pressPosition = {50, 50};
  d.delta = {0, 30};
  l->OnDrag(d);
  l->OnEndDrag(d);
  // One entry: onDragEx answers to the drag itself, not to its beginning or end.
  EXPECT_EQ(exPositions, (std::vector<rt::Vector2>{{50, 80}}));
  // The item handled the drag and the content moved as well, so the event was passed on instead of
  // being used up.
  EXPECT_NE(contentRect->anchoredPosition().y, before.y);
}

TEST_F(EventHelpersTest, TouchAndDragSlotsHoldOneScriptFunctionEach) {
  auto* touch = rt::GameObject::Create("Pad")->AddComponent<UITouchListener>();
  // Both listeners share one object but keep separate slots: four for touches and three for drags.
  auto* drag = touch->gameObject()->AddComponent<UIDragListener>();
  Bind("touch", touch);
  Bind("drag", drag);
  Run(R"(
    touch:RegisterTouchBeginFunc(function(p) Hear("begin", p.x, p.y) end)
    touch:RegisterTouchMoveFunc(function(p) Hear("move", p.x) end)
    touch:RegisterTouchEndFunc(function(p) Hear("end", p.x) end)
    touch:RegisterTouchCancelFunc(function(p) Hear("cancel") end)
    drag:RegisterDragBeginFunc(function(p) Hear("dragbegin", p.x) end)
    drag:RegisterDragMoveFunc(function(p) Hear("dragmove", p.x) end)
    drag:RegisterDragEndFunc(function(p) Hear("dragend", p.x) end)
  )");
  rt::PointerEventData e = At({3, 4});
  touch->OnPointerDown(e);
  touch->OnDrag(e);
  touch->OnPointerUp(e);
  // Leaving the area is what the scripts hear as a cancelled touch.
  touch->OnPointerExit(e);
  drag->OnBeginDrag(e);
  drag->OnDrag(e);
  drag->OnEndDrag(e);
  EXPECT_EQ(Heard(), "begin 3.0 4.0,move 3.0,end 3.0,cancel,dragbegin 3.0,dragmove 3.0,dragend 3.0");

  // Replacing a function lets the old one go; registering none empties the slot.
  host->state()->Collect();
  const int held = host->state()->refCount();
  Run("touch:RegisterTouchBeginFunc(function() Hear('new') end) touch:RegisterTouchMoveFunc(nil)");
  host->state()->Collect();
  // The new begin function replaces the old one, which leaves the count alone, and the emptied
  // move slot gives one back.
  EXPECT_EQ(host->state()->refCount(), held - 1);
  Run("heard = {}");
  touch->OnPointerDown(e);
  touch->OnDrag(e);
  // The drag adds nothing: an empty slot is skipped without an error.
  EXPECT_EQ(Heard(), "new");
  rt::Object::DestroyImmediate(touch->gameObject());
  host->state()->Collect();
  // One of the seven functions went with the emptied slot, and destroying the object releases the
  // other six.
  EXPECT_EQ(host->state()->refCount(), held - 7);
}

}  // namespace
}  // namespace uitest
