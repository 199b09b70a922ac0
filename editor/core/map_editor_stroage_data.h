#pragma once
// The editor's working document: as statics, the name and brief that the next save writes into
// the map and the edge box (the four play-area edges) of the map being edited.
#include <string>

class MapEditorStroageData {
 public:
  static constexpr float kEdgeLeft = 44.87f;
  static constexpr float kEdgeRight = -44.3f;
  static constexpr float kEdgeDown = -40.0f;
  static constexpr float kEdgeUp = 39.8f;

  static inline std::string current_map_name;
  static inline std::string current_map_brief;
  // Toward +z and -z, then the lower and upper y edges.
  static inline float edgebox_left = kEdgeLeft;
  static inline float edgebox_right = kEdgeRight;
  static inline float edgebox_down = kEdgeDown;
  static inline float edgebox_up = kEdgeUp;

  // The edge box takes its start values.
  static void ResetEdgeBox() {
    edgebox_left = kEdgeLeft;
    edgebox_right = kEdgeRight;
    edgebox_down = kEdgeDown;
    edgebox_up = kEdgeUp;
  }
};
