#pragma once
// The editor's session state (its comma-list tests, for now).
#include <string>

class MapEditorMgr {
 public:
  // Whether a piece of `excelTxt` split at "," equals the decimal text of the number (no trimming).
  static bool IsHasTheme(const std::string& excelTxt, int curThemeId);
  static bool IsHasGameMode(const std::string& excelTxt, int curGameMode);
};
