#pragma once
// A tagged value passed through reflection, templates, events and the script binding.
//
// 32 bytes: a kind, a type description (enums, records, host objects, object references, lists) and
// a 16-byte payload. Heap values (strings, bytes, records, host objects, callbacks, lists) are
// shared on copy, as reference values are on the platform the system was written for; a record
// held by value in a C++ member is copied into and out of the variant.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/engine/object.h"
#include "runtime/math/color.h"
#include "runtime/math/quaternion.h"
#include "runtime/math/vector.h"

namespace rt {

class TypeInfo;

enum class VariantKind : uint8_t {
  Null,
  Bool,
  Byte,
  Int16,
  Int32,
  Int64,
  UInt64,
  Float,
  Double,
  Enum,
  String,
  Bytes,
  Vector2,
  Vector3,
  Vector4,
  Quaternion,
  Color,
  Object,  // weak engine-object reference
  Host,    // plain object, held strongly
  Callback,
  Record,
  List,
  Array,
};
const char* VariantKindName(VariantKind k);

class Variant;
using VariantList = std::vector<Variant>;
using Callback = std::function<Variant(std::span<const Variant> args)>;

class Variant {
 public:
  Variant() { u_.i = 0; }
  Variant(std::nullptr_t) : Variant() {}  // NOLINT
  Variant(bool v) : kind_(VariantKind::Bool) {
    u_.i = 0;
    u_.b = v;
  }                                                                                   // NOLINT
  Variant(uint8_t v) : kind_(VariantKind::Byte) { u_.i = v; }                         // NOLINT
  Variant(int16_t v) : kind_(VariantKind::Int16) { u_.i = v; }                        // NOLINT
  Variant(int32_t v) : kind_(VariantKind::Int32) { u_.i = v; }                        // NOLINT
  Variant(int64_t v) : kind_(VariantKind::Int64) { u_.i = v; }                        // NOLINT
  Variant(long long v) : kind_(VariantKind::Int64) { u_.i = int64_t(v); }             // NOLINT
  Variant(uint64_t v) : kind_(VariantKind::UInt64) { u_.u = v; }                      // NOLINT
  Variant(unsigned long long v) : kind_(VariantKind::UInt64) { u_.u = uint64_t(v); }  // NOLINT
  Variant(uint32_t v) : kind_(VariantKind::Int64) { u_.i = v; }                       // NOLINT
  Variant(float v) : kind_(VariantKind::Float) {
    u_.i = 0;
    u_.f[0] = v;
  }                                                                                                 // NOLINT
  Variant(double v) : kind_(VariantKind::Double) { u_.d = v; }                                      // NOLINT
  Variant(const char* s) : Variant(std::string(s ? s : "")) {}                                      // NOLINT
  Variant(std::string_view s) : Variant(std::string(s)) {}                                          // NOLINT
  Variant(std::string s);                                                                           // NOLINT
  Variant(const std::vector<uint8_t>& bytes) : Variant(FromBytes(bytes)) {}                         // NOLINT
  Variant(const Vector2& v) : kind_(VariantKind::Vector2) { SetFloats(v.x, v.y, 0, 0); }            // NOLINT
  Variant(const Vector3& v) : kind_(VariantKind::Vector3) { SetFloats(v.x, v.y, v.z, 0); }          // NOLINT
  Variant(const Vector4& v) : kind_(VariantKind::Vector4) { SetFloats(v.x, v.y, v.z, v.w); }        // NOLINT
  Variant(const Quaternion& q) : kind_(VariantKind::Quaternion) { SetFloats(q.x, q.y, q.z, q.w); }  // NOLINT
  Variant(const Color& c) : kind_(VariantKind::Color) { SetFloats(c.r, c.g, c.b, c.a); }            // NOLINT

  static Variant FromEnum(const TypeInfo* type, int64_t value);
  static Variant FromBytes(std::vector<uint8_t> bytes);
  // A text held in `text` itself, not copied (null: the empty text). Copies share it, as any text
  // value's copies do, so it must not change while a value holds it.
  static Variant FromSharedString(std::shared_ptr<std::string> text);
  // A weak reference; `type` is the declared type (null: the object's own registered type).
  static Variant FromObject(const Object* obj, const TypeInfo* type = nullptr);
  static Variant FromObjectId(ObjectId id, const TypeInfo* type);
  static Variant FromHost(std::shared_ptr<void> obj, const TypeInfo* type);
  static Variant FromRecord(std::shared_ptr<void> rec, const TypeInfo* type);
  static Variant FromCallback(Callback fn);
  static Variant FromList(VariantList items, const TypeInfo* type = nullptr);
  static Variant FromArray(VariantList items, const TypeInfo* type = nullptr);

