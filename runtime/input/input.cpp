/*
 * Turns device state reported by the host into a per-frame snapshot that game code queries. The
 * Set and Add calls and EndTouch write to Pending; NextFrame, hooked to the start of the engine
 * frame, latches it into Frame, which the getters read, so a key or button does not change halfway
 * through a frame. Frame also keeps the previous keys and buttons, from which the Down and Up
 * queries find edges. SetGyro and ResetInputAxes are exceptions that change Frame at once.
 */
#include "runtime/input/input.h"

#include <algorithm>
#include <array>
#include <set>

#include "runtime/engine/engine.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"

namespace rt {
namespace {

constexpr int kMouseButtons = 7;
constexpr float kMouseAxisScale = 0.1f;
constexpr float kKeyAxisSensitivity = 3.0f;
constexpr float kKeyAxisGravity = 3.0f;

struct Finger {
  int id = 0;
  Vector2 position;
  bool lifted = false;
  bool canceled = false;
  bool seen = false;  // reported in a frame already
};

// Device state between latches. Buttons, keys and fingers persist from frame to frame, while
// scroll and typed text add up and are emptied by NextFrame.
struct Pending {
  Vector2 mousePosition;
  std::array<bool, kMouseButtons> mouse{};
  Vector2 scroll;
  bool mousePresent = true;
  std::set<int> keys;
  std::string typed;
  std::vector<Finger> fingers;  // in order of first contact
  bool touchSupported = false;
  Vector3 acceleration{0, 0, -1};
};

struct Frame {
  std::array<bool, kMouseButtons> mouse{}, mousePrev{};
  Vector2 mousePosition, mouseDelta, scroll;
  bool mousePresent = true;
  bool mousePositionKnown = false;
  std::set<int> keys, keysPrev;
  std::string typed;
  std::vector<Touch> touches;
  std::vector<Touch> lastTouches;
  bool touchSupported = false;
  Vector3 acceleration{0, 0, -1};
  Gyroscope gyro;
  float horizontal = 0, vertical = 0;
};

struct State {
  Pending pending;
  Frame frame;
};

State& S() {
  static State s;
  return s;
}

RT_STATIC_RESET_ORDERED(Input, -10, { Input::Reset(); });

// Latches the devices at the start of every engine frame; the hook outlives test resets.
const bool kHooked = [] {
  Engine::AddHook(Engine::Phase::FrameStart, [] { Input::NextFrame(); });
  return true;
}();

bool Held(const std::set<int>& keys, KeyCode k) { return keys.count(int(k)) != 0; }

bool ValidButton(int button) {
  if (button >= 0 && button < kMouseButtons) return true;
  Debug::LogErrorFormat("Invalid mouse button index {}", button);
  return false;
}

// Two keys on one side count once and opposite sides cancel: LeftArrow with D gives 1 - 1 = 0.
float KeyAxisRaw(const std::set<int>& keys, KeyCode neg1, KeyCode neg2, KeyCode pos1, KeyCode pos2) {
  float v = 0;
  if (Held(keys, pos1) || Held(keys, pos2)) v += 1;
  if (Held(keys, neg1) || Held(keys, neg2)) v -= 1;
  return v;
}

// Moves toward the raw target like a digital axis: snap to 0 on reversal, gravity back to 0.
float SmoothAxis(float current, float target, float dt) {
  // With dt = 0.1 a held key takes the value from 0 to 0.3, 0.6, 0.9 and then 1, where it stops.
  // At 0.5 with target -1 it drops to 0 and ends the same frame at -0.3.
  if (target != 0) {
    if (current != 0 && (current > 0) != (target > 0)) current = 0;
    return Math::MoveTowards(current, target, kKeyAxisSensitivity * dt);
  }
  return Math::MoveTowards(current, 0, kKeyAxisGravity * dt);
}

struct NamedKey {
  const char* name;
  KeyCode key;
};
constexpr NamedKey kNamedKeys[] = {
    {"backspace", KeyCode::Backspace},   {"tab", KeyCode::Tab},
    {"return", KeyCode::Return},         {"enter", KeyCode::Return},
    {"escape", KeyCode::Escape},         {"space", KeyCode::Space},
    {"delete", KeyCode::Delete},         {"up", KeyCode::UpArrow},
    {"down", KeyCode::DownArrow},        {"right", KeyCode::RightArrow},
    {"left", KeyCode::LeftArrow},        {"right shift", KeyCode::RightShift},
    {"left shift", KeyCode::LeftShift},  {"right ctrl", KeyCode::RightControl},
    {"left ctrl", KeyCode::LeftControl}, {"right alt", KeyCode::RightAlt},
    {"left alt", KeyCode::LeftAlt},
};

// Names are case-sensitive. The offsets need the letter, digit, mouse and F-key codes to be
// consecutive in KeyCode.
KeyCode KeyByName(std::string_view name) {
  if (name.size() == 1) {
    char c = name[0];
    if (c >= 'a' && c <= 'z') return KeyCode(int(KeyCode::A) + (c - 'a'));
    if (c >= '0' && c <= '9') return KeyCode(int(KeyCode::Alpha0) + (c - '0'));
  }
  for (const auto& k : kNamedKeys)
    if (name == k.name) return k.key;
  if (name.size() == 7 && name.substr(0, 6) == "mouse " && name[6] >= '0' && name[6] <= '6')
    return KeyCode(int(KeyCode::Mouse0) + (name[6] - '0'));
  // At most two digits are read: "f12" gives n = 1, then 12, and so F1 + 11, while "f0" and "f13"
  // end as None.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
    int n = 0;
    for (char c : name.substr(1)) {
      if (c < '0' || c > '9') return KeyCode::None;
      n = n * 10 + (c - '0');
    }
    if (n >= 1 && n <= 12) return KeyCode(int(KeyCode::F1) + n - 1);
  }
  return KeyCode::None;
}

// An unknown name is logged on each call; the named queries then answer false without a lookup.
KeyCode CheckedKey(std::string_view name) {
  KeyCode k = KeyByName(name);
  if (k == KeyCode::None) Debug::LogErrorFormat("Input Key named: {} is unknown", name);
  return k;
}

// Mouse codes are read from the button array because SetKey stores them there and not in the key
// set.
bool KeyHeldIn(const std::set<int>& keys, const std::array<bool, kMouseButtons>& mouse, KeyCode k) {
  int code = int(k);
  if (code >= int(KeyCode::Mouse0) && code <= int(KeyCode::Mouse6)) return mouse[code - int(KeyCode::Mouse0)];
  return keys.count(code) != 0;
}

}  // namespace

