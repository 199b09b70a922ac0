/*
 * Records immediate-mode controls as draw commands and answers button calls from scripted presses.
 * RunPass, hooked to the engine's render phase, clears the current record, takes over the queued
 * presses and calls OnGUI on the live, enabled handlers; controls called there go through Record,
 * which applies the innermost group's origin and clip. GUILayout controls work out a rectangle
 * from the innermost area and hand it to the GUI call of the same name. The stacks, records and
 * presses share one State, so Begin and End calls have to balance.
 */
#include "runtime/gui/gui.h"

#include <algorithm>
#include <optional>

#include "runtime/engine/engine.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"

namespace rt {
namespace {

constexpr float kLayoutLineHeight = 20;

struct Group {
  Vector2 origin;  // screen position of the group's corner
  Rect clip;       // visible screen rectangle
};

struct LayoutArea {
  Rect rect;  // screen rectangle
  float cursor = 0;
  int lastMarginBottom = 0;
  bool first = true;
};

struct ScriptedPress {
  std::optional<Vector2> point;
  std::string text;
};

struct State {
  std::vector<GUIDrawCommand> current, last;
  std::vector<Group> groups;
  std::vector<LayoutArea> areas;
  std::vector<ScriptedPress> queued, active;  // queued for the next pass, active in this one
  int passes = 0;
  bool inPass = false;
  GUISkin skin = [] {
    GUISkin s;
    s.label.padding = {2, 2, 1, 2};
    s.label.margin = {4, 4, 2, 2};
    s.label.clipping = false;
    s.button.padding = {6, 6, 3, 3};
    s.button.margin = {4, 4, 3, 3};
    s.box.padding = {4, 4, 4, 4};
    s.box.margin = {4, 4, 4, 4};
    s.window.padding = {8, 8, 18, 8};
    return s;
  }();
};

State& S() {
  static State s;
  return s;
}

RT_STATIC_RESET_ORDERED(GUI, -10, { GUIRecorder::Reset(); });

// The lambda runs for its side effect, once at static initialisation; Reset leaves the hook in
// place.
const bool kHooked = [] {
  Engine::AddHook(Engine::Phase::Render, [] { GUIRecorder::RunPass(); });
  return true;
}();

// Rectangles that miss each other give an empty one, not a negative size: x ranges 0..10 and
// 20..30 give x0 = 20 and x1 = 10, and max(20, 10) makes the width 0.
Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
  float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  return Rect::MinMaxRect(x0, y0, std::max(x0, x1), std::max(y0, y1));
}

Rect ScreenClip() {
  const auto& g = S().groups;
  if (!g.empty()) return g.back().clip;
  // No group: nothing clips (the screen size is the host's business).
  return Rect(-1e9f, -1e9f, 2e9f, 2e9f);
}

Vector2 Origin() {
  const auto& g = S().groups;
  return g.empty() ? Vector2::zero : g.back().origin;
}

// Disabled and hidden controls are recorded too. The reference points into the current vector, so
// use it before the next Record call, which may move the storage.
GUIDrawCommand& Record(GUIDrawCommand::Kind kind, const Rect& local, std::string_view text, const GUIStyle& style) {
  GUIDrawCommand c;
  c.kind = kind;
  Vector2 o = Origin();
  c.rect = Rect(local.x + o.x, local.y + o.y, local.width, local.height);
  c.clip = ScreenClip();
  c.text = std::string(text);
  c.style = style.name;
  c.color = GUI::color * GUI::contentColor;
  c.enabled = GUI::enabled;
  c.visible = c.rect.Overlaps(c.clip);
  c.depth = GUI::depth;
  S().current.push_back(std::move(c));
  return S().current.back();
}

// Whether a scripted press lands on this button; the press is used up when it does.
bool ClaimPress(const GUIDrawCommand& c) {
  if (!c.enabled || !c.visible) return false;
  auto& presses = S().active;
  for (auto it = presses.begin(); it != presses.end(); ++it) {
    // A point has to lie in the clip too, so the cut-off part of a button takes no press; a text
    // press needs the whole label to match.
    bool hit = it->point ? (c.rect.Contains(*it->point) && c.clip.Contains(*it->point)) : it->text == c.text;
    if (hit) {
      // Each press serves one button, so of two overlapping buttons the one called first gets it.
      presses.erase(it);
      return true;
    }
  }
  return false;
}

// Next rectangle of a layout control, in the coordinates of the enclosing group.
Rect LayoutNext(const GUIStyle& style, float height) {
  auto& areas = S().areas;
  if (areas.empty()) {
    // Layout outside an area uses the whole screen from the top left.
    LayoutArea screen;
    screen.rect = Rect(0, 0, 1e6f, 1e6f);
    areas.push_back(screen);
  }
  LayoutArea& a = areas.back();
  // Neighbouring margins merge into the larger one. With height 20, a first control with margins
  // of 2 above and below sits at y = 2 and leaves the cursor at 22; a next one with 3 above gets
  // max(2, 3) = 3 and sits at 25.
  float gap = a.first ? float(style.margin.top) : float(std::max(a.lastMarginBottom, style.margin.top));
  float y = a.cursor + gap;
  float h = style.fixedHeight > 0 ? style.fixedHeight : height;
  float w = style.fixedWidth > 0 ? style.fixedWidth : a.rect.width - float(style.margin.horizontal());
  a.cursor = y + h;
  a.lastMarginBottom = style.margin.bottom;
  a.first = false;
  // Areas are groups, so area-relative is group-relative.
  return Rect(float(style.margin.left), y, w, h);
}

}  // namespace

