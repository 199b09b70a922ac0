/*
 * Builds, copies, converts, prints and compares tagged values whose payload is either plain bits
 * or a shared_ptr constructed in place. The kind tag decides which payload member is live, so tag
 * and payload have to change together; the factories, copy, move and Clear all follow that rule.
 * Conversion by type description handles enums, references and sequences itself and hands the
 * other targets to conversion by kind. Conversion by kind turns a number or text into a Num
 * carrier, which FromNum then narrows, with ToInteger doing the range checks. A failed conversion
 * leaves the output value untouched.
 */
#include "runtime/engine/variant.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "runtime/engine/number_format.h"
#include "runtime/engine/type_registry.h"

namespace rt {
namespace {

const char* IntTypeName(VariantKind k) {
  switch (k) {
    case VariantKind::Byte:
      return "Byte";
    case VariantKind::Int16:
      return "Int16";
    case VariantKind::Int32:
      return "Int32";
    case VariantKind::Int64:
      return "Int64";
    case VariantKind::UInt64:
      return "UInt64";
    default:
      return "number";
  }
}

// Returns false so that a caller can report and leave in one statement. The message is built
// before the call even when error is null, so a costly one is worth building on the failing path
// alone.
bool Fail(std::string* error, std::string msg) {
  if (error) *error = std::move(msg);
  return false;
}

// Returns a view into the caller's text, which must outlive it. The casts to unsigned char matter
// because isspace is undefined for negative char values, which bytes above 127 can be.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // Equal sizes are what make indexing b with a's index valid below.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A number in one of three carriers.
struct Num {
  // Names the field that holds the number; the others stay 0. It has no default, so set it before
  // passing the Num on. Three carriers are needed because a uint64 above INT64_MAX does not fit
  // int64, and a double cannot hold every integer beyond 2^53.
  enum { I, U, D } tag;
  int64_t i = 0;
  uint64_t u = 0;
  double d = 0;
};

// Brings the carrier to a 64-bit integer first, then checks it against the target's range, so 300
// for a Byte passes the first step and fails at v > hi. UInt64 has its own path because its upper
// half does not fit the signed v, lo and hi.
bool ToInteger(const Num& n, VariantKind target, Variant& out, std::string* error) {
  int64_t lo, hi;
  switch (target) {
    case VariantKind::Byte:
      lo = 0, hi = 255;
      break;
    case VariantKind::Int16:
      lo = INT16_MIN, hi = INT16_MAX;
      break;
    case VariantKind::Int32:
      lo = INT32_MIN, hi = INT32_MAX;
      break;
    default:
      lo = INT64_MIN, hi = INT64_MAX;
      break;
  }
  // Formatted only on failure: conversions run per field of every template copy.
  const auto overflow = [target] {
    return fmt::format("Value was either too large or too small for an {}.", IntTypeName(target));
  };
  if (target == VariantKind::UInt64) {
    uint64_t v;
    if (n.tag == Num::U)
      v = n.u;
    else if (n.tag == Num::I) {
      // Checked before the cast, which would turn -1 into 18446744073709551615.
      if (n.i < 0) return Fail(error, overflow());
      v = uint64_t(n.i);
    } else {
      double r = std::nearbyint(n.d);
      // The bound is 2^64 and the comparison strict, because UINT64_MAX itself has no exact
      // double. Writing the test as a negated range also rejects NaN, for which both comparisons
      // are false. An input of -0.4 rounds to negative zero, passes and gives 0.
      if (!(r >= 0 && r < 18446744073709551616.0)) return Fail(error, overflow());
      v = uint64_t(r);
    }
    out = Variant(v);
    return true;
  }
  int64_t v;
  if (n.tag == Num::I)
    v = n.i;
  else if (n.tag == Num::U) {
    // A larger value would become negative in the cast and could then slip through the range check
    // for Int64.
    if (n.u > uint64_t(INT64_MAX)) return Fail(error, overflow());
    v = int64_t(n.u);
  } else {
    // Rounding comes before the range check: for a Byte, 254.5 becomes 254 and is accepted, while
    // 255.5 becomes 256 and is refused.
    double r = std::nearbyint(n.d);  // halves to even
    // 2^63 is excluded because INT64_MAX is one less and has no exact double. Casting an
    // out-of-range double to an integer is undefined, so this has to precede the cast.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return Fail(error, overflow());
    v = int64_t(r);
  }
  if (v < lo || v > hi) return Fail(error, overflow());
  switch (target) {
    case VariantKind::Byte:
      out = Variant(uint8_t(v));
      break;
    case VariantKind::Int16:
      out = Variant(int16_t(v));
      break;
    case VariantKind::Int32:
      out = Variant(int32_t(v));
      break;
    default:
      out = Variant(v);
      break;
  }
  return true;
}

// Narrows a carrier to the requested kind. Both callers in ConvertTo check for a numeric target
// first, so the default case is not reached from there.
bool FromNum(const Num& n, VariantKind target, Variant& out, std::string* error) {
  double d = n.tag == Num::I ? double(n.i) : n.tag == Num::U ? double(n.u) : n.d;
  switch (target) {
    case VariantKind::Bool:
      // Tests the original carrier rather than d. Any nonzero value is true, including 0.5, which
      // would round to 0 as an integer, and NaN, which compares unequal to 0.
      out = Variant(n.tag == Num::I ? n.i != 0 : n.tag == Num::U ? n.u != 0 : n.d != 0);
      return true;
    case VariantKind::Float:
      out = Variant(float(d));
      return true;
    case VariantKind::Double:
      out = Variant(d);
      return true;
    case VariantKind::Byte:
    case VariantKind::Int16:
    case VariantKind::Int32:
    case VariantKind::Int64:
    case VariantKind::UInt64:
      return ToInteger(n, target, out, error);
    default:
      return false;
  }
}

// Accepts the text when the whole trimmed string is a number; trailing characters make it fail.
// With integer set there is no fraction or exponent, so "1.5" stops at the point and is refused,
// though the number 1.5 does convert to an integer by rounding.
bool ParseNum(std::string_view text, bool integer, Num& n) {
  std::string_view s = Trim(text);
  if (s.empty()) return false;
  // from_chars does not accept a leading plus. A lone "+" leaves an empty view, which from_chars
  // then rejects.
  if (s.front() == '+') s.remove_prefix(1);
  if (integer) {
    // Text without a minus is read as unsigned, so the full UInt64 range can be parsed. ToInteger
    // later refuses what the real target cannot hold: "300" parses here and then fails for a Byte.
    if (!s.empty() && s.front() != '-') {
      uint64_t u;
      auto r = std::from_chars(s.data(), s.data() + s.size(), u);
      if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
      n.tag = Num::U;
      n.u = u;
      return true;
    }
    int64_t i;
    auto r = std::from_chars(s.data(), s.data() + s.size(), i);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    n.tag = Num::I;
    n.i = i;
    return true;
  }
  double d;
  auto r = std::from_chars(s.data(), s.data() + s.size(), d);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
    // These are the spellings ToString writes for non-finite values, so such text can be read
    // back.
    if (EqualsNoCase(s, "NaN"))
      d = std::numeric_limits<double>::quiet_NaN();
    else if (EqualsNoCase(s, "Infinity"))
      d = std::numeric_limits<double>::infinity();
    else if (EqualsNoCase(s, "-Infinity"))
      d = -std::numeric_limits<double>::infinity();
    else
      return false;
  }
  n.tag = Num::D;
  n.d = d;
  return true;
}

bool IsIntegerKind(VariantKind k) {
  return k == VariantKind::Byte || k == VariantKind::Int16 || k == VariantKind::Int32 || k == VariantKind::Int64 ||
         k == VariantKind::UInt64;
}

// Returned by reference from AsString, AsBytes and AsShared when the kind does not match, so those
// accessors need neither a copy nor a null result.
const std::string kEmpty;
const std::vector<uint8_t> kNoBytes;
const std::shared_ptr<void> kNoShared;

}  // namespace

