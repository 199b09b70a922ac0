#pragma once
// On-screen logs: the debug panel of game-thread log entries, and a short list of lines code posts.
#include <deque>
#include <string>

#include "runtime/engine/component.h"
#include "runtime/engine/log.h"
#include "runtime/gui/gui.h"
#include "runtime/math/color.h"

class VisualizationLog : public rt::ScriptBehaviour, public rt::OnGUIHandler {
 public:
  bool open = true;
  bool isShowLog = false;
  // Newest first; reset to the newest entry alone beyond 8192 characters.
  std::string logs;
  rt::Color textColor = rt::Color::white;
  rt::Color logColor = rt::Color::cyan;
  rt::Color warningColor = rt::Color(1, 0.92156863f, 0.015686275f, 1);
  rt::Color errorColor = rt::Color::red;
  rt::Color exceptionColor = rt::Color::red;
  rt::Color assertColor = rt::Color::white;
  rt::Vector2 scroll;
  rt::GUIStyle labelStyle;

  void HandleLog(const std::string& logString, const std::string& stackTrace, rt::LogType type);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnGUI() override;

 private:
  int token_ = -1;
};

class GUILog : public rt::ScriptBehaviour, public rt::OnGUIHandler {
 public:
  static constexpr size_t kMaxLines = 20;
  // The component, made with its object "GUILog" when missing.
  static GUILog* intsance();
  static void Log(const std::string& info);
  std::deque<std::string> listLogs;

  void OnGUI() override;
  void OnDestroy() override;

 private:
  static inline rt::Ref<GUILog> _intsance;
};