Color GUI::color = Color::white;
Color GUI::backgroundColor = Color::white;
Color GUI::contentColor = Color::white;
bool GUI::enabled = true;
int GUI::depth = 0;

GUIStyle& GUIStyle::none() {
  static GUIStyle s("none");
  return s;
}

GUISkin& GUI::skin() { return S().skin; }

void GUI::Label(const Rect& r, std::string_view text) { Label(r, text, skin().label); }
void GUI::Label(const Rect& r, std::string_view text, const GUIStyle& style) {
  Record(GUIDrawCommand::Kind::Label, r, text, style);
}
bool GUI::Button(const Rect& r, std::string_view text) { return Button(r, text, skin().button); }
bool GUI::Button(const Rect& r, std::string_view text, const GUIStyle& style) {
  GUIDrawCommand& c = Record(GUIDrawCommand::Kind::Button, r, text, style);
  c.pressed = ClaimPress(c);
  return c.pressed;
}
void GUI::Box(const Rect& r, std::string_view text) { Box(r, text, skin().box); }
void GUI::Box(const Rect& r, std::string_view text, const GUIStyle& style) {
  Record(GUIDrawCommand::Kind::Box, r, text, style);
}

void GUI::DrawTexture(const Rect& r, const Object* image) {
  GUIDrawCommand& c = Record(GUIDrawCommand::Kind::Texture, r, {}, GUIStyle::none());
  if (image) c.texture = image->id();
}

void GUI::BeginGroup(const Rect& r, std::string_view text) { BeginGroup(r, text, GUIStyle::none()); }
void GUI::BeginGroup(const Rect& r, std::string_view text, const GUIStyle& style) {
  GUIDrawCommand& c = Record(GUIDrawCommand::Kind::Group, r, text, style);
  // c.rect is already in screen coordinates, so nested offsets add up: a group at (10, 10) inside
  // one at (100, 50) starts at (110, 60). Cutting with c.clip keeps a child from showing outside
  // its parent.
  S().groups.push_back({c.rect.position(), Intersect(c.rect, c.clip)});
}
void GUI::EndGroup() {
  if (S().groups.empty()) {
    Debug::LogError("You are popping more GUIClips than you are pushing. Make sure they are balanced.");
    return;
  }
  S().groups.pop_back();
}

void GUILayout::BeginArea(const Rect& r) {
  GUIDrawCommand& c = Record(GUIDrawCommand::Kind::Area, r, {}, GUIStyle::none());
  // An area is also a group, which carries its position; EndArea therefore has to pop both stacks.
  S().groups.push_back({c.rect.position(), Intersect(c.rect, c.clip)});
  LayoutArea a;
  a.rect = Rect(0, 0, r.width, r.height);
  S().areas.push_back(a);
}
void GUILayout::EndArea() {
  if (S().areas.empty()) {
    Debug::LogError("You are ending an area that was never begun. Make sure BeginArea and EndArea are balanced.");
    return;
  }
  S().areas.pop_back();
  GUI::EndGroup();
}
void GUILayout::Label(std::string_view text) { Label(text, GUI::skin().label); }
void GUILayout::Label(std::string_view text, const GUIStyle& style) {
  GUI::Label(LayoutNext(style, kLayoutLineHeight), text, style);
}
bool GUILayout::Button(std::string_view text) { return Button(text, GUI::skin().button); }
bool GUILayout::Button(std::string_view text, const GUIStyle& style) {
  return GUI::Button(LayoutNext(style, kLayoutLineHeight), text, style);
}
void GUILayout::Box(std::string_view text) {
  GUI::Box(LayoutNext(GUI::skin().box, kLayoutLineHeight), text, GUI::skin().box);
}
void GUILayout::Space(float pixels) {
  // Called for its side effect: it creates the screen area, so that back() below is valid.
  if (S().areas.empty()) LayoutNext(GUIStyle::none(), 0);
  S().areas.back().cursor += pixels;
}

