// Outside bytes into the scripts' protobuf module: descriptor sets (first byte 0) and message
// bodies of a fixed schema (any other first byte).
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/text_format.h>

#include <cstdint>
#include <string>

#include "runtime/engine/log.h"
#include "runtime/lua/lua_state.h"

namespace {

// Field m has the type M itself, so a message body can nest to whatever depth the input spells
// out.
constexpr const char* kProto = R"(
  name: "f.proto" package: "f" syntax: "proto3"
  message_type {
    name: "M"
    field { name: "s" number: 1 label: LABEL_OPTIONAL type: TYPE_STRING }
    field { name: "i" number: 2 label: LABEL_REPEATED type: TYPE_SINT64 }
    field { name: "m" number: 3 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".f.M" }
    field { name: "e" number: 4 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".f.E" }
    field { name: "u" number: 5 label: LABEL_OPTIONAL type: TYPE_UINT64 }
    field { name: "d" number: 6 label: LABEL_REPEATED type: TYPE_DOUBLE }
  }
  enum_type { name: "E" value { name: "Z" number: 0 } }
)";

// Turns the text schema into the binary descriptor set that pb.load takes; the single file is
// wrapped in a set for that reason.
std::string Descriptor() {
  google::protobuf::FileDescriptorProto file;
  google::protobuf::TextFormat::ParseFromString(kProto, &file);
  google::protobuf::FileDescriptorSet set;
  *set.add_file() = file;
  return set.SerializeAsString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string desc = Descriptor();
  // The comma expression runs the call once, on the first input, and stores true.
  static bool quiet = (rt::Debug::SetConsoleOutput(false), true);
  (void)quiet;
  if (size == 0) return 0;
  // A new state per input, so globals set for one input don't reach the next.
  rt::lua::LuaState lua;
  lua.SetGlobal("desc", desc);
  // The explicit length keeps zero bytes. Bytes 01 0A 01 61 give mode 1 and a body whose field 1,
  // s, is "a".
  lua.SetGlobal("input", std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  lua.SetGlobal("mode", int(data[0]));
  // The schema must be loaded before decode can find f.M by name; a nil result skips the encode.
  lua.DoString(R"(
    local pb = require('pb')
    if mode == 0 then
      pb.load(input)
    else
      pb.load(desc)
      local t = pb.decode('f.M', input)
      if t then pb.encode('f.M', t) end
    end
  )");
  return 0;
}
