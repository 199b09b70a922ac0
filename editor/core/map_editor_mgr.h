#pragma once
// The editor's session state: its comma-list tests, the document version test and the
// corrections old documents need.
#include <string>

#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

class MapEditorMgr {
 public:
  // Whether a piece of `excelTxt` split at "," equals the decimal text of the number (no trimming).
  static bool IsHasTheme(const std::string& excelTxt, int curThemeId);
  static bool IsHasGameMode(const std::string& excelTxt, int curGameMode);

  // The text splits at "." into exactly two whole numbers A and B with A x 10000 + B > 10000.
  static bool IsNewMapVersion(const std::string& strVersion);
  // (1, 1, 1) for the pieces "50" and "48" of theme 25 and "36" of theme 26, else `scale`.
  static rt::Vector3 CorrentScale(const std::string& name, int theme, rt::Vector3 scale);
  // (0, 0, 0) for the same pieces, else `rotation`.
  static rt::Vector3 CorrentRotation(const std::string& name, int theme, rt::Vector3 rotation);
  // n (2..16) for the first active child "change/" + n, n + 100 when for 6 or 16 the child n + 100
  // is active instead; 0 when none.
  static int GetDecorateIndex(const rt::GameObject* obj);
};
