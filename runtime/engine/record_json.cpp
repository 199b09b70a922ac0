/*
 * Turns reflected records into JSON and back. On the way out, WriteRecord walks a type's
 * serialized members and WriteValue sends each one as events to a JsonOut, which either builds
 * text (JsonTextOut) or a Json tree (JsonDomOut); JsonOut::Write replays a finished tree into
 * either. On the way in, ParseJson builds a tree, and ReadRecord, ReadMember and ReadValue call
 * one another down it and set members on the object. Failures come back as false plus an error
 * text, which gains its path as it passes outward; the RecordJson functions at the end log it.
 */
#include "runtime/engine/record_json.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "runtime/engine/log.h"

namespace rt {
namespace {

// JSON has no literal for NaN or the infinities, so they go out as strings that ReadDouble takes
// back. True means the value has been written in full and the caller must add nothing.
bool NonFinite(double d, JsonOut& out) {
  if (std::isnan(d))
    out.String("NaN");
  else if (std::isinf(d))
    out.String(d > 0 ? "Infinity" : "-Infinity");
  else
    return false;
  return true;
}

// The library does the escaping. The replace handler puts U+FFFD in place of invalid UTF-8, where
// the default handler would throw.
std::string Quote(std::string_view s) {
  return Json(std::string(s)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

// ---- text output ----

JsonTextOut::JsonTextOut(NumberFormat format, int indent) : format_(format), indent_(indent) {
  // A format without a single-precision writer is replaced whole, its double writer included.
  if (!format_.single) format_ = NumberFormat::RoundTrip();
}

// The indent follows the number of open containers, so callers must push or pop the stack before
// they ask for a line. A negative indent means compact text.
void JsonTextOut::NewLine() {
  if (indent_ < 0) return;
  out_ += '\n';
  out_.append(size_t(indent_) * stack_.size(), ' ');
}

// Runs ahead of every key and value to place the comma and line break. For {"a":1,"b":2}, the key
// a finds count 0 and writes no comma, its value just clears afterKey_ and stays on the key's
// line, and the key b finds count 1 and writes the comma.
void JsonTextOut::Before() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (stack_.empty()) return;
  if (stack_.back().count++ > 0) out_ += ',';
  NewLine();
}

void JsonTextOut::BeginObject() {
  Before();
  out_ += '{';
  // Pushed after Before, so that the object itself counts as an entry of its parent while its own
  // entries start at zero.
  stack_.push_back({true, 0});
}
void JsonTextOut::EndObject() {
  // Read before the pop, which discards the count. An empty object closes on the same line as {},
  // and popping before NewLine puts the closing brace at the parent's indent.
  bool any = !stack_.empty() && stack_.back().count > 0;
  if (!stack_.empty()) stack_.pop_back();
  if (any) NewLine();
  out_ += '}';
}
void JsonTextOut::BeginArray() {
  Before();
  out_ += '[';
  stack_.push_back({false, 0});
}
void JsonTextOut::EndArray() {
  bool any = !stack_.empty() && stack_.back().count > 0;
  if (!stack_.empty()) stack_.pop_back();
  if (any) NewLine();
  out_ += ']';
}
void JsonTextOut::Key(std::string_view key) {
  Before();
  out_ += Quote(key);
  out_ += indent_ < 0 ? ":" : ": ";
  afterKey_ = true;
}
void JsonTextOut::Null() {
  Before();
  out_ += "null";
}
void JsonTextOut::Bool(bool v) {
  Before();
  out_ += v ? "true" : "false";
}
void JsonTextOut::Int(int64_t v) {
  Before();
  out_ += std::to_string(v);
}
void JsonTextOut::UInt(uint64_t v) {
  Before();
  out_ += std::to_string(v);
}
void JsonTextOut::Float(float v) {
  // Must come before Before: the String call inside runs Before itself, and a second run would add
  // a stray comma.
  if (NonFinite(v, *this)) return;
  Before();
  out_ += format_.single(v);
}
void JsonTextOut::Double(double v) {
  if (NonFinite(v, *this)) return;
  Before();
  out_ += format_.dbl(v);
}
void JsonTextOut::String(std::string_view v) {
  Before();
  out_ += Quote(v);
}

// ---- tree output ----

JsonDomOut::JsonDomOut() = default;
JsonDomOut::~JsonDomOut() = default;

// Places a value where the writer stands: as the root, at the end of the open array, or under the
// last key. The returned address goes on the stack for containers. It stays valid while that
// container is open, because additions go to the innermost one and so cannot move it within its
// parent.
Json* JsonDomOut::Put(Json v) {
  if (stack_.empty()) {
    root_ = std::make_unique<Json>(std::move(v));
    return root_.get();
  }
  Json& top = *stack_.back();
  if (top.is_array()) {
    top.push_back(std::move(v));
    return &top.back();
  }
  // A key written twice keeps the later value.
  Json& slot = top[key_];
  slot = std::move(v);
  return &slot;
}
void JsonDomOut::BeginObject() { stack_.push_back(Put(Json::object())); }
void JsonDomOut::EndObject() {
  if (!stack_.empty()) stack_.pop_back();
}
void JsonDomOut::BeginArray() { stack_.push_back(Put(Json::array())); }
void JsonDomOut::EndArray() {
  if (!stack_.empty()) stack_.pop_back();
}
void JsonDomOut::Key(std::string_view key) { key_.assign(key); }
void JsonDomOut::Null() { Put(Json()); }
void JsonDomOut::Bool(bool v) { Put(Json(v)); }
void JsonDomOut::Int(int64_t v) { Put(Json(v)); }
void JsonDomOut::UInt(uint64_t v) { Put(Json(v)); }
void JsonDomOut::Float(float v) {
  // Widening is exact but shows in text: 0.1f is held as 0.10000000149011612. WriteJson with
  // numbersAreFloats narrows it again.
  if (!NonFinite(v, *this)) Put(Json(double(v)));
}
void JsonDomOut::Double(double v) {
  if (!NonFinite(v, *this)) Put(Json(v));
}
void JsonDomOut::String(std::string_view v) { Put(Json(std::string(v))); }
Json JsonDomOut::take() {
  // The stack points into the tree that is about to be moved out, so it has to go first. With
  // nothing written the result is null.
  stack_.clear();
  return root_ ? std::move(*root_) : Json();
}

// Works through the virtual events alone, so any sink can receive a tree, a wrapper such as
// FloatNumbers included. It recurses once per nesting level.
void JsonOut::Write(const Json& j) {
  switch (j.type()) {
    case Json::value_t::object:
      BeginObject();
      for (auto it = j.begin(); it != j.end(); ++it) {
        Key(it.key());
        Write(it.value());
      }
      EndObject();
      break;
    case Json::value_t::array:
      BeginArray();
      for (const Json& x : j) Write(x);
      EndArray();
      break;
    case Json::value_t::string:
      String(j.get_ref<const std::string&>());
      break;
    case Json::value_t::boolean:
      Bool(j.get<bool>());
      break;
    case Json::value_t::number_integer:
      Int(j.get<int64_t>());
      break;
    case Json::value_t::number_unsigned:
      UInt(j.get<uint64_t>());
      break;
    case Json::value_t::number_float:
      Double(j.get<double>());
      break;
    // Besides null this takes the library's binary and discarded kinds, which have no JSON text
    // form.
    default:
      Null();
      break;
  }
}

namespace {
// Numbers as floats: the documents whose numbers were all single precision.
class FloatNumbers final : public JsonOut {
 public:
  explicit FloatNumbers(JsonTextOut& inner) : in_(inner) {}
  void BeginObject() override { in_.BeginObject(); }
  void EndObject() override { in_.EndObject(); }
  void BeginArray() override { in_.BeginArray(); }
  void EndArray() override { in_.EndArray(); }
  void Key(std::string_view k) override { in_.Key(k); }
  void Null() override { in_.Null(); }
  void Bool(bool v) override { in_.Bool(v); }
  void Int(int64_t v) override { in_.Int(v); }
  void UInt(uint64_t v) override { in_.UInt(v); }
  void Float(float v) override { in_.Float(v); }
  // The one event that is changed: a double goes back to the float it came from, so the format's
  // single-precision writer prints it. Integers pass through as they are.
  void Double(double v) override { in_.Float(float(v)); }
  void String(std::string_view v) override { in_.String(v); }

 private:
  // Not owned; the text writer must outlive this wrapper.
  JsonTextOut& in_;
};
}  // namespace

std::string WriteJson(const Json& doc, NumberFormat format, int indent, bool numbersAreFloats) {
  JsonTextOut out(format, indent);
  if (numbersAreFloats) {
    FloatNumbers f(out);
    // Write is inherited and calls the wrapper's overrides, which forward to the text writer, so
    // the finished text is still taken from out.
    f.Write(doc);
  } else {
    out.Write(doc);
  }
  return out.take();
}

namespace {
// Thrown from the parser callback to stop a parse midway. It does not derive from std::exception,
// so the handlers for library errors cannot mistake it for one of theirs.
struct TooDeep {};
}  // namespace

// On success out holds the document; on failure it is null and error holds the reason.
bool ParseJson(std::string_view text, Json& out, std::string& error, int maxDepth) {
  out = Json();
  // The parser stops at a NUL as if the text ended there, and would accept whatever follows it.
  if (size_t nul = text.find('\0'); nul != std::string_view::npos) {
    error = fmt::format("a NUL byte at offset {} of {} (the JSON text must be all there is)", nul, text.size());
    return false;
  }
  try {
    // The library reports a container's start with the number of containers already around it, so
    // the outermost has depth 0. With maxDepth 2, [[1]] passes with depths 0 and 1, while [[[1]]]
    // throws at depth 2. Returning true keeps the parsed value.
    out = Json::parse(text.begin(), text.end(), [maxDepth](int depth, Json::parse_event_t event, Json&) {
      if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
          depth >= maxDepth)
        throw TooDeep{};
      return true;
    });
    return true;
  } catch (const TooDeep&) {
    error = fmt::format("nested deeper than {} levels", maxDepth);
  } catch (const Json::exception& e) {
    // "[json.exception.parse_error.101] parse error at line 1, ..." without the bracketed id.
    std::string_view what = e.what();
    if (what.starts_with('[')) {
      if (size_t end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
    }
    error = std::string(what);
  } catch (const std::exception& e) {
    error = e.what();
  }
  out = Json();
  return false;
}

// Gives a short form of a value for error messages. The limit counts bytes and leaves out the dots
// added after a cut.
std::string DescribeJson(const Json& j, size_t maxChars) {
  std::string text = j.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (text.size() > maxChars) {
    // UTF-8 continuation bytes have the form 10xxxxxx. If the cut falls on the second byte of a
    // two-byte character, it steps back one, so that the character is dropped whole.
    size_t cut = maxChars;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters only
    text.resize(cut);
    text += "...";
  }
  return text;
}

// ---- base64 ----

std::string Base64Encode(const std::vector<uint8_t>& b) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Every started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((b.size() + 2) / 3 * 4);
  for (size_t i = 0; i < b.size(); i += 3) {
    // Packs up to three bytes into 24 bits, the first one highest, and leaves missing ones zero.
    // The single byte 0x4D becomes 0x4D0000, whose top two six-bit groups are 19 and 16, giving
    // "TQ==".
    uint32_t v = uint32_t(b[i]) << 16;
    if (i + 1 < b.size()) v |= uint32_t(b[i + 1]) << 8;
    if (i + 2 < b.size()) v |= b[i + 2];
    out += k[(v >> 18) & 63];
    out += k[(v >> 12) & 63];
    out += i + 1 < b.size() ? k[(v >> 6) & 63] : '=';
    out += i + 2 < b.size() ? k[v & 63] : '=';
  }
  return out;
}

// Strict: the length must be a multiple of four, and spaces or line breaks are refused. Empty text
// gives empty bytes. After a false return, out may hold the bytes decoded so far.
bool Base64Decode(std::string_view s, std::vector<uint8_t>& out) {
  auto val = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  if (s.size() % 4 != 0) return false;
  out.clear();
  out.reserve(s.size() / 4 * 3);
  for (size_t i = 0; i < s.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      char c = s[i + size_t(k)];
      // Padding counts only in the last two places of the last group. Anywhere else '=' falls
      // through to val, which refuses it.
      if (c == '=' && i + 4 == s.size() && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      // Once padding has begun nothing else may follow, so "TQ=A" fails.
      if (pad) return false;
      v[k] = val(c);
      if (v[k] < 0) return false;
    }
    uint32_t n = uint32_t(v[0]) << 18 | uint32_t(v[1]) << 12 | uint32_t(v[2]) << 6 | uint32_t(v[3]);
    out.push_back(uint8_t(n >> 16));
    // One '=' leaves two bytes in the group and two leave one: "TQ==" yields just 0x4D.
    if (pad < 2) out.push_back(uint8_t(n >> 8));
    if (pad < 1) out.push_back(uint8_t(n));
  }
  return true;
}

// ---- writer ----

void WriteValue(const Variant& v, JsonOut& out, const RecordHooks* hooks) {
  // Pairs names with values by position. Both lists must have the same length, since k moves on
  // with each value unchecked.
  auto floats = [&](std::initializer_list<const char*> keys, std::initializer_list<float> vals) {
    out.BeginObject();
    auto k = keys.begin();
    for (float f : vals) {
      out.Key(*k++);
      out.Float(f);
    }
    out.EndObject();
  };
  switch (v.kind()) {
    case VariantKind::Null:
    case VariantKind::Host:
    case VariantKind::Callback:
      out.Null();
      break;
    case VariantKind::Bool:
      out.Bool(v.AsBool());
      break;
    case VariantKind::Byte:
    case VariantKind::Int16:
    case VariantKind::Int32:
    case VariantKind::Int64:
    // Enums go out as their number; ReadValue takes either the number or a name.
    case VariantKind::Enum:
      out.Int(v.AsInt64());
      break;
    case VariantKind::UInt64:
      out.UInt(v.AsUInt64());
      break;
    case VariantKind::Float:
      out.Float(v.AsFloat());
      break;
    case VariantKind::Double:
      out.Double(v.AsDouble());
      break;
    case VariantKind::String:
      out.String(v.AsString());
      break;
    case VariantKind::Bytes:
      out.String(Base64Encode(v.AsBytes()));
      break;
    case VariantKind::Vector2: {
      auto a = v.AsVector2();
      floats({"x", "y"}, {a.x, a.y});
      break;
    }
    case VariantKind::Vector3: {
      auto a = v.AsVector3();
      floats({"x", "y", "z"}, {a.x, a.y, a.z});
      break;
    }
    case VariantKind::Vector4: {
      auto a = v.AsVector4();
      floats({"x", "y", "z", "w"}, {a.x, a.y, a.z, a.w});
      break;
    }
    case VariantKind::Quaternion: {
      auto a = v.AsQuaternion();
      floats({"x", "y", "z", "w"}, {a.x, a.y, a.z, a.w});
      break;
    }
    case VariantKind::Color: {
      auto a = v.AsColor();
      floats({"r", "g", "b", "a"}, {a.r, a.g, a.b, a.a});
      break;
    }
    case VariantKind::Object: {
      Object* o = v.AsObject();
      // What a reference looks like is up to the hook. Without one, or for a null object, it is
      // written as null.
      if (o && hooks && hooks->writeRef)
        hooks->writeRef(o, out);
      else
        out.Null();
      break;
    }
    case VariantKind::Record:
      if (v.type())
        WriteRecord(v.type(), v.AsPointer(), out, hooks);
      else
        out.Null();
      break;
    case VariantKind::List:
    case VariantKind::Array:
      out.BeginArray();
      for (const Variant& x : *v.AsSequence()) WriteValue(x, out, hooks);
      out.EndArray();
      break;
  }
}

void WriteRecord(const TypeInfo* type, const void* obj, JsonOut& out, const RecordHooks* hooks) {
  out.BeginObject();
  // A null object still gives a complete value, the empty object {}.
  if (type && obj) {
    for (const MemberInfo* m : type->serializedMembers()) {
      out.Key(m->name);
      // A member may be declared in a base type, so the pointer is first moved to that part of the
      // object. The const_cast is there because the pointer is passed on as non-const.
      WriteValue(m->Get(type->CastTo(const_cast<void*>(obj), m->declaringType)), out, hooks);
    }
  }
  out.EndObject();
}

// ---- reader ----

namespace {

// Returns false in every case, so a reader can report and fail in one statement.
bool Expect(std::string& error, const char* what, const Json& j) {
  error = std::string("expected ") + what + ", got " + j.type_name();
  return false;
}

// Takes numbers and the three strings NonFinite writes; other text is refused. On failure d is
// left unset.
bool ReadDouble(const Json& j, double& d) {
  if (j.is_number()) {
    d = j.get<double>();
    return true;
  }
  if (j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    if (s == "NaN")
      d = std::nan("");
    else if (s == "Infinity")
      d = HUGE_VAL;
    else if (s == "-Infinity")
      d = -HUGE_VAL;
    else
      return false;
    return true;
  }
  return false;
}

// A double as a float; beyond the float range it becomes the infinity it overflows to.
float ToFloat(double d) {
  // Converting a double outside the float range is undefined in C++, so those values are caught
  // first: 1e39 gives infinity. NaN fails both comparisons and reaches the plain conversion.
  if (d > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (d < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return float(d);
}

// The caller fills vals with defaults and must give it room for every key. Missing keys keep their
// default and unknown ones are ignored: {"y":2} read as a Vector3 gives (0, 2, 0).
bool ReadFloats(const Json& j, std::initializer_list<const char*> keys, float* vals, std::string& error) {
  if (!j.is_object()) return Expect(error, "an object", j);
  size_t i = 0;
  for (const char* k : keys) {
    auto it = j.find(k);
    if (it != j.end()) {
      double d;
      if (!ReadDouble(*it, d)) {
        error = std::string(k) + ": expected a number, got " + it->type_name();
        return false;
      }
      vals[i] = ToFloat(d);
    }
    ++i;
  }
  return true;
}

// Every float of a number, vector, quaternion, colour or sequence of them passes `ok`.
template <class Ok>
bool AllFloats(const Variant& v, Ok ok) {
  switch (v.kind()) {
    case VariantKind::Float:
    case VariantKind::Double:
      return ok(v.AsDouble());
    case VariantKind::Vector2: {
      const Vector2 f = v.AsVector2();
      return ok(f.x) && ok(f.y);
    }
    case VariantKind::Vector3: {
      const Vector3 f = v.AsVector3();
      return ok(f.x) && ok(f.y) && ok(f.z);
    }
    case VariantKind::Vector4:
    case VariantKind::Quaternion: {
      const Vector4 f = v.AsVector4();
      return ok(f.x) && ok(f.y) && ok(f.z) && ok(f.w);
    }
    case VariantKind::Color: {
      const Color c = v.AsColor();
      return ok(c.r) && ok(c.g) && ok(c.b) && ok(c.a);
    }
    case VariantKind::List:
    case VariantKind::Array:
      if (const VariantList* items = v.AsSequence())
        for (const Variant& x : *items)
          if (!AllFloats(x, ok)) return false;
      return true;
    // Kinds without floats of their own pass. Records in a list pass too, because their members
    // were checked one by one in ReadMember.
    default:
      return true;
  }
}

// Empty when `v` keeps the member's number rule, else the reason.
std::string BreaksNumberRule(const MemberInfo& m, const Variant& v, const Json& j) {
  // Tests the converted value but quotes the JSON. For a Finite float member, 1e39 has already
  // become infinity here and is refused, with the number as it was written in the message.
  switch (m.numbers) {
    case MemberInfo::Numbers::Any:
      return {};
    case MemberInfo::Numbers::NotNaN:
      return AllFloats(v, [](double d) { return !std::isnan(d); }) ? std::string()
                                                                   : "must be a number, got " + DescribeJson(j);
    case MemberInfo::Numbers::Finite:
      return AllFloats(v, [](double d) { return std::isfinite(d); }) ? std::string()
                                                                     : "must be finite, got " + DescribeJson(j);
  }
  return {};
}

}  // namespace

bool ReadValue(const Json& j, const TypeInfo* type, Variant& out, std::string& error, const RecordHooks* hooks,
               int depth) {
  // A list element adds one level and a record's member two, one in ReadValue and one in
  // ReadRecord.
  if (depth > kMaxDepth) {
    error = "nesting too deep";
    return false;
  }
  VariantKind k = type ? type->valueKind() : VariantKind::Null;
  switch (k) {
    // The order of the number tests matters, as the library's integer test is also true for
    // unsigned values. Parsed text gives 5 as uint64_t and -5 as int64_t. Objects are refused,
    // since no type says what to build.
    case VariantKind::Null: {  // any value
      if (j.is_null())
        out = Variant();
      else if (j.is_boolean())
        out = Variant(j.get<bool>());
      else if (j.is_number_unsigned())
        out = Variant(j.get<uint64_t>());
      else if (j.is_number_integer())
        out = Variant(j.get<int64_t>());
      else if (j.is_number_float())
        out = Variant(j.get<double>());
      else if (j.is_string())
        out = Variant(j.get<std::string>());
      else if (j.is_array()) {
        VariantList items;
        for (const Json& x : j) {
          Variant v;
          if (!ReadValue(x, nullptr, v, error, hooks, depth + 1)) return false;
          items.push_back(std::move(v));
        }
        out = Variant::FromList(std::move(items));
      } else {
        return Expect(error, "a plain value", j);
      }
      return true;
    }
    case VariantKind::Bool:
      if (!j.is_boolean()) return Expect(error, "a boolean", j);
      out = Variant(j.get<bool>());
      return true;
    case VariantKind::Byte:
    case VariantKind::Int16:
    case VariantKind::Int32:
    case VariantKind::Int64:
    case VariantKind::UInt64: {
      Variant n;
      if (j.is_number_unsigned())
        n = Variant(j.get<uint64_t>());
      else if (j.is_number_integer())
        n = Variant(j.get<int64_t>());
      else if (j.is_number_float()) {
        double d = j.get<double>();
        // A float with a whole value passes, so 3.0 is read as 3 while 3.5 is refused.
        if (d != std::floor(d)) return Expect(error, "an integer", j);
        n = Variant(d);
      } else {
        return Expect(error, "an integer", j);
      }
      return n.ConvertTo(k, out, &error);
    }
    case VariantKind::Float:
    case VariantKind::Double: {
      double d;
      if (!ReadDouble(j, d)) return Expect(error, "a number", j);
      out = k == VariantKind::Float ? Variant(ToFloat(d)) : Variant(d);
      return true;
    }
    case VariantKind::Enum: {
      // Also true for unsigned numbers. A number needs no matching name; text has to be known to
      // EnumParse.
      if (j.is_number_integer()) {
        out = Variant::FromEnum(type, j.get<int64_t>());
        return true;
      }
      if (j.is_string()) {
        int64_t v;
        if (!type->EnumParse(j.get_ref<const std::string&>(), v)) {
          error = "'" + j.get<std::string>() + "' is not a value of " + type->fullName();
          return false;
        }
        out = Variant::FromEnum(type, v);
        return true;
      }
      return Expect(error, "an enum value", j);
    }
    case VariantKind::String:
      if (j.is_null())
        out = Variant(std::string());
      else if (j.is_string())
        out = Variant(j.get<std::string>());
      else
        return Expect(error, "a string", j);
      return true;
    case VariantKind::Bytes: {
      std::vector<uint8_t> bytes;
      // Takes the base64 text WriteValue produces or an array of numbers from 0 to 255. Null gives
      // no bytes.
      if (j.is_string()) {
        if (!Base64Decode(j.get_ref<const std::string&>(), bytes)) {
          error = "bad base64 text";
          return false;
        }
      } else if (j.is_array()) {
        for (const Json& x : j) {
          if (!x.is_number_integer() || x.get<int64_t>() < 0 || x.get<int64_t>() > 255)
            return Expect(error, "a byte", x);
          bytes.push_back(uint8_t(x.get<int64_t>()));
        }
      } else if (!j.is_null()) {
        return Expect(error, "base64 text", j);
      }
      out = Variant::FromBytes(std::move(bytes));
      return true;
    }
    case VariantKind::Vector2: {
      float f[2] = {0, 0};
      if (!ReadFloats(j, {"x", "y"}, f, error)) return false;
      out = Variant(Vector2(f[0], f[1]));
      return true;
    }
    case VariantKind::Vector3: {
      float f[3] = {0, 0, 0};
      if (!ReadFloats(j, {"x", "y", "z"}, f, error)) return false;
      out = Variant(Vector3(f[0], f[1], f[2]));
      return true;
    }
    case VariantKind::Vector4: {
      float f[4] = {0, 0, 0, 0};
      if (!ReadFloats(j, {"x", "y", "z", "w"}, f, error)) return false;
      out = Variant(Vector4(f[0], f[1], f[2], f[3]));
      return true;
    }
    case VariantKind::Quaternion: {
      // Missing parts fall back to the identity, so {} means no rotation rather than an all-zero
      // quaternion.
      float f[4] = {0, 0, 0, 1};
      if (!ReadFloats(j, {"x", "y", "z", "w"}, f, error)) return false;
      out = Variant(Quaternion(f[0], f[1], f[2], f[3]));
      return true;
    }
    case VariantKind::Color: {
      // Alpha defaults to 1, so {"r":1} is an opaque red.
      float f[4] = {0, 0, 0, 1};
      if (!ReadFloats(j, {"r", "g", "b", "a"}, f, error)) return false;
      out = Variant(Color(f[0], f[1], f[2], f[3]));
      return true;
    }
    case VariantKind::Object:
      // A null reference needs no hook, so it can be read outside a template too.
      if (j.is_null()) {
        out = Variant::FromObjectId({}, type);
        return true;
      }
      if (!hooks || !hooks->readRef) {
        error = "an object reference outside a template";
        return false;
      }
      return hooks->readRef(j, type, out, error);
    case VariantKind::Record: {
      if (j.is_null()) {
        out = Variant();
        return true;
      }
      if (!j.is_object()) return Expect(error, "an object", j);
      // Members the JSON leaves out keep what the new instance came with. If a member fails, the
      // half-filled instance is dropped and out is not set.
      auto rec = type->NewInstance();
      if (!rec) {
        error = "type " + type->fullName() + " cannot be created";
        return false;
      }
      if (!ReadRecord(j, type, rec.get(), error, hooks, depth + 1)) return false;
      out = Variant::FromRecord(std::move(rec), type);
      return true;
    }
    case VariantKind::List:
    case VariantKind::Array: {
      if (j.is_null()) {
        out = Variant();
        return true;
      }
      if (!j.is_array()) return Expect(error, "an array", j);
      VariantList items;
      items.reserve(j.size());
      size_t i = 0;
      for (const Json& x : j) {
        Variant v;
        if (!ReadValue(x, type->elementType(), v, error, hooks, depth + 1)) {
          // One bad element refuses the whole list. Each level puts its place in front, so the
          // text reads from the outside in, as in "[1]: [2]: expected a number, got string".
          error = "[" + std::to_string(i) + "]: " + error;
          return false;
        }
        items.push_back(std::move(v));
        ++i;
      }
      out = k == VariantKind::List ? Variant::FromList(std::move(items), type)
                                   : Variant::FromArray(std::move(items), type);
      return true;
    }
    case VariantKind::Host:
    case VariantKind::Callback:
      error = "values of " + type->fullName() + " are not serialised";
      return false;
  }
  return false;
}

bool ReadMember(const Json& j, const MemberInfo& member, Variant& out, std::string& error, const RecordHooks* hooks,
                int depth) {
  if (!ReadValue(j, member.type, out, error, hooks, depth)) return false;
  // A copy of a live object takes its values as they stand, so a NaN already in the original does
  // not make the copy fail.
  if (hooks && hooks->copyOfLiveObject) return true;
  error = BreaksNumberRule(member, out, j);
  return error.empty();
}

bool ReadRecord(const Json& j, const TypeInfo* type, void* obj, std::string& error, const RecordHooks* hooks,
                int depth) {
  if (!type || !obj) {
    error = "no record";
    return false;
  }
  if (!j.is_object()) return Expect(error, "an object", j);
  for (const MemberInfo* m : type->serializedMembers()) {
    auto it = j.find(m->name);
    // The loop follows the type's members, not the JSON's keys: a missing member keeps its present
    // value and an unknown key goes unnoticed. Reading {} changes nothing.
    if (it == j.end()) continue;
    Variant v;
    std::string e;
    // Members are set one by one as they are read, so after a failure the earlier ones already
    // hold their new values.
    if (!ReadMember(*it, *m, v, e, hooks, depth + 1) || !m->Set(type->CastTo(obj, m->declaringType), v, &e)) {
      error = type->name() + "." + m->name + ": " + e;
      return false;
    }
  }
  return true;
}

// ---- text convenience ----

std::string RecordJson::Write(const TypeInfo* type, const void* obj, NumberFormat format, int indent) {
  JsonTextOut out(format, indent);
  WriteRecord(type, obj, out);
  return out.take();
}

bool RecordJson::Read(std::string_view text, const TypeInfo* type, void* obj) {
  Json j;
  std::string error;
  // Text that does not parse leaves the object untouched; a refused member may leave it partly
  // updated. A null type is refused by ReadRecord, hence the "?" in the log line.
  if (!ParseJson(text, j, error) || !ReadRecord(j, type, obj, error)) {
    Debug::LogError(fmt::format("Record JSON of {} refused: {}", type ? type->fullName() : "?", error));
    return false;
  }
  return true;
}

std::shared_ptr<void> RecordJson::ReadNew(std::string_view text, const TypeInfo* type) {
  auto rec = type ? type->NewInstance() : nullptr;
  if (!rec) {
    Debug::LogError(fmt::format("Record JSON: type {} cannot be created", type ? type->fullName() : "?"));
    return nullptr;
  }
  // Read has logged the reason by now. The instance is handed out only when complete, so the
  // caller gets a whole record or null.
  return Read(text, type, rec.get()) ? rec : nullptr;
}

}  // namespace rt
