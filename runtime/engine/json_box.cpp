#include "runtime/engine/json_box.h"

#include <utility>

#include <nlohmann/json.hpp>

namespace rt {

JsonBox::JsonBox() : value_(std::make_unique<Json>()) {}
JsonBox::JsonBox(Json value) : value_(std::make_unique<Json>(std::move(value))) {}
JsonBox::JsonBox(const JsonBox& other) : value_(std::make_unique<Json>(*other.value_)) {}
// The moved-from box keeps a null value rather than no value, so it stays usable.
JsonBox::JsonBox(JsonBox&& other) noexcept : JsonBox() { std::swap(value_, other.value_); }
JsonBox& JsonBox::operator=(const JsonBox& other) {
  if (this != &other) *value_ = *other.value_;
  return *this;
}
JsonBox& JsonBox::operator=(JsonBox&& other) noexcept {
  std::swap(value_, other.value_);
  return *this;
}
JsonBox& JsonBox::operator=(Json value) {
  *value_ = std::move(value);
  return *this;
}
JsonBox::~JsonBox() = default;

}  // namespace rt