  Variant(const Variant& o);
  Variant(Variant&& o) noexcept;
  Variant& operator=(const Variant& o);
  Variant& operator=(Variant&& o) noexcept;
  ~Variant() { Clear(); }

  VariantKind kind() const { return kind_; }
  // Enum, record, host, object, list and array values carry their type; builtins return their builtin type.
  const TypeInfo* type() const;
  bool IsNull() const;  // null, a dead object reference, or an empty host/record
  bool IsNumber() const { return kind_ >= VariantKind::Byte && kind_ <= VariantKind::Enum; }
  bool IsInteger() const { return IsNumber() && kind_ != VariantKind::Float && kind_ != VariantKind::Double; }
  bool IsSequence() const { return kind_ == VariantKind::List || kind_ == VariantKind::Array; }

  // Raw reads: valid only for the matching kind (numbers read across numeric kinds).
  bool AsBool() const { return kind_ == VariantKind::Bool && u_.b; }
  int64_t AsInt64() const;
  uint64_t AsUInt64() const;
  double AsDouble() const;
  float AsFloat() const { return float(AsDouble()); }
  const std::string& AsString() const;
  const std::vector<uint8_t>& AsBytes() const;
  Vector2 AsVector2() const { return {u_.f[0], u_.f[1]}; }
  Vector3 AsVector3() const { return {u_.f[0], u_.f[1], u_.f[2]}; }
  Vector4 AsVector4() const { return {u_.f[0], u_.f[1], u_.f[2], u_.f[3]}; }
  Quaternion AsQuaternion() const { return {u_.f[0], u_.f[1], u_.f[2], u_.f[3]}; }
  Color AsColor() const { return {u_.f[0], u_.f[1], u_.f[2], u_.f[3]}; }
  Object* AsObject() const { return kind_ == VariantKind::Object ? ObjectDB::Resolve(u_.obj) : nullptr; }
  ObjectId objectId() const { return kind_ == VariantKind::Object ? u_.obj : ObjectId{}; }
  // The pointer of a host or record value (as a pointer to its own type), else null.
  void* AsPointer() const;
  const std::shared_ptr<void>& AsShared() const;
  const Callback* AsCallback() const;
  // The elements of a list or array (shared: changes are seen by every copy).
  VariantList* AsSequence() const;

  // Converts among numbers, booleans, strings and enums (and checks reference types); on failure
  // returns false and sets `error` to the reason.
  bool ConvertTo(const TypeInfo* target, Variant& out, std::string* error = nullptr) const;
  bool ConvertTo(VariantKind target, Variant& out, std::string* error = nullptr) const;
  // Text form ("True"/"False" for booleans, shortest round-trip numbers, enum names).
  std::string ToString() const;

  // Deep equality: numbers of one kind by value, sequences element-wise, records member-wise,
  // hosts, callbacks and objects by identity.
  bool operator==(const Variant& o) const;

 private:
  void SetFloats(float a, float b, float c, float d) {
    u_.f[0] = a;
    u_.f[1] = b;
    u_.f[2] = c;
    u_.f[3] = d;
  }
  bool IsHeap() const {
    return kind_ >= VariantKind::String && kind_ != VariantKind::Vector2 && kind_ != VariantKind::Vector3 &&
           kind_ != VariantKind::Vector4 && kind_ != VariantKind::Quaternion && kind_ != VariantKind::Color &&
           kind_ != VariantKind::Object;
  }
  void Clear();
  void CopyFrom(const Variant& o);

  union Payload {
    Payload() : i(0) {}
    ~Payload() {}
    bool b;
    int64_t i;
    uint64_t u;
    double d;
    float f[4];
    ObjectId obj;
    std::shared_ptr<void> heap;
  } u_;
  const TypeInfo* type_ = nullptr;
  VariantKind kind_ = VariantKind::Null;
};

}  // namespace rt