bool Input::multiTouch_ = true;

int Input::touchCount() { return int(S().frame.touches.size()); }
const std::vector<Touch>& Input::touches() { return S().frame.touches; }
bool Input::touchSupported() { return S().frame.touchSupported; }

// index is a position in this frame's list, not a finger id; a bad one is logged and gives a
// default Touch.
Touch Input::GetTouch(int index) {
  const auto& t = S().frame.touches;
  if (index < 0 || index >= int(t.size())) {
    Debug::LogErrorFormat("Index out of bounds: touch {} of {}", index, t.size());
    return {};
  }
  return t[size_t(index)];
}

// ValidButton comes first so that && skips the array access for a bad index.
bool Input::GetMouseButton(int b) { return ValidButton(b) && S().frame.mouse[size_t(b)]; }
bool Input::GetMouseButtonDown(int b) {
  return ValidButton(b) && S().frame.mouse[size_t(b)] && !S().frame.mousePrev[size_t(b)];
}
bool Input::GetMouseButtonUp(int b) {
  return ValidButton(b) && !S().frame.mouse[size_t(b)] && S().frame.mousePrev[size_t(b)];
}
Vector3 Input::mousePosition() { return Vector3(S().frame.mousePosition); }
Vector2 Input::mouseScrollDelta() { return S().frame.scroll; }
bool Input::mousePresent() { return S().frame.mousePresent; }

