#pragma once
// A synced laser emitter that blinks on a timetable with a warning effect before it shows, turns
// steadily on the host, kills characters in its beam, and lets the jaw it sits on move only
// while its beam shows.
#include <cstdint>

#include "maps/objects/ray_map_object.h"

class ClincherCmd;

class ConfigableLaserObject : public SyncableMapObject {
 public:
  using ShowMode = ConfigMapRayObject::ShowMode;
  using RotateAlwaysDirection = ConfigMapRayObject::RotateAlwaysDirection;
  static constexpr float kLength = 10000;
  // Seconds before the end of the hidden phase at which the warning effect starts.
  static constexpr float kWarnAhead = 2;

  rt::Ref<ClincherCmd> clincherCmd;
  ShowMode showMode = ShowMode::Blink;
  float ShowModeBlinkTimeShow = 5;
  float ShowModeBlinkTimeHide = 2;
  bool ShowModeShowFirst = true;
  float time = 0;
  int32_t RayLineMaskForDistance = 0;
  rt::Ref<rt::GameObject> child;
  rt::Ref<rt::ParticleSystem> part;
  float SpeedForHostRotation = 0;
  RotateAlwaysDirection direction = RotateAlwaysDirection::RightToLeft;
  float RotationDelayTime = 1;
  rt::Ref<rt::GameObject> particleObject;
  rt::Ref<rt::ParticleSystem> particleSystem;
  float timeBlink = 0;
  bool ShowLine = true;
  bool ParticlePlay = false;
  bool hasHit = false;

  void OnStart() override;
  void OnUpdate() override;
  void OnSyncMapCustomCmd(int32_t cmd) override;
  void FixedUpdate() override;
};
