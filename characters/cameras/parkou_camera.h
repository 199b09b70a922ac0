#pragma once
// The parkour follow camera: follows the own character's hip with a look-ahead in its running
// direction, inside the map's parkour edge box (see FollowCameraBase).
#include "characters/cameras/follow_camera_base.h"

namespace Serializable {
class MapParkour;
}

class ParkouCamera : public FollowCameraBase {
 public:
  // The box from the current level's map, when it has a parkour section.
  void CheckEdge() override;
};

// A camera that a player who only watches the race drags with a finger, inside the map's edge box
// widened by EXT_X at the sides and EXT_Y above and below. A drag that would take the view past
// a widened edge (less a whole view) is dropped for that axis.
class ParkourCameraSlider : public rt::ScriptBehaviour {
 public:
  static constexpr float EXT_X = 13;
  static constexpr float EXT_Y = 5;

  void Start() override;
  void Update() override;
  // Reads the widened edges when the game manager, its level and the level's map exist.
  void CheckEdge();
  // A finger movement in pixels.
  void Slide(const rt::Vector2& dp) { Slide(dp.x * factor_slider, dp.y * factor_slider); }
  // A movement in world units.
  void Slide(float dx, float dy);

  rt::Ref<rt::Camera> camera;
  float SCREEN_WIDTH = 1136;
  float SCREEN_HEIGHT = 640;
  // The edges are known and dragging works.
  bool ENABLE = false;
  float edge_left = 0, edge_right = 0, edge_up = 0, edge_down = 0;
  // World units per pixel of finger movement.
  float factor_slider = 0.02f;

 private:
  // The map's parkour section, or null.
  static const Serializable::MapParkour* Parkour();
  void TakeEdges(const Serializable::MapParkour& p);
};

// A simpler follower a camera template can carry: pulls toward the hip harder the farther it is,
// and is dragged along with a character that stays far and fast.
class ParkourCameraFollowCharacter : public rt::ScriptBehaviour, public IFollow {
 public:
  static constexpr float MAX_Z = 23;
  static constexpr float MAX_Y = 20;

  rt::ScriptBehaviour* Attach() override { return this; }
  rt::Camera* Camera() override { return _camera.get(); }
  // With a hip, follows it; without, the hip of any character in the scene (none: unchanged).
  void SetHip(TagPlayerHip* hip) override;
  void SetController(PlayerRootScript*) override {}
  void CheckEdge() override;
  void SetEdge(IFollowEdgeEnum, float) override {}
  void SetEnable(bool isEnable) override { SetEnabled(isEnable); }

  void Start() override;
  void FixedUpdate() override;
  // `pos` clamped into the edge box less the margins (unchanged while the edges are unknown).
  rt::Vector3 LerpCameraPosition(rt::Vector3 pos) const;

  rt::Ref<rt::Camera> _camera;
  rt::Ref<Follow> follow;
  rt::Ref<TagPlayerHip> hip;
  float edge_left = 0, edge_right = 0, edge_up = 0, edge_down = 0;
  bool ENABLE_EDGE_LERP = false;
  // The catch-up timer.
  float dis_b_time = 0;
  // The previous step's wanted position.
  rt::Vector3 las_vev;
  bool is_drag_mode = false;
  float damping = 0.1f;
};
