#pragma once
// Editable parameters of some editor pieces: the editor's property panel finds the component on a
// selected piece and edits the int and float fields of its record "serialization". The map
// document does not carry these records.
#include <string>

#include "maps/serializable/serializable.h"
#include "runtime/engine/component.h"

namespace MapSerializeData {

class Prefab37SerializeData : public Serializable::SerializeBase {
 public:
  Serializable::Vector3 left;
  Serializable::Vector3 right;
};

class Prefab40SerializeData : public Serializable::SerializeBase {
 public:
  bool visilbe = false;
  float radius = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t heightxx = 0;
  int32_t heightyy = 0;
};

}  // namespace MapSerializeData

class CustomerPropertyBase : public rt::ScriptBehaviour {
 public:
  // Takes the record from a text of the map document's form; nothing here.
  virtual void OnDeseriazlie(const std::string& json) { (void)json; }
};

namespace customer_property_detail {
// The record read from the text; a text the reader refuses (logged) leaves `into` as it was.
template <class T>
void Read(const std::string& json, T& into) {
  if (auto rec = Serializable::ToObject<T>(json)) into = *rec;
}
}  // namespace customer_property_detail

class Prefab37Property : public CustomerPropertyBase {
 public:
  MapSerializeData::Prefab37SerializeData serialization;
  void OnDeseriazlie(const std::string& json) override { customer_property_detail::Read(json, serialization); }
};

class Prefab40Property : public CustomerPropertyBase {
 public:
  MapSerializeData::Prefab40SerializeData serialization;
  void OnDeseriazlie(const std::string& json) override { customer_property_detail::Read(json, serialization); }
};