const char* VariantKindName(VariantKind k) {
  // Indexed by the numeric value of VariantKind, so the order must follow the enum exactly: Host
  // is 18 and gives "host object". A kind added to the enum needs its name at the same position
  // here.
  static const char* names[] = {"null",        "bool",     "byte",    "int16",      "int32",  "int64",
                                "uint64",      "float",    "double",  "enum",       "string", "bytes",
                                "Vector2",     "Vector3",  "Vector4", "Quaternion", "Color",  "object",
                                "host object", "callback", "record",  "list",       "array"};
  size_t i = size_t(k);
  return i < sizeof(names) / sizeof(names[0]) ? names[i] : "?";
}

Variant::Variant(std::string s) : kind_(VariantKind::String) {
  // Placement new is required because the union holds no live shared_ptr yet; assigning would
  // treat raw bits as an owner to release. The shared_ptr<void> remembers how to destroy the
  // string, so Clear needs no switch over the stored types.
  new (&u_.heap) std::shared_ptr<void>(std::make_shared<std::string>(std::move(s)));
}

Variant Variant::FromSharedString(std::shared_ptr<std::string> text) {
  // AsString dereferences the payload without a null check, so a String value must always hold a
  // real string.
  if (!text) return Variant(std::string());
  Variant v;
  v.kind_ = VariantKind::String;
  new (&v.u_.heap) std::shared_ptr<void>(std::move(text));
  return v;
}

