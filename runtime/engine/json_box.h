#pragma once
// A JSON value held by pointer, so a widely included header can carry one without pulling in the
// JSON library: only the files that look inside it include <nlohmann/json.hpp>.
#include <memory>

#include <nlohmann/json_fwd.hpp>

namespace rt {

using Json = nlohmann::ordered_json;

class JsonBox {
 public:
  JsonBox();            // a JSON null
  JsonBox(Json value);  // NOLINT(google-explicit-constructor): stands in for the value it holds
  JsonBox(const JsonBox& other);
  JsonBox(JsonBox&& other) noexcept;
  JsonBox& operator=(const JsonBox& other);
  JsonBox& operator=(JsonBox&& other) noexcept;
  JsonBox& operator=(Json value);
  ~JsonBox();

  Json& operator*() { return *value_; }
  const Json& operator*() const { return *value_; }
  Json* operator->() { return value_.get(); }
  const Json* operator->() const { return value_.get(); }

 private:
  std::unique_ptr<Json> value_;  // never null, also after a move
};

}  // namespace rt
