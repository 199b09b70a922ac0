/*
 * Creates battle messages, writes or parses their headers, and encodes vectors, quaternions and
 * short floats on top of the plain MMStream writes. The Create functions get their message from
 * NewMessage, which draws on a locked free list, and then give it a stream. A new message receives
 * its header first and the caller chains the body writes; a received one is copied by Parse into a
 * pooled array, and Create consumes the header so that the cursor stands at the body.
 * MsgStreamPool is a separate queue without a lock. The end of the code registers MsgStream for
 * the scripts.
 */
#include "net/battle/msg_stream.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <algorithm>
#include <vector>

#include "foundation/pools/memory_pool.h"
#include "net/battle/msg_stream_reflect.h"
#include "runtime/engine/statics.h"

namespace {

// Messages are made at the rate of the status sends (40 a second per character) and parsed on
// arrival, often on a socket thread; their shared blocks come from a small locked free list so
// that making one costs no heap allocation once warm.
template <size_t Size, size_t Align>
class BlockPool {
  // Take falls back on plain operator new, which guarantees no more than the default alignment, so
  // a stricter type is refused at compile time.
  static_assert(Align <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

 public:
  static void* Take() {
    Lists& l = lists();
    {
      std::lock_guard<std::mutex> lock(l.lock);
      if (!l.free.empty()) {
        // The block given back last is reused first.
        void* p = l.free.back();
        l.free.pop_back();
        return p;
      }
    }
    // Reached with the lock already released, so a heap call does not hold up other threads.
    return ::operator new(Size);
  }
  static void Give(void* p) {
    Lists& l = lists();
    {
      std::lock_guard<std::mutex> lock(l.lock);
      // At most 512 blocks are kept; a block beyond that goes back to the heap, which bounds what
      // a burst leaves behind.
      if (l.free.size() < kMaxFree) {
        l.free.push_back(p);
        return;
      }
    }
    ::operator delete(p);
  }

 private:
  static constexpr size_t kMaxFree = 512;
  struct Lists {
    // With the full capacity reserved, push_back in Give does not allocate. Give runs inside the
    // noexcept deallocate, where an exception would end the program.
    Lists() { free.reserve(kMaxFree); }
    std::mutex lock;
    std::vector<void*> free;
  };
  // Never destroyed: messages held by other statics may be released after this file's statics.
  static Lists& lists() {
    static Lists* l = new Lists();
    return *l;
  }
};

// allocate_shared rebinds this allocator to an internal type that holds the reference counts and
// the message in one block. The pool is therefore chosen by the size and alignment of that type,
// not of MsgStream itself.
template <class T>
struct PooledAllocator {
  using value_type = T;
  PooledAllocator() = default;
  template <class U>
  PooledAllocator(const PooledAllocator<U>&) noexcept {}  // NOLINT
  T* allocate(size_t n) {
    // The pool's blocks hold one object each, so other counts go to the standard allocator.
    // deallocate must split the same way, or a block would return to the wrong owner.
    if (n != 1) return std::allocator<T>().allocate(n);
    return static_cast<T*>(BlockPool<sizeof(T), alignof(T)>::Take());
  }
  void deallocate(T* p, size_t n) noexcept {
    if (n != 1) return std::allocator<T>().deallocate(p, n);
    BlockPool<sizeof(T), alignof(T)>::Give(p);
  }
  template <class U>
  bool operator==(const PooledAllocator<U>&) const noexcept {
    // The allocator has no state and the lists are static, so one instance may free what another
    // allocated.
    return true;
  }
};

std::shared_ptr<MsgStream> NewMessage() { return std::allocate_shared<MsgStream>(PooledAllocator<MsgStream>()); }

}  // namespace

// ---- creation ----

std::shared_ptr<MsgStream> MsgStream::Create(MsgType type, CustomMsgType custom) {
  std::shared_ptr<MsgStream> msg = NewMessage();
  msg->stream.emplace();
  msg->WriteByte(1).WriteByte(uint8_t(type));
  if (type == MsgType::CUSTOM_CMD) {
    // The parser reads a custom type after CUSTOM_CMD and nowhere else, so writing it for another
    // type would shift the body by one byte.
    msg->WriteByte(uint8_t(custom));
    msg->mcType = custom;
  }
  msg->mType = type;
  return msg;
}

std::shared_ptr<MsgStream> MsgStream::Create(MsgTypeGameLogic logic) {
  // The finished header is 5 bytes: marker, CUSTOM_CMD, _game_logic_root_ and the two bytes of the
  // int16.
  std::shared_ptr<MsgStream> msg = Create(MsgType::CUSTOM_CMD, CustomMsgType::_game_logic_root_);
  msg->WriteInt16(int16_t(logic));
  return msg;
}

std::shared_ptr<MsgStream> MsgStream::Create(MMStream::Bytes bytes, int len) {
  std::shared_ptr<MsgStream> msg = NewMessage();
  msg->stream.emplace(std::move(bytes), len);
  msg->Byte();  // the marker is not looked at
  // A message too short to hold a type reads as type 0, since Byte gives 0 past the end.
  msg->mType = MsgType(msg->Byte());
  if (msg->mType == MsgType::CUSTOM_CMD) {
    msg->mcType = CustomMsgType(msg->Byte());
    msg->IsCustomCmd = true;
  }
  return msg;
}

std::shared_ptr<MsgStream> MsgStream::Parse(const uint8_t* data, int len) {
  // Null data or a negative length is parsed as an empty message.
  if (!data || len < 0) len = 0;
  MMStream::Bytes bytes = Base::MemoryPool::Alloc(len);
  if (bytes.size() < size_t(len))
    bytes.assign(data, data + len);  // beyond what the pool serves
  else if (len > 0)
    std::memcpy(bytes.data(), data, size_t(len));
  // The pooled array may be longer than the message, so len goes along as the written length and
  // reads stop there.
  return Create(std::move(bytes), len);
}

void MsgStream::Prime(int count) {
  std::vector<std::shared_ptr<MsgStream>> made;
  made.reserve(size_t(std::max(count, 0)));
  // The messages must stay alive together: released one at a time, the same block would be handed
  // out again each round. They return to the free list when the vector is destroyed, and the list
  // keeps no more than 512.
  for (int i = 0; i < count; ++i) made.push_back(NewMessage());
}

std::shared_ptr<MsgStream> MsgStream::Create(CustomMsgObject& obj) {
  std::shared_ptr<MsgStream> msg = NewMessage();
  msg->stream.emplace();
  // Just the marker is written here. Encode has to write the type byte first and set mType, as the
  // message objects below do.
  msg->WriteByte(1);
  obj.Encode(*msg);
  obj.CustomEncode(*msg);
  return msg;
}

void MsgStream::NoStream() { throw std::logic_error("MsgStream: write to a message without a stream"); }

void MsgStream::Dispose() { stream.reset(); }

// ---- writes ----

int16_t MsgStream::ToShortFloat(float v) {
  // Multiplying in double keeps the product from being rounded up: 1.29f lies slightly below 1.29
  // and gives 128, where float arithmetic would give 129.
  const double scaled = double(v) * 100.0;
  // Casting NaN or an out-of-range value to int32 is undefined in C++, so those cases are sorted
  // out before the cast.
  int32_t whole;
  if (std::isnan(scaled))
    whole = 0;
  else if (scaled >= 2147483648.0 || scaled < -2147483648.0)
    whole = std::numeric_limits<int32_t>::min();  // infinities and values that do not fit
  else
    whole = int32_t(scaled);
  // Keeps the low 16 bits: 400 is scaled to 40000, wraps to -25536 and reads back as -255.36. The
  // int32 minimum has zeros there, so infinities and oversized values go out as 0.
  return int16_t(uint16_t(uint32_t(whole) & 0xFFFFu));
}

MsgStream& MsgStream::WriteShortFloat(float v) { return WriteInt16(ToShortFloat(v)); }
MsgStream& MsgStream::WriteVector3(float, float y, float z) { return WriteFloat(y).WriteFloat(z); }
// Takes 4 bytes where WriteVector3 takes 8, and must be read with ShortVector3.
MsgStream& MsgStream::WriteShortVector3(const rt::Vector3& v) { return WriteShortFloat(v.y).WriteShortFloat(v.z); }
MsgStream& MsgStream::WriteQuaternion(float x, float y, float z, float w) {
  return WriteFloat(x).WriteFloat(y).WriteFloat(z).WriteFloat(w);
}
// Takes 8 bytes instead of 16 at two decimals: 0.7071 is sent as 70 and comes back as 0.7. Reading
// it takes four ShortFloat calls in this order.
MsgStream& MsgStream::WriteShortQuaternion(const rt::Quaternion& q) {
  return WriteShortFloat(q.x).WriteShortFloat(q.y).WriteShortFloat(q.z).WriteShortFloat(q.w);
}
MsgStream& MsgStream::Write(std::string_view text) {
  S().WriteString(text);
  return *this;
}

// ---- reads ----

std::string MsgStream::String() { return stream ? stream->ReadString() : std::string(); }

rt::Vector3 MsgStream::Vector3() {
  // Each read moves the cursor, so the components are read in separate statements; as arguments of
  // a function call their order would not be fixed.
  const float y = Float();
  const float z = Float();
  return {0, y, z};
}

rt::Vector3 MsgStream::ShortVector3() {
  const float y = ShortFloat();
  const float z = ShortFloat();
  return {0, y, z};
}

rt::Quaternion MsgStream::Quaternion() {
  const float x = Float();
  const float y = Float();
  const float z = Float();
  const float w = Float();
  return {x, y, z, w};
}

void MsgStream::Skip(int n) {
  if (stream) stream->Skip(n);
}

// ---- message objects ----

void Msgs::MsgExample0::Encode(MsgStream& msg) {
  msg.WriteByte(uint8_t(type));
  msg.mType = type;
}

void Msgs::MsgPlayerStatus::Encode(MsgStream& msg) {
  // The parser has already consumed the type byte when Decode runs, so a field added here needs a
  // matching read in Decode, but the type does not.
  msg.WriteByte(uint8_t(type));
  msg.mType = type;
}

// ---- the pool ----

RT_STATIC_RESET(MsgStreamPool, { MsgStreamPool::_queue.clear(); });

void MsgStreamPool::PreAlloc() {
  // These messages have no stream, so a write throws until one is put in. Each call adds 30 more,
  // whatever the queue already holds.
  for (int i = 0; i < 30; ++i) _queue.push_back(std::make_shared<MsgStream>());
}

std::shared_ptr<MsgStream> MsgStreamPool::Alloc() {
  if (_queue.empty()) return std::make_shared<MsgStream>();
  // Moved out before pop_front destroys the slot, so the queue keeps no share in the message.
  std::shared_ptr<MsgStream> msg = std::move(_queue.front());
  _queue.pop_front();
  return msg;
}

void MsgStreamPool::DeAlloc(std::shared_ptr<MsgStream> msg) {
  // Turning null away here lets Relase call Dispose on the entries without a test.
  if (msg) _queue.push_back(std::move(msg));
}

void MsgStreamPool::Relase() {
  // A message may also be held elsewhere and outlive the queue, so clearing alone would not free
  // its stream.
  for (auto& msg : _queue) msg->Dispose();
  _queue.clear();
}

// ---- reflection: the scripts build and read messages of their own ----

RT_TYPE(MsgStream) {
  using M = MsgStream;
  using Bytes = MMStream::Bytes;
  t.Plain();
  // A message constructed this way has no stream and its writes throw; the Create forms give a
  // writable one.
  t.Constructor<>();
  t.Method("Create", static_cast<std::shared_ptr<M> (*)(MsgType, CustomMsgType)>(&M::Create));
  t.Method("Create", static_cast<std::shared_ptr<M> (*)(MsgTypeGameLogic)>(&M::Create));
  t.Method("Create", static_cast<std::shared_ptr<M> (*)(Bytes, int)>(&M::Create));
  t.Field("mType", &M::mType);
  t.Field("mcType", &M::mcType);
  t.Field("IsCustomCmd", &M::IsCustomCmd);
  // The stream is handed out as a handle that keeps its message alive.
  t.Property("stream", [](const M& m) -> std::shared_ptr<MMStream> {
    // The lock gives null for a message that no shared_ptr owns; there is then nothing to keep
    // alive, and the script gets no stream.
    std::shared_ptr<const M> held = m.weak_from_this().lock();
    if (!held || !m.stream) return nullptr;
    // The aliasing constructor shares ownership of the message while pointing at the stream inside
    // it.
    return std::shared_ptr<MMStream>(std::const_pointer_cast<M>(held), &const_cast<M&>(m).stream.value());
  });
  t.Property("Type", &M::Type);
  t.Property("CustomType", &M::CustomType);
  t.Method("WriteByte", &M::WriteByte);
  t.Method("WriteBool", &M::WriteBool);
  t.Method("WriteInt16", &M::WriteInt16);
  t.Method("WriteInt32", &M::WriteInt32);
  t.Method("WriteInt64", &M::WriteInt64);
  t.Method("WriteFloat", &M::WriteFloat);
  t.Method("WriteDouble", &M::WriteDouble);
  t.Method("WriteShortFloat", &M::WriteShortFloat);
  t.Method("WriteVector3", &M::WriteVector3);
  t.Method("WriteShortVector3", &M::WriteShortVector3);
  t.Method("WriteQuaternion", &M::WriteQuaternion);
  t.Method("WriteShortQuaternion", &M::WriteShortQuaternion);
  // A script number goes as an int32 when it is an integer and as a double otherwise (the first
  // fitting form wins a tie); the other widths have their named writes.
  t.Method("Write", static_cast<M& (M::*)(bool)>(&M::Write));
  t.Method("Write", static_cast<M& (M::*)(int32_t)>(&M::Write));
  t.Method("Write", static_cast<M& (M::*)(double)>(&M::Write));
  t.Method("Write", static_cast<M& (M::*)(const std::string&)>(&M::Write));
  t.Method("Write", static_cast<M& (M::*)(const rt::Vector3&)>(&M::Write));
  t.Method("Write", static_cast<M& (M::*)(const rt::Quaternion&)>(&M::Write));
  t.Method("Skip", &M::Skip);
  t.Method("Dispose", &M::Dispose);
  // Reads are properties that consume their bytes.
  auto read = [](auto fn) { return [fn](const M& m) { return (const_cast<M&>(m).*fn)(); }; };
  // The getter receives a const message, so the wrapper casts that away to move the cursor. With 5
  // and 7 next in the body, a first access to Int gives 5 and a second gives 7.
  t.Property("Int", read(&M::Int));
  t.Property("Byte", read(&M::Byte));
  t.Property("Short", read(&M::Short));
  t.Property("Bool", read(&M::Bool));
  t.Property("String", read(&M::String));
  t.Property("Long", read(&M::Long));
  t.Property("Float", read(&M::Float));
  t.Property("ShortFloat", read(&M::ShortFloat));
  t.Property("ShortVector3", read(&M::ShortVector3));
  t.Property("Vector3", read(&M::Vector3));
  // Hands back the message itself and, unlike its neighbours, consumes nothing.
  t.Property("MsgDataObject", [](const M& m) -> const M& { return m; });
  // Takes the same 8 bytes as Vector3, just as Rotation takes the same 16 as Quaternion.
  t.Property("Position", read(&M::Position));
  t.Property("Double", read(&M::Double));
  t.Property("Rotation", read(&M::Rotation));
  t.Property("Quaternion", read(&M::Quaternion));
}