// The number is stored without checking that the type has a name for it; ToString prints such a
// value as digits.
Variant Variant::FromEnum(const TypeInfo* type, int64_t value) {
  Variant v;
  v.kind_ = VariantKind::Enum;
  v.type_ = type;
  v.u_.i = value;
  return v;
}
Variant Variant::FromBytes(std::vector<uint8_t> bytes) {
  Variant v;
  v.kind_ = VariantKind::Bytes;
  new (&v.u_.heap) std::shared_ptr<void>(std::make_shared<std::vector<uint8_t>>(std::move(bytes)));
  return v;
}
Variant Variant::FromObject(const Object* obj, const TypeInfo* type) {
  // Stores the id, not the pointer, so the value does not keep the object alive. A null obj still
  // gives a value of kind Object, with a default id, not one of kind Null.
  return FromObjectId(obj ? obj->id() : ObjectId{}, type ? type : (obj ? TypeRegistry::TypeOfObject(obj) : nullptr));
}
Variant Variant::FromObjectId(ObjectId id, const TypeInfo* type) {
  Variant v;
  v.kind_ = VariantKind::Object;
  v.type_ = type;
  v.u_.obj = id;
  return v;
}
Variant Variant::FromHost(std::shared_ptr<void> obj, const TypeInfo* type) {
  Variant v;
  // An empty pointer becomes a Null value, so a Host value always holds a pointer. FromRecord
  // keeps the same rule, and FromCallback does so for an empty function.
  if (!obj) return v;
  v.kind_ = VariantKind::Host;
  v.type_ = type;
  new (&v.u_.heap) std::shared_ptr<void>(std::move(obj));
  return v;
}
Variant Variant::FromRecord(std::shared_ptr<void> rec, const TypeInfo* type) {
  Variant v;
  if (!rec) return v;
  v.kind_ = VariantKind::Record;
  v.type_ = type;
  new (&v.u_.heap) std::shared_ptr<void>(std::move(rec));
  return v;
}
Variant Variant::FromCallback(Callback fn) {
  Variant v;
  if (!fn) return v;
  v.kind_ = VariantKind::Callback;
  new (&v.u_.heap) std::shared_ptr<void>(std::make_shared<Callback>(std::move(fn)));
  return v;
}
Variant Variant::FromList(VariantList items, const TypeInfo* type) {
  Variant v;
  v.kind_ = VariantKind::List;
  v.type_ = type;
  new (&v.u_.heap) std::shared_ptr<void>(std::make_shared<VariantList>(std::move(items)));
  return v;
}
Variant Variant::FromArray(VariantList items, const TypeInfo* type) {
  Variant v = FromList(std::move(items), type);
  // Changing the tag alone is valid because lists and arrays both store a VariantList on the heap.
  v.kind_ = VariantKind::Array;
  return v;
}

void Variant::Clear() {
  // Must run while kind_ still names the old value, since IsHeap reads it; resetting kind_ first
  // would leak the reference. Afterwards the value is an ordinary Null, so clearing it again is
  // harmless.
  if (IsHeap()) u_.heap.~shared_ptr<void>();
  kind_ = VariantKind::Null;
  type_ = nullptr;
  u_.i = 0;
}