bool Input::GetKey(KeyCode k) {
  const Frame& f = S().frame;
  return KeyHeldIn(f.keys, f.mouse, k);
}
bool Input::GetKeyDown(KeyCode k) {
  const Frame& f = S().frame;
  return KeyHeldIn(f.keys, f.mouse, k) && !KeyHeldIn(f.keysPrev, f.mousePrev, k);
}
bool Input::GetKeyUp(KeyCode k) {
  const Frame& f = S().frame;
  return !KeyHeldIn(f.keys, f.mouse, k) && KeyHeldIn(f.keysPrev, f.mousePrev, k);
}
bool Input::GetKey(std::string_view name) {
  KeyCode k = CheckedKey(name);
  return k != KeyCode::None && GetKey(k);
}
bool Input::GetKeyDown(std::string_view name) {
  KeyCode k = CheckedKey(name);
  return k != KeyCode::None && GetKeyDown(k);
}
bool Input::GetKeyUp(std::string_view name) {
  KeyCode k = CheckedKey(name);
  return k != KeyCode::None && GetKeyUp(k);
}

// Mouse buttons are not in the key set, so both have to be looked at.
bool Input::anyKey() {
  const Frame& f = S().frame;
  return !f.keys.empty() || std::any_of(f.mouse.begin(), f.mouse.end(), [](bool b) { return b; });
}
bool Input::anyKeyDown() {
  const Frame& f = S().frame;
  for (int k : f.keys)
    if (!f.keysPrev.count(k)) return true;
  for (size_t i = 0; i < f.mouse.size(); ++i)
    if (f.mouse[i] && !f.mousePrev[i]) return true;
  return false;
}
const std::string& Input::inputString() { return S().frame.typed; }

// Only the two keyboard axes are smoothed; other names, unknown ones included, go on to
// GetAxisRaw.
float Input::GetAxis(std::string_view axis) {
  const Frame& f = S().frame;
  if (axis == "Horizontal") return f.horizontal;
  if (axis == "Vertical") return f.vertical;
  return GetAxisRaw(axis);
}

float Input::GetAxisRaw(std::string_view axis) {
  const Frame& f = S().frame;
  if (axis == "Mouse X") return f.mouseDelta.x * kMouseAxisScale;
  if (axis == "Mouse Y") return f.mouseDelta.y * kMouseAxisScale;
  if (axis == "Mouse ScrollWheel") return f.scroll.y * kMouseAxisScale;
  if (axis == "Horizontal") return KeyAxisRaw(f.keys, KeyCode::LeftArrow, KeyCode::A, KeyCode::RightArrow, KeyCode::D);
  if (axis == "Vertical") return KeyAxisRaw(f.keys, KeyCode::DownArrow, KeyCode::S, KeyCode::UpArrow, KeyCode::W);
  Debug::LogErrorFormat("Input Axis {} is not setup.", axis);
  return 0;
}

// Keys stay held, so GetAxisRaw still reports a held direction and GetAxis climbs from 0 again at
// the next frame.
void Input::ResetInputAxes() {
  Frame& f = S().frame;
  f.horizontal = f.vertical = 0;
  f.mouseDelta = Vector2::zero;
}

Vector3 Input::acceleration() { return S().frame.acceleration; }
Gyroscope& Input::gyro() { return S().frame.gyro; }

void Input::SetMousePosition(Vector2 p) { S().pending.mousePosition = p; }
void Input::SetMouseButton(int b, bool held) {
  if (ValidButton(b)) S().pending.mouse[size_t(b)] = held;
}
void Input::AddMouseScroll(Vector2 d) { S().pending.scroll += d; }
void Input::SetMousePresent(bool present) { S().pending.mousePresent = present; }
// Only the state at the next latch counts: a key pressed and released between two frames is not
// seen.
void Input::SetKey(KeyCode k, bool held) {
  int code = int(k);
  if (code >= int(KeyCode::Mouse0) && code <= int(KeyCode::Mouse6)) {
    S().pending.mouse[size_t(code - int(KeyCode::Mouse0))] = held;
    return;
  }
  if (held)
    S().pending.keys.insert(code);
  else
    S().pending.keys.erase(code);
}
void Input::AddInputString(std::string_view typed) { S().pending.typed += typed; }

// Moves the finger with this id if it is still down, otherwise adds a contact at the end of the
// list. A lifted finger keeps its last position.
void Input::SetTouch(int id, Vector2 position) {
  auto& fs = S().pending.fingers;
  for (Finger& f : fs)
    if (f.id == id && !f.lifted) {
      f.position = position;
      return;
    }
  fs.push_back({id, position, false, false, false});
}

