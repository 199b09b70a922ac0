/*
 * Fills a record straight from JSON text, turning each parser event into a write to the member's
 * own storage. A stack of frames mirrors the open objects and arrays: key picks a member on the
 * top frame, and the next value event resolves it through Next into a Target. A scalar is then
 * assigned at once, while an object or array pushes a frame of its own that its end event pops.
 * Fail builds the message from the frames' names, and its false result stops the parse. Values are
 * written as they are met, so a failure leaves the earlier ones in place.
 */
#include "runtime/engine/record_reader.h"

#include <cmath>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace rt {
namespace {

using SaxJson = nlohmann::json;

// Where the next value goes.
struct Target {
  // Next fills one of three forms: storage with ops, setter with setterObj, or skip alone.
  void* storage = nullptr;
  const StorageOps* ops = nullptr;
  // A member without in-place storage: written through its setter (plain values only).
  const MemberInfo* setter = nullptr;
  void* setterObj = nullptr;
  bool skip = false;
};

class InPlaceHandler {
 public:
  InPlaceHandler(const TypeInfo* type, void* obj, const RecordReadOptions& options, std::string& error)
      : rootType_(type), root_(obj), options_(options), error_(error) {}

  // The number events keep their JSON form in the Variant's kind, which KindFits tests later: 7
  // arrives as UInt64, -7 as Int64, and 7.0 or an integer too large for 64 bits as Double.
  bool null() { return Scalar(Variant(), true); }
  bool boolean(bool v) { return Scalar(Variant(v), false); }
  bool number_integer(SaxJson::number_integer_t v) { return Scalar(Variant(int64_t(v)), false); }
  bool number_unsigned(SaxJson::number_unsigned_t v) { return Scalar(Variant(uint64_t(v)), false); }
  bool number_float(SaxJson::number_float_t v, const SaxJson::string_t&) { return Scalar(Variant(double(v)), false); }
  bool string(SaxJson::string_t& v) { return Scalar(Variant(std::move(v)), false); }
  bool binary(SaxJson::binary_t&) { return Fail("binary values are not JSON text"); }

  bool start_object(std::size_t) {
    // The root has no key and no parent frame, so it bypasses Next, which needs a frame on the
    // stack.
    if (!rootStarted_) {
      rootStarted_ = true;
      return Push(Frame::Make(Frame::Record, rootType_, root_, ""));
    }
    Target t;
    if (!Next(t)) return false;
    // A skipped object still gets a frame, so that its end event pops the right one; it counts
    // towards the depth limit too.
    if (t.skip) return Push(Frame::Make(Frame::Skip, nullptr, nullptr, pendingName_));
    if (!t.ops || t.ops->holder == StorageOps::Holder::Sequence || !t.ops->type ||
        t.ops->type->valueKind() != VariantKind::Record)
      return Fail("expected " + Expected(t) + ", got an object");
    void* rec = t.ops->place(t.storage);
    if (!rec) return Fail("type " + t.ops->type->fullName() + " cannot be created");
    return Push(Frame::Make(Frame::Record, t.ops->type, rec, pendingName_));
  }

  // Chooses where the next value goes by a linear search of the serialised members. An unknown key
  // leaves member null, which Next turns into a skip.
  bool key(SaxJson::string_t& k) {
    Frame& f = stack_.back();
    if (f.kind != Frame::Record) return true;
    f.member = nullptr;
    f.memberObj = nullptr;
    for (const MemberInfo* m : f.type->serializedMembers()) {
      if (m->name == k) {
        f.member = m;
        // The member may belong to a base type, and its accessors expect a pointer to the type
        // that declares it.
        f.memberObj = f.type->CastTo(f.obj, m->declaringType);
        break;
      }
    }
    if (!f.member) f.key = k;
    return true;
  }

  bool end_object() { return Pop(); }

  bool start_array(std::size_t) {
    if (!rootStarted_) return Fail("expected an object, got an array");
    Target t;
    if (!Next(t)) return false;
    if (t.skip) return Push(Frame::Make(Frame::Skip, nullptr, nullptr, pendingName_));
    if (!t.ops || t.ops->holder != StorageOps::Holder::Sequence || !t.ops->append)
      return Fail("expected " + Expected(t) + ", got an array");
    // Emptied before the first element, so the text's array replaces the old contents instead of
    // adding to them, also when a key occurs twice.
    t.ops->reset(t.storage);
    Frame f = Frame::Make(Frame::Sequence, t.ops->type, t.storage, pendingName_);
    f.seq = t.ops;
    return Push(std::move(f));
  }