// Overwrites the payload without releasing it, so call it on a value that owns nothing, as the
// copy constructor does. Heap payloads gain one more owner of the same data; the others are copied
// bit for bit.
void Variant::CopyFrom(const Variant& o) {
  kind_ = o.kind_;
  type_ = o.type_;
  if (o.IsHeap())
    new (&u_.heap) std::shared_ptr<void>(o.u_.heap);
  else
    std::memcpy(static_cast<void*>(&u_), static_cast<const void*>(&o.u_), sizeof(u_));
}

Variant::Variant(const Variant& o) { CopyFrom(o); }
Variant::Variant(Variant&& o) noexcept {
  kind_ = o.kind_;
  type_ = o.type_;
  if (o.IsHeap())
    new (&u_.heap) std::shared_ptr<void>(std::move(o.u_.heap));
  else
    std::memcpy(static_cast<void*>(&u_), static_cast<const void*>(&o.u_), sizeof(u_));
  // Leaves the source as Null and ends the lifetime of its emptied shared_ptr. Without this the
  // source would keep a heap tag over a null pointer, which AsString and ToString would
  // dereference.
  o.Clear();
}
Variant& Variant::operator=(const Variant& o) {
  if (this != &o) {
    // The copy is taken before the old value is released, so assigning an element of this value's
    // own list to the value itself works.
    Variant copy(o);
    *this = std::move(copy);
  }
  return *this;
}
Variant& Variant::operator=(Variant&& o) noexcept {
  if (this != &o) {
    Clear();
    // Clear has dropped any owned reference, so rebuilding in the same storage leaks nothing, and
    // the noexcept constructor cannot leave the value half made.
    new (this) Variant(std::move(o));
  }
  return *this;
}

const TypeInfo* Variant::type() const {
  switch (kind_) {
    case VariantKind::Enum:
    case VariantKind::Object:
    case VariantKind::Host:
    case VariantKind::Record:
      return type_;
    case VariantKind::List:
    case VariantKind::Array:
      return type_;
    default:
      // Kinds that carry no type of their own get the registry's description for the kind. The
      // stored types above can be null, for instance for a list built without one.
      return TypeRegistry::Builtin(kind_);
  }
}

bool Variant::IsNull() const {
  switch (kind_) {
    case VariantKind::Null:
      return true;
    case VariantKind::Object:
      // Looked up on each call, so the answer can change from false to true once the referenced
      // object is gone.
      return ObjectDB::Resolve(u_.obj) == nullptr;
    default:
      return false;
  }
}

// A raw read without range checks. Floating values are cut toward zero, so 2.7 reads as 2 while
// ConvertTo rounds it to 3, and they must fit in int64. A UInt64 above INT64_MAX wraps to a
// negative number. The smaller integer kinds were widened into u_.i on construction, so one read
// serves them all.
int64_t Variant::AsInt64() const {
  switch (kind_) {
    case VariantKind::Bool:
      return u_.b ? 1 : 0;
    case VariantKind::UInt64:
      return int64_t(u_.u);
    case VariantKind::Float:
      return int64_t(u_.f[0]);
    case VariantKind::Double:
      return int64_t(u_.d);
    case VariantKind::Byte:
    case VariantKind::Int16:
    case VariantKind::Int32:
    case VariantKind::Int64:
    case VariantKind::Enum:
      return u_.i;
    default:
      return 0;
  }
}
uint64_t Variant::AsUInt64() const { return kind_ == VariantKind::UInt64 ? u_.u : uint64_t(AsInt64()); }
double Variant::AsDouble() const {
  switch (kind_) {
    case VariantKind::Float:
      return u_.f[0];
    case VariantKind::Double:
      return u_.d;
    case VariantKind::UInt64:
      // Read unsigned, because going through AsInt64 would make the upper half of the range
      // negative.
      return double(u_.u);
    default:
      return double(AsInt64());
  }
}
const std::string& Variant::AsString() const {
  return kind_ == VariantKind::String ? *static_cast<const std::string*>(u_.heap.get()) : kEmpty;
}
const std::vector<uint8_t>& Variant::AsBytes() const {
  return kind_ == VariantKind::Bytes ? *static_cast<const std::vector<uint8_t>*>(u_.heap.get()) : kNoBytes;
}
void* Variant::AsPointer() const {
  return kind_ == VariantKind::Host || kind_ == VariantKind::Record ? u_.heap.get() : nullptr;
}
const std::shared_ptr<void>& Variant::AsShared() const {
  return kind_ == VariantKind::Host || kind_ == VariantKind::Record ? u_.heap : kNoShared;
}
const Callback* Variant::AsCallback() const {
  return kind_ == VariantKind::Callback ? static_cast<const Callback*>(u_.heap.get()) : nullptr;
}
VariantList* Variant::AsSequence() const { return IsSequence() ? static_cast<VariantList*>(u_.heap.get()) : nullptr; }