// Only marks the finger, because NextFrame has yet to report the end before the entry can go. An
// unknown id is ignored.
void Input::EndTouch(int id, bool canceled) {
  for (Finger& f : S().pending.fingers)
    if (f.id == id && !f.lifted) {
      f.lifted = true;
      f.canceled = canceled;
      return;
    }
}

void Input::SetTouchSupported(bool on) { S().pending.touchSupported = on; }
void Input::SetAcceleration(Vector3 g) { S().pending.acceleration = g; }
void Input::SetGyro(const Gyroscope& g) { S().frame.gyro = g; }

void Input::NextFrame() {
  State& s = S();
  Pending& p = s.pending;
  Frame& f = s.frame;
  float dt = Time::unscaledDeltaTime();

  // The old state is saved before it is overwritten, here and for the keys below; otherwise Down
  // and Up would compare equal states and never fire.
  f.mousePrev = f.mouse;
  f.mouse = p.mouse;
  // Needs the old mousePosition, so it comes before the assignment below. The first frame gives
  // zero instead of a jump from the origin.
  f.mouseDelta = f.mousePositionKnown ? p.mousePosition - f.mousePosition : Vector2::zero;
  f.mousePosition = p.mousePosition;
  f.mousePositionKnown = true;
  f.scroll = p.scroll;
  // Scroll is an amount, not a state; left in place it would count again in the next frame.
  p.scroll = Vector2::zero;
  f.mousePresent = p.mousePresent;
  f.keysPrev = f.keys;
  f.keys = p.keys;
  f.typed = std::move(p.typed);
  p.typed.clear();
  // A finger on the list counts as touch support even with the flag off. This is read before ended
  // fingers are erased.
  f.touchSupported = p.touchSupported || !p.fingers.empty();
  f.acceleration = p.acceleration;

  std::vector<Touch> next;
  for (Finger& finger : p.fingers) {
    const Touch* last = nullptr;
    for (const Touch& t : f.lastTouches)
      if (t.fingerId == finger.id) last = &t;
    Touch t;
    t.fingerId = finger.id;
    t.position = finger.position;
    // A finger put down and lifted between two frames still reports Began here, although lifted is
    // set; its end phase follows in the next frame, so callers see both.
    if (!finger.seen || !last) {
      t.phase = TouchPhase::Began;
      t.rawPosition = finger.position;
      t.deltaTime = dt;
    } else {
      t.rawPosition = last->rawPosition;
      t.deltaPosition = finger.position - last->position;
      bool moved = t.deltaPosition.sqrMagnitude() > 0;
      // Adds up while the finger rests: with dt = 0.02, a move and two still frames give 0.02,
      // 0.04 and 0.06, and the next move starts again at 0.02.
      t.deltaTime = moved ? dt : last->deltaTime + dt;
      if (finger.lifted)
        t.phase = finger.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
      else
        t.phase = moved ? TouchPhase::Moved : TouchPhase::Stationary;
    }
    finger.seen = true;
    next.push_back(t);
  }
  // A finger lifted after it was reported is gone once its end phase was seen.
  p.fingers.erase(
      std::remove_if(p.fingers.begin(), p.fingers.end(),
                     [&](const Finger& fg) {
                       for (const Touch& t : next)
                         if (t.fingerId == fg.id && (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled))
                           return true;
                       return false;
                     }),
      p.fingers.end());
  // Saved before the cut below, so fingers hidden while multiTouch_ is off keep their history and
  // do not begin again when it is turned on.
  f.lastTouches = next;
  // With multi-touch off, only the first finger on the list, the oldest contact, is shown.
  f.touches = multiTouch_ || next.size() <= 1 ? next : std::vector<Touch>{next.front()};

  // Has to follow the key latch above, since GetAxisRaw reads the new keys from Frame.
  f.horizontal = SmoothAxis(f.horizontal, GetAxisRaw("Horizontal"), dt);
  f.vertical = SmoothAxis(f.vertical, GetAxisRaw("Vertical"), dt);
}

void Input::Reset() {
  // Drops pending input as well, and mousePositionKnown, so the next frame shows no mouse
  // movement. multiTouch_ is kept outside State and needs its own line.
  S() = State{};
  multiTouch_ = true;
}

}  // namespace rt
