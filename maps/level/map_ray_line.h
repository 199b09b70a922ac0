#pragma once
// Markers on a laser emitter's children: the beam, whose collider kills characters that touch it,
// and the spark.
#include "runtime/engine/component.h"

class MapRayLine : public rt::MonoBehaviour {
 public:
  // The beam's own collider kills characters.
  bool isUseCollider = true;
};

class MapRayLineParticle : public rt::MonoBehaviour {};