// Handles conversions that need no type description. Success does not guarantee that out has the
// target kind: a Null source stays Null for reference-like targets.
bool Variant::ConvertTo(VariantKind target, Variant& out, std::string* error) const {
  if (kind_ == target) {
    out = *this;
    return true;
  }
  auto cannot = [&] {
    return Fail(error, fmt::format("Invalid cast from '{}' to '{}'.", VariantKindName(kind_), VariantKindName(target)));
  };
  bool numericTarget = target == VariantKind::Bool || target == VariantKind::Float || target == VariantKind::Double ||
                       IsIntegerKind(target);
  if (kind_ == VariantKind::Null) {
    if (target == VariantKind::String) {
      out = Variant(std::string());
      return true;
    }
    // These targets can represent absence, so Null passes through as Null. Numbers, booleans,
    // enums, bytes and the vector-like kinds cannot, and fail below.
    if (target == VariantKind::List || target == VariantKind::Array || target == VariantKind::Callback ||
        target == VariantKind::Record || target == VariantKind::Host || target == VariantKind::Object) {
      out = Variant();
      return true;
    }
    return Fail(error, "Null object cannot be converted to a value type.");
  }
  if (target == VariantKind::String) {
    // Relies on the enum order, where Bool through Enum come before String. Vectors, objects and
    // sequences are refused here although ToString can print them.
    if (kind_ > VariantKind::Enum && kind_ != VariantKind::String) return cannot();
    out = Variant(ToString());
    return true;
  }
  // IsNumber includes Enum, so an enum converts through its underlying integer.
  if (numericTarget && (IsNumber() || kind_ == VariantKind::Bool)) {
    Num n;
    if (kind_ == VariantKind::Float || kind_ == VariantKind::Double)
      n.tag = Num::D, n.d = AsDouble();
    else if (kind_ == VariantKind::UInt64)
      n.tag = Num::U, n.u = u_.u;
    else
      n.tag = Num::I, n.i = AsInt64();
    return FromNum(n, target, out, error);
  }
  if (numericTarget && kind_ == VariantKind::String) {
    const std::string& s = AsString();
    // Accepts the two words in any case and with surrounding space; "1" and "0" are not booleans
    // here, although the numbers 1 and 0 convert.
    if (target == VariantKind::Bool) {
      std::string_view t = Trim(s);
      if (EqualsNoCase(t, "true"))
        out = Variant(true);
      else if (EqualsNoCase(t, "false"))
        out = Variant(false);
      else
        return Fail(error, fmt::format("String '{}' was not recognized as a valid Boolean.", s));
      return true;
    }
    Num n;
    if (!ParseNum(s, IsIntegerKind(target), n)) return Fail(error, "Input string was not in a correct format.");
    return FromNum(n, target, out, error);
  }
  // An Enum target also ends here for numbers and text, because an enum value needs a TypeInfo;
  // the other overload supplies it.
  return cannot();
}

