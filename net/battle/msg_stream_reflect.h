#pragma once
// Reflection of battle messages: a message (or a reference to one, as every write returns) passes
// as a handle to the same shared message, never as a copy. Include where MsgStream members or
// methods are declared to the type registry.
#include "net/battle/msg_stream.h"
#include "runtime/engine/type_registry.h"

template <>
struct rt::ValueTraits<MsgStream, void> {
  static const TypeInfo* Type() {
    return TypeRegistry::Slot(typeid(MsgStream), VariantKind::Record, TypeFlags::Record | TypeFlags::Class);
  }
  // Null for a message that no shared pointer holds.
  static Variant To(const MsgStream& m) {
    std::shared_ptr<const MsgStream> held = m.weak_from_this().lock();
    if (!held) return Variant();
    return Variant::FromHost(std::const_pointer_cast<MsgStream>(held), TypeOf<MsgStream>());
  }
  // Messages are not copied into values.
  static bool From(const Variant&, MsgStream&, std::string* e) {
    if (e) *e = "a message cannot be copied";
    return false;
  }
};
