/*
 * Registers the vector's three floats by name with the type registry.
 */
#include "maps/serializable/serializable_vector3.h"

RT_TYPE(Serializable::Vector3) {
  t.Field("x", &Serializable::Vector3::x);
  t.Field("y", &Serializable::Vector3::y);
  t.Field("z", &Serializable::Vector3::z);
}