const std::vector<GUIDrawCommand>& GUIRecorder::lastFrame() { return S().last; }
const std::vector<GUIDrawCommand>& GUIRecorder::current() { return S().current; }
// A press queued inside OnGUI waits for the following pass, because RunPass has already taken the
// queue.
void GUIRecorder::PressAt(Vector2 p) { S().queued.push_back({p, {}}); }
void GUIRecorder::Press(std::string_view text) { S().queued.push_back({std::nullopt, std::string(text)}); }
int GUIRecorder::passCount() { return S().passes; }

// Matches commands of any kind, not just buttons. The pointer goes into the last record and is
// stale once another pass ends or Reset runs.
const GUIDrawCommand* GUIRecorder::Find(std::string_view text) {
  for (const auto& c : S().last)
    if (c.text == text) return &c;
  return nullptr;
}

namespace {
std::vector<OnGUIHandler*>& Handlers() {
  static std::vector<OnGUIHandler*> v;
  return v;
}
}  // namespace

// The derived object is not built yet, so whether it is a Component can only be asked later, in
// RunPass.
OnGUIHandler::OnGUIHandler() { Handlers().push_back(this); }
OnGUIHandler::~OnGUIHandler() {
  auto& v = Handlers();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void GUIRecorder::RunPass() {
  State& s = S();
  // An OnGUI that called RunPass would otherwise clear the record it is writing to.
  if (s.inPass) return;
  s.inPass = true;
  s.current.clear();
  s.active = std::move(s.queued);
  s.queued.clear();
  // Reused between frames: the pass allocates nothing once warm.
  static std::vector<Component*> handlers;
  handlers.clear();
  // The loop below runs over this separate list, so a handler that registers during OnGUI does not
  // upset it and first runs in the next pass.
  for (OnGUIHandler* h : Handlers())
    if (auto* c = dynamic_cast<Component*>(h); c && c->IsAlive() && c->isActiveAndEnabled()) handlers.push_back(c);
  std::stable_sort(handlers.begin(), handlers.end(),
                   [](Component* a, Component* b) { return a->creationSeq() < b->creationSeq(); });
  for (Component* c : handlers) {
    // An earlier OnGUI in this pass may have disabled this component.
    if (!c->IsAlive() || !c->isActiveAndEnabled()) continue;
    size_t groupsBefore = s.groups.size(), areasBefore = s.areas.size();
    // Controls of one handler do not leak colour or enabled state into the next.
    Color col = GUI::color, bg = GUI::backgroundColor, content = GUI::contentColor;
    bool en = GUI::enabled;
    dynamic_cast<OnGUIHandler*>(c)->OnGUI();
    if (s.groups.size() != groupsBefore || s.areas.size() != areasBefore) {
      Debug::LogError("GUI Error: groups or areas left open at the end of OnGUI");
      // Drops what was left open, so that it does not shift or clip the next handler. min keeps
      // resize from growing the stack with empty entries after too many pops.
      s.groups.resize(std::min(s.groups.size(), groupsBefore));
      s.areas.resize(std::min(s.areas.size(), areasBefore));
    }
    GUI::color = col, GUI::backgroundColor = bg, GUI::contentColor = content, GUI::enabled = en;
  }
  s.active.clear();
  s.last = s.current;
  ++s.passes;
  s.inPass = false;
}

void GUIRecorder::Reset() {
  // Assigns in place, so references from skin() stay valid but see the default styles again.
  // Registered handlers live outside State and are kept.
  S() = State{};
  GUI::color = GUI::backgroundColor = GUI::contentColor = Color::white;
  GUI::enabled = true;
  GUI::depth = 0;
}

}  // namespace rt