bool Variant::ConvertTo(const TypeInfo* target, Variant& out, std::string* error) const {
  // With no target, or the Any type, the value passes unchanged. Sequence conversion relies on
  // this when an element type is null.
  if (!target || target == TypeRegistry::Any()) {
    out = *this;
    return true;
  }
  VariantKind tk = target->valueKind();
  auto cannot = [&] {
    const TypeInfo* from = type();
    return Fail(error, fmt::format("Invalid cast from '{}' to '{}'.", from ? from->fullName() : VariantKindName(kind_),
                                   target->fullName()));
  };
  switch (tk) {
    case VariantKind::Enum: {
      if (kind_ == VariantKind::Enum && type_ == target) {
        out = *this;
        return true;
      }
      if (kind_ == VariantKind::String) {
        int64_t v;
        std::string_view s = Trim(AsString());
        // Names are tried before digits. Digits that are not accepted as a name yield the enum
        // value even if no member has it, as long as they fit in int64.
        if (target->EnumParse(s, v)) {
          out = FromEnum(target, v);
          return true;
        }
        Num n;
        if (ParseNum(s, true, n)) {
          Variant i;
          if (!ToInteger(n, VariantKind::Int64, i, error)) return false;
          out = FromEnum(target, i.AsInt64());
          return true;
        }
        return Fail(error, fmt::format("Requested value '{}' was not found.", AsString()));
      }
      // An enum of another type also comes through here and is carried over by its number. A
      // Double is rounded on the way, so 2.5 gives 2.
      if (IsNumber() || kind_ == VariantKind::Bool) {
        Variant i;
        if (!ConvertTo(VariantKind::Int64, i, error)) return false;
        out = FromEnum(target, i.AsInt64());
        return true;
      }
      if (kind_ == VariantKind::Null) return Fail(error, "Null object cannot be converted to a value type.");
      return cannot();
    }
    case VariantKind::Object: {
      if (kind_ == VariantKind::Null) {
        out = FromObjectId({}, target);
        return true;
      }
      if (kind_ != VariantKind::Object) return cannot();
      Object* o = AsObject();
      // A dead reference becomes an empty reference of the target type instead of failing, and the
      // old id is dropped.
      if (!o) {
        out = FromObjectId({}, target);
        return true;
      }
      if (!target->FromObject(o)) return cannot();
      out = *this;
      return true;
    }
    case VariantKind::Record:
    case VariantKind::Host: {
      if (kind_ == VariantKind::Null) {
        out = Variant();
        return true;
      }
      // Records and host objects are accepted for each other when the types are assignable. The
      // result shares the same instance and keeps its own type_, not the target's, because the
      // stored pointer is to that type.
      if ((kind_ == VariantKind::Record || kind_ == VariantKind::Host) && target->IsAssignableFrom(type_)) {
        out = *this;
        return true;
      }
      return cannot();
    }
    case VariantKind::List:
    case VariantKind::Array: {
      if (kind_ == VariantKind::Null) {
        out = Variant();
        return true;
      }
      if (!IsSequence()) return cannot();
      // With an identical type the result shares the elements, so later changes are seen on both
      // sides. Otherwise a new sequence is built and its element slots are independent of the
      // source.
      if (type_ == target) {
        out = *this;
        return true;
      }
      VariantList items;
      const VariantList& src = *AsSequence();
      items.reserve(src.size());
      for (const Variant& x : src) {
        Variant c;
        // One element that cannot be converted fails the whole sequence; items is local, so out
        // still holds its previous value.
        if (!x.ConvertTo(target->elementType(), c, error)) return false;
        items.push_back(std::move(c));
      }
      out = tk == VariantKind::List ? FromList(std::move(items), target) : FromArray(std::move(items), target);
      return true;
    }
    default:
      return ConvertTo(tk, out, error);
  }
}

