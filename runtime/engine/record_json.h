#pragma once
// Record JSON: the one registry-driven reader and writer of records and components.
//
// A record is a JSON object of its serialised members (base members first). Values: numbers,
// booleans and strings as themselves; enums as their integer value (names are read too); bytes as
// base64; vectors and quaternions as {"x","y","z"(,"w")}, colours as {"r","g","b","a"}; lists and
// arrays as arrays; nested records as objects; NaN and infinities as the strings "NaN",
// "Infinity", "-Infinity". Engine-object references go through hooks (templates supply them);
// without hooks they are written as null. The text writer takes a NumberFormat, because the
// system's documents need exact number forms.
//
// Reading is defensive: a value of the wrong JSON type, a number out of range or nesting deeper
// than kMaxDepth fails with a message naming the member; members absent from the JSON keep their
// value and unknown keys are ignored.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/engine/json_box.h"
#include "runtime/engine/number_format.h"
#include "runtime/engine/type_registry.h"

namespace rt {

// Where the writer puts its output: text or a JSON tree.
class JsonOut {
 public:
  virtual ~JsonOut() = default;
  virtual void BeginObject() = 0;
  virtual void EndObject() = 0;
  virtual void BeginArray() = 0;
  virtual void EndArray() = 0;
  virtual void Key(std::string_view key) = 0;
  virtual void Null() = 0;
  virtual void Bool(bool v) = 0;
  virtual void Int(int64_t v) = 0;
  virtual void UInt(uint64_t v) = 0;
  virtual void Float(float v) = 0;
  virtual void Double(double v) = 0;
  virtual void String(std::string_view v) = 0;
  // A JSON subtree as it is (numbers of the tree count as doubles).
  void Write(const Json& j);
};

class JsonTextOut final : public JsonOut {
 public:
  // indent < 0: compact; otherwise that many spaces per level.
  explicit JsonTextOut(NumberFormat format = NumberFormat::RoundTrip(), int indent = -1);
  void BeginObject() override;
  void EndObject() override;
  void BeginArray() override;
  void EndArray() override;
  void Key(std::string_view key) override;
  void Null() override;
  void Bool(bool v) override;
  void Int(int64_t v) override;
  void UInt(uint64_t v) override;
  void Float(float v) override;
  void Double(double v) override;
  void String(std::string_view v) override;
  const std::string& str() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void Before();
  void NewLine();
  NumberFormat format_;
  int indent_;
  std::string out_;
  struct Level {
    bool object;
    int count;
  };
  std::vector<Level> stack_;
  bool afterKey_ = false;
};

class JsonDomOut final : public JsonOut {
 public:
  JsonDomOut();
  ~JsonDomOut() override;
  void BeginObject() override;
  void EndObject() override;
  void BeginArray() override;
  void EndArray() override;
  void Key(std::string_view key) override;
  void Null() override;
  void Bool(bool v) override;
  void Int(int64_t v) override;
  void UInt(uint64_t v) override;
  void Float(float v) override;
  void Double(double v) override;
  void String(std::string_view v) override;
  Json take();

 private:
  Json* Put(Json v);
  std::unique_ptr<Json> root_;
  std::vector<Json*> stack_;
  std::string key_;
};

// How engine-object references are written and read.
struct RecordHooks {
  std::function<void(const Object* target, JsonOut& out)> writeRef;
  // `j` is not null; `expected` is the member's declared type.
  std::function<bool(const Json& j, const TypeInfo* expected, Variant& out, std::string& error)> readRef;
  // Copies of live objects carry their values as they are; only stored documents keep the
  // members' number rules.
  bool copyOfLiveObject = false;
};

constexpr int kMaxDepth = 64;

void WriteValue(const Variant& v, JsonOut& out, const RecordHooks* hooks = nullptr);
// `obj` points to `type`.
void WriteRecord(const TypeInfo* type, const void* obj, JsonOut& out, const RecordHooks* hooks = nullptr);
bool ReadValue(const Json& j, const TypeInfo* type, Variant& out, std::string& error,
               const RecordHooks* hooks = nullptr, int depth = 0);
bool ReadRecord(const Json& j, const TypeInfo* type, void* obj, std::string& error, const RecordHooks* hooks = nullptr,
                int depth = 0);
// One member's stored value: ReadValue of its type, then the member's number rule (Finite, NotNaN).
bool ReadMember(const Json& j, const MemberInfo& member, Variant& out, std::string& error,
                const RecordHooks* hooks = nullptr, int depth = 0);

// A JSON document in text with the given number format (its numbers count as doubles, or as
// floats with `numbersAreFloats`).
std::string WriteJson(const Json& doc, NumberFormat format = NumberFormat::RoundTrip(), int indent = -1,
                      bool numbersAreFloats = false);
// The deepest nesting of arrays and objects a document from outside may have. Checked while
// parsing, so a hostile document never builds a tree that recursive code (copies, writers,
// readers) would overflow the stack on.
constexpr int kMaxJsonDepth = 512;

// Parses one JSON document: the whole text, nothing after it (a NUL byte included), nested at
// most `maxDepth` levels. On failure returns false and sets `error` to a short reason with the
// position (no exception leaves). Every reader of outside JSON goes through here.
bool ParseJson(std::string_view text, Json& out, std::string& error, int maxDepth = kMaxJsonDepth);

// A value as JSON text for an error line: invalid UTF-8 replaced, cut to about `maxChars`.
std::string DescribeJson(const Json& j, size_t maxChars = 80);

// Text convenience: failures log one error line.
class RecordJson {
 public:
  static std::string Write(const TypeInfo* type, const void* obj, NumberFormat format = NumberFormat::RoundTrip(),
                           int indent = -1);
  static bool Read(std::string_view text, const TypeInfo* type, void* obj);
  // A new record of `type` filled from the text, or null.
  static std::shared_ptr<void> ReadNew(std::string_view text, const TypeInfo* type);

  template <class T>
  static std::string Write(const T& rec, NumberFormat format = NumberFormat::RoundTrip(), int indent = -1) {
    return Write(TypeOf<T>(), &rec, format, indent);
  }
  template <class T>
  static bool Read(std::string_view text, T& rec) {
    return Read(text, TypeOf<T>(), &rec);
  }
};

std::string Base64Encode(const std::vector<uint8_t>& bytes);
bool Base64Decode(std::string_view text, std::vector<uint8_t>& out);

}  // namespace rt