  bool end_array() { return Pop(); }

  // Called by the parser for malformed text. Cuts the library's leading tag, so
  // "[json.exception.parse_error.101] parse error at ..." becomes "parse error at ...".
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    std::string_view what = ex.what();
    if (what.starts_with('[')) {
      if (size_t end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
    }
    error_ = std::string(what);
    return false;
  }

  bool failed() const { return failed_; }

 private:
  struct Frame {
    enum Kind { Record, Sequence, Skip } kind = Skip;
    const TypeInfo* type = nullptr;
    // The record being filled or, for a sequence, the storage of the list itself.
    void* obj = nullptr;
    // Record: the member the last key named (null: an unknown key, skipped, and `key` is it).
    const MemberInfo* member = nullptr;
    std::string key;
    void* memberObj = nullptr;
    // This frame's part of the error path: a member name, an index such as "[3]" or an unknown
    // key. Empty for the root and for containers nested inside a skipped value.
    std::string name;
    const StorageOps* seq = nullptr;
    size_t index = 0;

    static Frame Make(Kind kind, const TypeInfo* type, void* obj, std::string name) {
      Frame f;
      f.kind = kind;
      f.type = type;
      f.obj = obj;
      f.name = std::move(name);
      return f;
    }
  };

  bool Push(Frame f) {
    // The root counts as a level: with maxDepth 64 it can hold 63 further nested containers, and
    // the next one is refused.
    if (int(stack_.size()) >= options_.maxDepth)
      return Fail(fmt::format("nested deeper than {} levels", options_.maxDepth));
    stack_.push_back(std::move(f));
    return true;
  }

  bool Pop() {
    stack_.pop_back();
    return true;
  }

  // Resolves the storage of the value that starts now.
  bool Next(Target& t) {
    Frame& f = stack_.back();
    switch (f.kind) {
      case Frame::Skip:
        // Inside a skipped value only the unknown key that started it is named.
        pendingName_.clear();
        t.skip = true;
        return true;
      case Frame::Record: {
        const MemberInfo* m = f.member;
        // Used up by one value; the next key event sets it again.
        f.member = nullptr;
        if (!m) {
          // Failures below name the unknown key, not the member read before it.
          pendingName_ = f.key;
          t.skip = true;
          return true;
        }
        pendingName_ = m->name;
        if (m->address && m->storage) {
          t.storage = m->address(f.memberObj);
          t.ops = m->storage;
        } else {
          t.setter = m;
          t.setterObj = f.memberObj;
        }
        return true;
      }
      case Frame::Sequence:
        pendingName_ = "[" + std::to_string(f.index) + "]";
        ++f.index;
        // An element's own frame is popped before the next append, so no frame holds a pointer
        // into an earlier element if the list moves its contents.
        t.storage = f.seq->append(f.obj);
        t.ops = f.seq->element;
        return true;
    }
    return false;
  }

  static std::string Expected(const Target& t) {
    const TypeInfo* type = t.ops ? t.ops->type : t.setter ? t.setter->type : nullptr;
    return type ? "a value of " + type->fullName() : "a plain value";
  }

  // Writes one plain value or null. Null is settled first because its meaning depends on how the
  // member is held, then the JSON kind is checked, then the float range, and assign comes last.
  bool Scalar(Variant v, bool isNull) {
    if (!rootStarted_) return Fail("expected an object");
    Target t;
    if (!Next(t)) return false;
    if (t.skip) return true;
    std::string e;
    if (t.setter) {
      if (isNull && t.setter->type && t.setter->type->valueKind() == VariantKind::String) v = Variant(std::string());
      if (!CheckFinite(t.setter->type, v) || !t.setter->Set(t.setterObj, v, &e)) return Fail(e.empty() ? error_ : e);
      return true;
    }
    const StorageOps& ops = *t.ops;
    const VariantKind kind = ops.type ? ops.type->valueKind() : VariantKind::Null;
    if (isNull) {
      // Pointers and lists are emptied by null; the cases below concern members held by value.
      if (ops.holder != StorageOps::Holder::Value) {
        ops.reset(t.storage);
        return true;
      }
      if (kind == VariantKind::Record) return true;  // a record held by value keeps its defaults
      if (kind == VariantKind::String)
        v = Variant(std::string());
      else if (kind != VariantKind::Null && kind != VariantKind::Object)
        return Fail("expected " + Expected(t) + ", got null");
    } else if (ops.holder != StorageOps::Holder::Value || kind == VariantKind::Record) {
      return Fail("expected " + Expected(t) + ", got " + VariantKindName(v.kind()));
    }
    // Looks at the kind and not the range: 300 passes here for a Byte and goes on to assign.
    if (!isNull && !KindFits(kind, v.kind()))
      return Fail("expected " + Expected(t) + ", got " + VariantKindName(v.kind()));
    if (!CheckFinite(ops.type, v)) return false;
    if (!ops.assign(t.storage, v, &e)) return Fail(e);
    return true;
  }

