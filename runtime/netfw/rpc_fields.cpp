/*
 * Finds a message type's call fields by name and reads or writes them through protobuf reflection,
 * so callers need no generated type. RpcFieldsOf searches the descriptor once and caches the
 * result, including fields that were not found. The accessors start from that cache and fall back
 * to 0, false or an empty string when the field is absent.
 */
#include "runtime/netfw/rpc_fields.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

namespace rt::net {

namespace {

using google::protobuf::FieldDescriptor;

// Only the first argument is folded, so the second must already be lower case.
bool SameName(const std::string& name, std::string_view lower) {
  return name.size() == lower.size() && std::equal(name.begin(), name.end(), lower.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

// Matching the C++ type and skipping repeated fields matters because the accessors use the
// singular GetInt32, SetInt32 and GetString, which are invalid on other kinds of field. The first
// match in declaration order wins.
const FieldDescriptor* FindField(const google::protobuf::Descriptor* type, std::string_view lower,
                                 FieldDescriptor::CppType cppType) {
  for (int i = 0; i < type->field_count(); ++i) {
    const FieldDescriptor* f = type->field(i);
    if (!f->is_repeated() && f->cpp_type() == cppType && SameName(f->name(), lower)) return f;
  }
  return nullptr;
}

}  // namespace

const RpcFields& RpcFieldsOf(const google::protobuf::Descriptor* type) {
  static std::shared_mutex mutex;
  static std::unordered_map<const google::protobuf::Descriptor*, RpcFields> cache;
  {
    std::shared_lock lock(mutex);
    auto it = cache.find(type);
    // The reference outlives the lock: entries are not erased, and an unordered_map keeps
    // references to its elements valid when it grows.
    if (it != cache.end()) return it->second;
  }
  RpcFields f;
  f.rpcId = FindField(type, "rpcid", FieldDescriptor::CPPTYPE_INT32);
  f.error = FindField(type, "error", FieldDescriptor::CPPTYPE_INT32);
  f.message = FindField(type, "message", FieldDescriptor::CPPTYPE_STRING);
  std::unique_lock lock(mutex);
  // Two threads may both miss and search the same type; emplace keeps the entry that got in first,
  // and both return that one.
  return cache.emplace(type, f).first->second;
}

int32_t GetRpcId(const google::protobuf::Message& m) {
  const RpcFields& f = RpcFieldsOf(m.GetDescriptor());
  return f.rpcId ? m.GetReflection()->GetInt32(m, f.rpcId) : 0;
}

bool SetRpcId(google::protobuf::Message& m, int32_t id) {
  const RpcFields& f = RpcFieldsOf(m.GetDescriptor());
  if (!f.rpcId) return false;
  m.GetReflection()->SetInt32(&m, f.rpcId, id);
  return true;
}

int32_t GetRpcError(const google::protobuf::Message& m) {
  const RpcFields& f = RpcFieldsOf(m.GetDescriptor());
  return f.error ? m.GetReflection()->GetInt32(m, f.error) : 0;
}

std::string GetRpcMessage(const google::protobuf::Message& m) {
  const RpcFields& f = RpcFieldsOf(m.GetDescriptor());
  return f.message ? m.GetReflection()->GetString(m, f.message) : std::string();
}

}  // namespace rt::net