std::string Variant::ToString() const {
  switch (kind_) {
    case VariantKind::Null:
      return "";
    case VariantKind::Bool:
      return u_.b ? "True" : "False";
    case VariantKind::Byte:
    case VariantKind::Int16:
    case VariantKind::Int32:
    case VariantKind::Int64:
      return std::to_string(u_.i);
    case VariantKind::UInt64:
      return std::to_string(u_.u);
    case VariantKind::Float: {
      float f = u_.f[0];
      if (std::isnan(f)) return "NaN";
      if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
      return FormatShortest(f);
    }
    case VariantKind::Double: {
      double d = u_.d;
      if (std::isnan(d)) return "NaN";
      if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
      return FormatShortest(d);
    }
    case VariantKind::Enum: {
      const std::string* n = type_ ? type_->EnumName(u_.i) : nullptr;
      // A value without a member name prints as its number, which the conversion from text can
      // read back.
      return n ? *n : std::to_string(u_.i);
    }
    case VariantKind::String:
      return AsString();
    case VariantKind::Bytes:
      return fmt::format("bytes[{}]", AsBytes().size());
    case VariantKind::Vector2:
      // Vector-like kinds print with fixed decimals, so (1, 2.5) gives "(1.00, 2.50)". Digits
      // beyond that are lost, so this text cannot restore the exact value.
      return fmt::format("({:.2f}, {:.2f})", u_.f[0], u_.f[1]);
    case VariantKind::Vector3:
      return fmt::format("({:.2f}, {:.2f}, {:.2f})", u_.f[0], u_.f[1], u_.f[2]);
    case VariantKind::Vector4:
    case VariantKind::Quaternion:
      return fmt::format("({:.2f}, {:.2f}, {:.2f}, {:.2f})", u_.f[0], u_.f[1], u_.f[2], u_.f[3]);
    case VariantKind::Color:
      return fmt::format("RGBA({:.3f}, {:.3f}, {:.3f}, {:.3f})", u_.f[0], u_.f[1], u_.f[2], u_.f[3]);
    case VariantKind::Object: {
      Object* o = AsObject();
      return o ? o->name() : "null";
    }
    case VariantKind::Host:
    case VariantKind::Record:
      return type_ ? type_->fullName() : "object";
    case VariantKind::Callback:
      return "callback";
    case VariantKind::List:
    case VariantKind::Array:
      return fmt::format("{}[{}]", VariantKindName(kind_), AsSequence()->size());
  }
  return "";
}

bool Variant::operator==(const Variant& o) const {
  // Kinds must match exactly: an Int32 1 and an Int64 1 are unequal. Convert first to compare
  // across kinds.
  if (kind_ != o.kind_) return false;
  switch (kind_) {
    case VariantKind::Null:
      return true;
    case VariantKind::Bool:
      return u_.b == o.u_.b;
    case VariantKind::Byte:
    case VariantKind::Int16:
    case VariantKind::Int32:
    case VariantKind::Int64:
      return u_.i == o.u_.i;
    case VariantKind::Enum:
      return u_.i == o.u_.i && type_ == o.type_;
    case VariantKind::UInt64:
      return u_.u == o.u_.u;
    case VariantKind::Float:
      return u_.f[0] == o.u_.f[0];
    case VariantKind::Double:
      return u_.d == o.u_.d;
    case VariantKind::String:
      return AsString() == o.AsString();
    case VariantKind::Bytes:
      return AsBytes() == o.AsBytes();
    case VariantKind::Vector2:
    case VariantKind::Vector3:
    case VariantKind::Vector4:
    case VariantKind::Quaternion:
    case VariantKind::Color:
      // Comparing all four floats is right for the shorter vectors too, because the constructors
      // fill their unused components with 0.
      return u_.f[0] == o.u_.f[0] && u_.f[1] == o.u_.f[1] && u_.f[2] == o.u_.f[2] && u_.f[3] == o.u_.f[3];
    case VariantKind::Object:
      // Compares what the ids resolve to now, so two dead references are equal even if they once
      // named different objects.
      return ObjectDB::Resolve(u_.obj) == ObjectDB::Resolve(o.u_.obj);
    case VariantKind::Host:
    case VariantKind::Callback:
      return u_.heap == o.u_.heap;
    case VariantKind::Record: {
      // The same instance is equal without looking at its members, even if one of them is NaN.
      if (u_.heap == o.u_.heap) return true;
      if (type_ != o.type_ || !type_) return false;
      // Compares the serialized members alone. Each is read through a pointer cast to the type
      // that declares it, which may differ from type_, and the results are compared by this same
      // operator, so nested records and lists are followed.
      for (const MemberInfo* m : type_->serializedMembers())
        if (!(m->Get(type_->CastTo(u_.heap.get(), m->declaringType)) ==
              m->Get(type_->CastTo(o.u_.heap.get(), m->declaringType))))
          return false;
      return true;
    }
    case VariantKind::List:
    case VariantKind::Array:
      // Compares sizes and then elements in order; the declared sequence types are not compared.
      return *AsSequence() == *o.AsSequence();
  }
  return false;
}

namespace detail {
bool ConvertForTraits(const Variant& v, const TypeInfo* target, Variant& out, std::string* error) {
  return v.ConvertTo(target, out, error);
}
}  // namespace detail

}  // namespace rt
