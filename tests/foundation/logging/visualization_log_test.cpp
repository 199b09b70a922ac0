/*
 * Tests the log panel and the GUILog line list by logging messages and checking the collected text
 * or the recorded GUI commands. Buttons are pressed through GUIRecorder, and a frame must run
 * before the panel reacts.
 */
#include <gmock/gmock.h>

#include "foundation/logging/visualization_log.h"
#include "tests/runtime/engine/engine_fixture.h"

using enginetest::EngineTest;

namespace {

TEST_F(EngineTest, PanelCollectsColouredEntriesNewestFirst) {
  auto* panel = rt::GameObject::Create("Log")->AddComponent<VisualizationLog>();
  rt::Debug::SetStackTraceProvider([] { return std::string("at A()\nat B()\nat C()"); });
  rt::Debug::LogWarning("careful");
  EXPECT_EQ(panel->logs, "<color=#FFFFFF><color=#FFEB04>【—Warning—】</color>\ncareful\n\t\n\n</color>")
      << "warnings carry no stack text";
  rt::Debug::LogError("broken");
  // Of the three stack lines the first two are kept. Matching from the start also proves that the
  // error was put ahead of the older warning.
  EXPECT_THAT(
      panel->logs,
      ::testing::StartsWith("<color=#FFFFFF><color=#FF0000>【—Error—】</color>\nbroken\nat A()\t\nat B()\n</color>"));
  panel->HandleLog(std::string(9000, 'x'), "", rt::LogType::Log);
  EXPECT_EQ(panel->logs.find("broken"), std::string::npos) << "beyond 8192 characters only the newest stays";
  // A disabled panel no longer listens, so the message logged below must leave the cleared text
  // empty.
  panel->SetEnabled(false);
  panel->logs.clear();
  rt::Debug::Log("ignored");
  EXPECT_TRUE(panel->logs.empty());
}

TEST_F(EngineTest, PanelButtonsShowClearAndHide) {
  auto* panel = rt::GameObject::Create("Log")->AddComponent<VisualizationLog>();
  rt::Debug::SetConsoleOutput(false);
  rt::GUIRecorder::Press("显示日志");
  Frames(1);
  EXPECT_TRUE(panel->isShowLog);
  rt::GUIRecorder::Press("开始测试");
  Frames(1);
  // The button pressed above logs sample messages, and a warning title in the text shows that they
  // reached the panel.
  EXPECT_NE(panel->logs.find("Warning"), std::string::npos);
  rt::GUIRecorder::Press("清空日志");
  Frames(1);
  EXPECT_TRUE(panel->logs.empty());
  rt::Debug::SetConsoleOutput(true);
}

TEST_F(EngineTest, GUILogKeepsTheLastTwentyLines) {
  for (int i = 1; i <= 21; ++i) GUILog::Log("line " + std::to_string(i));
  auto& lines = GUILog::intsance()->listLogs;
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines.front(), "line 2");
  EXPECT_EQ(lines.back(), "line 21");
  EXPECT_EQ(GUILog::intsance()->gameObject()->name(), "GUILog");
  Frames(1);
  EXPECT_NE(rt::GUIRecorder::Find("line 21"), nullptr);
}

}  // namespace
