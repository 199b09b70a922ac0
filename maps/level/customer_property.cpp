/*
 * Registers the two parameter records and the components owning them, so that their members can be
 * reached by name. A lookup takes two steps: the component offers its record as the single field
 * "serialization", and the record's own type offers the values.
 */
#include "maps/level/customer_property.h"

#include "runtime/engine/type_registry.h"

RT_TYPE(MapSerializeData::Prefab37SerializeData, Serializable::SerializeBase) {
  t.Field("left", &MapSerializeData::Prefab37SerializeData::left);
  t.Field("right", &MapSerializeData::Prefab37SerializeData::right);
}
RT_TYPE(MapSerializeData::Prefab40SerializeData, Serializable::SerializeBase) {
  using D = MapSerializeData::Prefab40SerializeData;
  t.Field("visilbe", &D::visilbe);
  t.Field("radius", &D::radius);
  t.Field("width", &D::width);
  t.Field("height", &D::height);
  t.Field("heightxx", &D::heightxx);
  t.Field("heightyy", &D::heightyy);
}
// Registered on the base only: the method is virtual, so a call by this name reaches the override
// of the actual component.
RT_TYPE(CustomerPropertyBase, rt::ScriptBehaviour) { t.Method("OnDeseriazlie", &CustomerPropertyBase::OnDeseriazlie); }
RT_TYPE(Prefab37Property, CustomerPropertyBase) { t.Field("serialization", &Prefab37Property::serialization); }
RT_TYPE(Prefab40Property, CustomerPropertyBase) { t.Field("serialization", &Prefab40Property::serialization); }
