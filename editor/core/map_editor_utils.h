#pragma once
// The editor's static helpers; here the way into the map preview.
#include <string>

class MapEditorUtils {
 public:
  // Stores the id as the map to preview and loads "MapPreview"; nothing for an empty id.
  static void GoMapPreview(const std::string& uuid);
  // The same in the tutorial's battle mode.
  static void GoMapPreviewWithGuide(const std::string& uuid);
};
