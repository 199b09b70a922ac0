/*
 * Draws two on-screen logs. The panel subscribes to game-thread log entries while enabled, turns
 * each into coloured rich text at the front of one string, and shows that string on request. The
 * other list is fed by direct calls to a static method, which creates its component when needed,
 * and is drawn as right-aligned lines.
 */
#include "foundation/logging/visualization_log.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/color.h"
#include "runtime/render/screen.h"

namespace {
std::string Hex(const rt::Color& c) { return rt::ColorUtility::ToHtmlStringRGB(c); }
}  // namespace

void VisualizationLog::Awake() { rt::Object::KeepAcrossScenes(gameObject()); }

void VisualizationLog::OnEnable() {
  // A token of -1 means not subscribed; the check prevents a second subscription that would show
  // each entry twice.
  if (token_ >= 0) return;
  token_ = rt::LogEvents::AddGameThread(
      [this](const std::string& m, const std::string& s, rt::LogType t) { HandleLog(m, s, t); });
}

void VisualizationLog::OnDisable() {
  if (token_ < 0) return;
  // The callback captures this, so it must be removed before the component goes away.
  rt::LogEvents::Remove(token_);
  token_ = -1;
}

void VisualizationLog::HandleLog(const std::string& logString, const std::string& stackTrace, rt::LogType type) {
  std::string first, second;
  size_t nl = stackTrace.find('\n');
  // Only the first two stack lines are kept. For "A\nB\nC", nl is 1 and nl2 is 3, so second gets 3
  // - 1 - 1 = 1 character, "B". Without a newline, first takes the whole text and second stays
  // empty.
  first = stackTrace.substr(0, nl);
  if (nl != std::string::npos) {
    size_t nl2 = stackTrace.find('\n', nl + 1);
    second = stackTrace.substr(nl + 1, nl2 == std::string::npos ? std::string::npos : nl2 - nl - 1);
  }
  // Stays null for a type the switch does not list, and the heading is then the plain type name.
  const rt::Color* kindColor = nullptr;
  switch (type) {
    case rt::LogType::Log:
      kindColor = &logColor;
      break;
    case rt::LogType::Warning:
      kindColor = &warningColor;
      break;
    case rt::LogType::Error:
      kindColor = &errorColor;
      break;
    case rt::LogType::Exception:
      kindColor = &exceptionColor;
      break;
    case rt::LogType::Assert:
      kindColor = &assertColor;
      break;
  }
  std::string kind = rt::LogTypeName(type);
  std::string heading = kindColor ? "<color=#" + Hex(*kindColor) + ">【—" + kind + "—】</color>" : kind;
  std::string entry =
      "<color=#" + Hex(textColor) + ">" + heading + "\n" + logString + "\n" + first + "\t\n" + second + "\n</color>";
  logs = entry + logs;
  // The size is counted in bytes, and a single entry above the limit is still kept whole.
  if (logs.size() > 8192) logs = entry;
}

void VisualizationLog::OnGUI() {
  if (!open) return;
  rt::GUILayout::BeginArea(rt::Rect(0, 0, float(rt::Screen::width()) / 2, float(rt::Screen::height())));
  // A button returns true in the call that handles its click. These test entries go through the
  // engine log, so they also reach this panel's own subscription.
  if (rt::GUILayout::Button("开始测试")) {
    rt::Debug::Log("Log");
    rt::Debug::LogWarning("Warning");
    rt::Debug::LogError("Error");
  }
  if (isShowLog) {
    if (rt::GUILayout::Button("隐藏日志")) isShowLog = false;
    // The list's scroll view: the clear button, then the entries.
    if (rt::GUILayout::Button("清空日志")) logs.clear();
    rt::GUILayout::Label(logs, labelStyle);
  } else if (rt::GUILayout::Button("显示日志")) {
    isShowLog = true;
  }
  rt::GUILayout::EndArea();
}

GUILog* GUILog::intsance() {
  if (!_intsance) _intsance = rt::GameObject::Create("GUILog")->AddComponent<GUILog>();
  return _intsance.get();
}

void GUILog::Log(const std::string& info) {
  auto& lines = intsance()->listLogs;
  lines.push_back(info);
  // One line is added per call, so removing one is enough to hold the bound; the oldest goes
  // first.
  if (lines.size() > kMaxLines) lines.pop_front();
}

void GUILog::OnGUI() {
  static rt::GUIStyle style = [] {
    rt::GUIStyle s("GUILog");
    s.fontSize = 25;
    s.alignment = rt::GUIAlignment::UpperRight;
    return s;
  }();
  float w = float(rt::Screen::width());
  float y = 0;
  for (const std::string& line : listLogs) {
    rt::GUI::Label(rt::Rect(0, y, w, 30), line, style);
    // Lines are 30 units apart with the oldest on top, so the third starts at y = 60.
    y += 30;
  }
}

void GUILog::OnDestroy() {
  // Only the current instance clears the reference, so destroying another one leaves it in place.
  if (_intsance.get() == this) _intsance.reset();
}

RT_TYPE(VisualizationLog, rt::ScriptBehaviour) {
  t.Field("open", &VisualizationLog::open);
  t.Field("isShowLog", &VisualizationLog::isShowLog);
}
RT_TYPE(GUILog, rt::ScriptBehaviour) {}