  // JSON kinds are not converted into one another: no numbers from texts, no flags from numbers.
  static bool KindFits(VariantKind member, VariantKind json) {
    const bool number = json == VariantKind::Int64 || json == VariantKind::UInt64 || json == VariantKind::Double;
    switch (member) {
      case VariantKind::Bool:
        return json == VariantKind::Bool;
      case VariantKind::Byte:
      case VariantKind::Int16:
      case VariantKind::Int32:
      case VariantKind::Int64:
      case VariantKind::UInt64:
      case VariantKind::Float:
      case VariantKind::Double:
        return number;
      case VariantKind::String:
        return json == VariantKind::String;
      case VariantKind::Enum:
        // Enums are accepted by number or by name.
        return number || json == VariantKind::String;
      default:
        return true;
    }
  }

  // Catches a double that turns infinite once narrowed: 1e39 is finite as a double but not as a
  // float. Double members need no test, because the parser itself refuses numbers such as 1e400.
  bool CheckFinite(const TypeInfo* type, const Variant& v) {
    if (!options_.finiteOnly || !type) return true;
    if (type->valueKind() == VariantKind::Float && v.kind() == VariantKind::Double &&
        !std::isfinite(float(v.AsDouble())))
      return Fail(fmt::format("{} does not fit a float", v.AsDouble()));
    return true;
  }

  // Prefixes the reason with the path of the open frames and the pending name. Frames "", "pieces"
  // and "[3]" with "mass" pending give "pieces[3].mass: why"; an index takes no dot before it.
  bool Fail(const std::string& why) {
    failed_ = true;
    std::string path;
    for (const Frame& f : stack_) {
      if (f.name.empty()) continue;
      if (!path.empty() && f.name[0] != '[') path += '.';
      path += f.name;
    }
    if (!pendingName_.empty() && (stack_.empty() || stack_.back().name != pendingName_)) {
      if (!path.empty() && pendingName_[0] != '[') path += '.';
      path += pendingName_;
    }
    error_ = path.empty() ? why : path + ": " + why;
    return false;
  }

  const TypeInfo* rootType_;
  void* root_;
  const RecordReadOptions& options_;
  std::string& error_;
  std::vector<Frame> stack_;
  // Name of the value Next resolved last; it becomes the frame's name if that value opens a
  // container.
  std::string pendingName_;
  bool rootStarted_ = false;
  bool failed_ = false;
};

}  // namespace

bool ReadRecordInPlace(std::string_view text, const TypeInfo* type, void* obj, std::string& error,
                       const RecordReadOptions& options) {
  if (!type || !obj) {
    error = "no record";
    return false;
  }
  // The parser takes a NUL byte for the end of the input, so without this check whatever follows
  // one would be ignored and the text accepted.
  if (size_t nul = text.find('\0'); nul != std::string_view::npos) {
    error = fmt::format("a NUL byte at offset {}", nul);
    return false;
  }
  InPlaceHandler handler(type, obj, options, error);
  bool ok = false;
  try {
    // The last argument makes the parse strict: anything but white space after the root value is
    // an error.
    ok = SaxJson::sax_parse(text.begin(), text.end(), &handler, nlohmann::detail::input_format_t::json, true);
  } catch (const std::exception& e) {
    // Exceptions thrown while parsing or writing a member end here as an ordinary failure.
    error = e.what();
    return false;
  }
  if (!ok && error.empty()) error = "malformed JSON";
  return ok;
}

}  // namespace rt
